// Several search threads: they find what one thread finds where the answer is
// forced, a stop of any kind reaches every thread at once, and the shared
// transposition table never hands out half of an entry written by another
// thread. These tests also run under the thread sanitizer.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "board/board.h"
#include "search/clock.h"
#include "search/trans.h"
#include "tests/search_support.h"

namespace {

std::string Text(Move m) {
    char buffer[8];
    return MoveToText(m, buffer);
}

class Threads : public SearchNodeTest {
protected:
    // A decision that repeats: the history of earlier tests is forgotten first.
    static SearchResult Decide(const char *fen, SearchInput input) {
        EXPECT_EQ(ReadFen(fen), 1) << fen;
        ForgetLastLine();
        SearchResult result;
        EXPECT_EQ(ChooseMove(input, &result), 1) << fen;
        return result;
    }
};

TEST_F(Threads, MoreThreadsFindTheSameForcedWin) {
    struct Case {
        const char *fen;
        const char *move;
        int score;
    } cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - -", "d1d8", MATE_SCORE - 1},
        {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq -", "h5f7", MATE_SCORE - 1},
        {"2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - -", "g3g6", MATE_SCORE - 3},
        {"3r2k1/5ppp/8/8/8/8/5PPP/6K1 b - -", "d8d1", MATE_SCORE - 1},
    };
    for (int threads : {1, 2, 4}) {
        for (const Case &c : cases) {
            SearchInput input = TestInput(100000, 7);
            input.threads = threads;
            SearchResult result = Decide(c.fen, input);
            EXPECT_EQ(Text(result.move), c.move) << c.fen << " threads " << threads;
            EXPECT_EQ(result.score, c.score) << c.fen << " threads " << threads;
            EXPECT_EQ(result.source, FromSearch);
        }
    }
}

// The main thread asks for a stop at this many milliseconds after the start.
constexpr int64_t STOP_AFTER_MS = 100;
std::chrono::steady_clock::time_point ControlStart;
int StopAfterAWhile() {
    auto elapsed = std::chrono::steady_clock::now() - ControlStart;
    return elapsed >= std::chrono::milliseconds(STOP_AFTER_MS) ? SearchStopNow : SearchGoOn;
}

// Every kind of stop ends a search of many threads soon after it comes: the
// budget and the caller's stop within a bound of time, a node limit within a
// bound of nodes. The time bound is generous, since the machine may be loaded
// (or the build instrumented), but a thread that missed the stop would search
// on for a day. Changing the number of threads from one decision to the next works.
TEST_F(Threads, EveryStopEndsEveryThread) {
    constexpr int64_t DAY = 100LL * 3600 * 24;
    constexpr uint64_t NODE_LIMIT = 50000;
    constexpr auto BOUND = std::chrono::seconds(3);
    const char *middlegame = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -";
    for (int threads : {2, 4, 3}) {
        struct Case {
            const char *name;
            int64_t budget;
            uint64_t nodeLimit;
            SearchControl control;
        } cases[] = {
            {"budget", 10, 0, nullptr},  // ten centiseconds
            {"node limit", DAY, NODE_LIMIT, nullptr},
            {"stop", DAY, 0, StopAfterAWhile},
        };
        for (const Case &c : cases) {
            SearchInput input = TestInput(c.budget);
            input.threads = threads;
            input.nodeLimit = c.nodeLimit;
            input.control = c.control;
            ControlStart = std::chrono::steady_clock::now();
            SearchResult result = Decide(middlegame, input);
            auto spent = std::chrono::steady_clock::now() - ControlStart;
            if (!c.nodeLimit) {
                EXPECT_LT(spent, BOUND) << c.name << " threads " << threads;
            }
            EXPECT_EQ(result.source, FromSearch) << c.name;
            EXPECT_NE(result.move, Move(0)) << c.name;
            if (c.nodeLimit) {
                EXPECT_GE(result.nodes, c.nodeLimit);
                // Helpers publish their counts at their clock readings, and on a
                // loaded machine they run on while the main thread, which tests
                // the limit, waits for a CPU.
                EXPECT_LT(result.nodes, c.nodeLimit + 262144) << threads;
            }
        }
    }
}

// The words of entries a and b mixed: check from one, data and tag from others.
TransEntry Mixed(const TransEntry &check, const TransEntry &data, const TransEntry &tag) {
    return {check.check, data.data, tag.tag};
}

// A slot read while another thread writes it may hold words of two entries.
// Such a slot must never pass for either position: first every mix by hand,
// then two threads racing on one slot.
TEST_F(Threads, TornEntryIsNeverTaken) {
    const uint64_t keyA = Pos.key, keyB = Pos.key ^ 0x5a5a5a5a00000000ull;  // the same slot
    const Move moveA = Parse("e2e4"), moveB = Parse("d2d4");
    const int scoreA = 1111, scoreB = -2222;
    TransEntry a{}, b{};
    WriteSlot(a, {keyA, scoreA, Exact, 10, TransGeneration, moveA});
    WriteSlot(b, {keyB, scoreB, Exact, 10, TransGeneration, moveB});
    const TransEntry mixes[] = {Mixed(a, a, b), Mixed(a, b, a), Mixed(a, b, b),
                                Mixed(b, b, a), Mixed(b, a, b), Mixed(b, a, a)};
    for (const TransEntry &mix : mixes) {
        TransSlot() = mix;
        for (uint64_t key : {keyA, keyB}) {
            Pos.key = key;
            TransProbe probe = ProbeTrans(1, -KING_CAPTURE_SCORE, KING_CAPTURE_SCORE, 1);
            EXPECT_EQ(probe.cut, 0);
            EXPECT_EQ(probe.move, Move(0));
        }
    }

    // A writer thread stores the two entries in turn; this thread reads as
    // position A and takes only what is wholly A's.
    Pos.key = keyA;
    std::atomic<bool> done{false};
    const int side = Pos.side;
    std::thread writer([&] {
        Pos.side = side;
        for (int i = 0; !done.load(std::memory_order_relaxed); ++i) {
            Pos.key = i & 1 ? keyB : keyA;
            StoreTrans(Exact, i & 1 ? scoreB : scoreA, 10, i & 1 ? moveB : moveA);
        }
    });
    int hits = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (std::chrono::steady_clock::now() < end) {
        for (int i = 0; i < 1000; ++i) {
            TransProbe probe = ProbeTrans(1, -KING_CAPTURE_SCORE, KING_CAPTURE_SCORE, 1);
            if (!probe.cut) {
                ASSERT_EQ(probe.move, Move(0));
                continue;
            }
            ++hits;
            ASSERT_EQ(probe.score, scoreA);
            ASSERT_EQ(probe.move, moveA);
        }
    }
    done = true;
    writer.join();
    EXPECT_GT(hits, 0);
    ClearTrans();
}

}  // namespace
