// The move decision as the command loop sees it: mates are found, forced and
// impossible moves are answered, the book is used and left alone, searched
// positions are learnt, a bad play style is reported, and a search cut short
// by the clock still plays a legal move and leaves everything as it was.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/gamerecord.h"
#include "book/book.h"
#include "eval/eval.h"
#include "search/alphabeta.h"
#include "search/clock.h"
#include "search/search.h"
#include "tests/search_support.h"

namespace {

std::string Text(Move m) {
    char buffer[8];
    return MoveToText(m, buffer);
}

class Decision : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitSearchQuietly(32); }
    void SetUp() override {
        searchPly = 0;
        Input = TestInput(300);
        BookClear();
    }
    void TearDown() override { BookClear(); }
    // The input of the next decision; a test changes what it is about.
    static inline SearchInput Input;
    // A decision with a fixed seed.
    static int Decide(Move *out, int lastIteration = LAST_ITERATION, uint32_t seed = 7) {
        SearchInput input = Input;
        input.lastIteration = lastIteration;
        input.seed = seed;
        int found = ChooseMove(input, &Result);
        if (found) *out = Result.move;
        return found;
    }
    // What the last decision handed back.
    static inline SearchResult Result;
};

TEST_F(Decision, FindsMatesInOneAndTwo) {
    struct Case {
        const char *fen;
        const char *move;  // empty when several moves mate equally fast
        int score;
    } cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - -", "d1d8", MATE_SCORE - 1},
        {"3r2k1/5ppp/8/8/8/8/5PPP/6K1 b - -", "d8d1", MATE_SCORE - 1},
        {"k7/8/2K5/8/8/8/8/7R w - -", "", MATE_SCORE - 3},  // Kb6 Kb8 Rh8 and others
        {"7r/8/8/8/8/2k5/8/K7 b - -", "", MATE_SCORE - 3},
        // A sacrifice whose mate the first search only bounds at the mate bound.
        {"2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - -", "g3g6", MATE_SCORE - 3},
        // Whatever Black does, Rh8 mates: the distance of being mated.
        {"k7/8/1K6/8/8/8/8/7R b - -", "a8b8", 2 - MATE_SCORE},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(ReadFen(c.fen), 1) << c.fen;
        Move m = 0;
        ASSERT_EQ(Decide(&m), 1) << c.fen;
        EXPECT_EQ(Result.score, c.score) << c.fen;
        EXPECT_EQ(Result.bound, ExactScore) << c.fen;
        if (*c.move) {
            EXPECT_EQ(Text(m), c.move) << c.fen;
        }
        // The expected reply is legal after the move; after a mate there is none.
        if (c.score == MATE_SCORE - 1) {
            EXPECT_EQ(Result.ponder, Move(0)) << c.fen;
            continue;
        }
        ASSERT_NE(Result.ponder, Move(0)) << c.fen;
        ASSERT_EQ(InsertMoveInGame(m, 0), 1);
        Move reply = 0;
        EXPECT_EQ(TextToMove(Text(Result.ponder).c_str(), &reply), 1) << c.fen;
        EXPECT_EQ(reply, Result.ponder) << c.fen;
    }
}

TEST_F(Decision, ForcedMoveIsSearchedAndNoMoveIsReported) {
    ASSERT_EQ(ReadFen("7k/8/8/8/8/8/6q1/7K w - -"), 1);  // only Kxg2
    Move m = 0;
    ASSERT_EQ(Decide(&m, 3), 1);
    EXPECT_EQ(Text(m), "h1g2");
    EXPECT_EQ(Result.depth, 3);

    for (const char *fen : {"7k/8/8/8/8/8/5q2/7K w - -",     // stalemate
                            "7k/8/8/8/8/8/6qr/7K w - -"}) {  // checkmate
        ASSERT_EQ(ReadFen(fen), 1);
        Move untouched = 12345;
        EXPECT_EQ(Decide(&untouched, 3), 0) << fen;
        EXPECT_EQ(untouched, Move(12345)) << fen;
    }
}

// The book entries of the positions after two replies of the start position.
BookEntry *AddBookReply(const char *move, int score) {
    Move m = 0;
    EXPECT_EQ(TextToMove(move, &m), 1);
    MakeMove(m);
    BookEntry *entry = BookNewEntry();
    UnmakeMove(m);
    EXPECT_NE(entry, nullptr);
    entry->score = score;
    entry->origin = 16;
    entry->book = 1;
    BookInsert(entry);
    return entry;
}

struct EntryState {
    const BookEntry *entry;
    int score, depth;
    bool operator==(const EntryState &o) const {
        return entry == o.entry && score == o.score && depth == o.depth;
    }
};
std::vector<EntryState> Snapshot() {
    std::vector<EntryState> all;
    for (const BookEntry *head : BookTable)
        for (const BookEntry *e = head; e; e = e->next) all.push_back({e, e->score, e->depth});
    return all;
}

TEST_F(Decision, BookMovesScoreZeroLeaveTheTableAloneAndSkipBadReplies) {
    Input.useBook = 1;
    ASSERT_EQ(SetStartPosition(), 1);
    AddBookReply("e2e4", 0);
    BookEntry *d4 = AddBookReply("d2d4", 0);

    // Learnt score 0 for both: either can come, and nothing is learnt from a book move.
    std::set<std::string> chosen;
    int bookDecisions = 0;
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        std::vector<EntryState> before = Snapshot();
        Move m = 0;
        ASSERT_EQ(Decide(&m, 2, seed), 1);
        if (Result.source != FromBook) continue;  // the one decision in six that searches
        ++bookDecisions;
        chosen.insert(Text(m));
        EXPECT_EQ(Result.score, 0);
        EXPECT_EQ(Snapshot(), before);
    }
    EXPECT_GE(bookDecisions, 12);
    EXPECT_LT(bookDecisions, 24);
    EXPECT_EQ(chosen, (std::set<std::string>{"e2e4", "d2d4"}));

    // A reply the opponent scored at 49 or more is never taken.
    d4->score = 49;
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        Move m = 0;
        ASSERT_EQ(Decide(&m, 2, seed), 1);
        if (Result.source == FromBook) {
            EXPECT_EQ(Text(m), "e2e4") << seed;
        }
    }
    // A learn file may hold any 32-bit score; the weighing must not overflow.
    d4->score = INT32_MIN;
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        Move m = 0;
        ASSERT_EQ(Decide(&m, 2, seed), 1);
        if (Result.source == FromBook) {
            EXPECT_EQ(Text(m), "d2d4") << seed;
        }
    }
}

TEST_F(Decision, SearchedPositionIsLearntAndUpdatedInPlace) {
    ASSERT_EQ(ReadFen("r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq -"), 1);
    Move m = 0;
    ASSERT_EQ(Decide(&m, 4), 1);
    const BookEntry *entry = BookFind();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->score, Result.score);
    EXPECT_EQ(entry->depth, Result.depth);
    EXPECT_EQ(Result.depth, 4);
    EXPECT_EQ(entry->book, 0);
    int count = BookCount();

    ASSERT_EQ(Decide(&m, 5), 1);
    EXPECT_EQ(BookFind(), entry);
    EXPECT_EQ(entry->depth, 5);
    EXPECT_EQ(entry->score, Result.score);
    EXPECT_EQ(BookCount(), count);
}

// The search prints nothing: an unknown style is the front end's to report
// (ReportUnknownPlayStyle); the decision keeps the style in force.
TEST_F(Decision, UnknownPlayStyleKeepsTheStyleInForceSilently) {
    ASSERT_EQ(SetStartPosition(), 1);
    PlayStyle = AttackMid;
    Input.playStyle = UNKNOWN_PLAY_STYLE;
    Move m = 0;
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(Decide(&m, 2), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(PlayStyle, AttackMid);

    Input.playStyle = Norm;
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(Decide(&m, 2), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(PlayStyle, Norm);
    PlayStyle = AttackMid;
}

TEST_F(Decision, StoppedSearchStillPlaysALegalMoveAndRestoresEverything) {
    // No budget at all, a tiny one, and a negative one: the clock stops the
    // search in the middle of a tree.
    for (int64_t budget : {int64_t(0), int64_t(3), int64_t(-100)}) {
        ASSERT_EQ(ReadFen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -"), 1);
        Position before = Pos;
        Input.budget = budget;
        Move m = 0;
        ASSERT_EQ(Decide(&m), 1) << budget;
        EXPECT_EQ(StopFlag, 1) << budget;
        // Stopped at its first clock reading (the nodes that unwind count
        // too): no budget costs next to no time.
        if (budget <= 0) {
            EXPECT_LE(Result.nodes, 2 * CLOCK_CHECK_NODES) << budget;
        }
        EXPECT_EQ(std::memcmp(&before, &Pos, sizeof Pos), 0) << budget;
        EXPECT_EQ(searchPly, 0);
        EXPECT_EQ(NullMoveActive, 0);
        EXPECT_EQ(ReducedSearch, 0);
        Move legal = 0;
        EXPECT_EQ(TextToMove(Text(m).c_str(), &legal), 1) << Text(m);
        EXPECT_EQ(legal, m);
    }
}

// The clock can stop the search before the first root move has a score: in
// this pile-up of pieces, capturing sequences fill the first clock interval. With
// legal moves on the board the decision still plays one, and learns nothing.
TEST_F(Decision, ClockStoppingBeforeAnyScorePlaysTheFirstLegalMove) {
    const char *pileUp = "3qk3/2nnn3/2bbb3/2rrr3/2RRR3/2BBB3/2NNN3/3QK3 w - -";
    for (int64_t budget : {int64_t(0), int64_t(-5)}) {
        ASSERT_EQ(ReadFen(pileUp), 1);
        Input.budget = budget;
        Move m = 0;
        ASSERT_EQ(Decide(&m), 1) << budget;
        EXPECT_EQ(Result.source, BeforeAnyScore) << "the fixture no longer stops before the first score";
        Move legal = 0;
        EXPECT_EQ(TextToMove(Text(m).c_str(), &legal), 1) << Text(m);
        EXPECT_EQ(legal, m);
        EXPECT_TRUE(Snapshot().empty()) << "a move without a search was learnt";
    }
    // No iteration at all, as a caller may ask: still a move.
    ASSERT_EQ(SetStartPosition(), 1);
    Move m = 0;
    ASSERT_EQ(Decide(&m, FIRST_ITERATION - 1), 1);
    Move legal = 0;
    EXPECT_EQ(TextToMove(Text(m).c_str(), &legal), 1) << Text(m);
}

// A root move that fails high at the mate bound is the answer even when the
// re-search is stopped before it has searched that move again, and its line
// is the last one reported: here g3g6 mates in two, and with this seed the
// re-search starts with other moves. Node limits from the fail-high on stop
// the re-search at every clock reading of its first moves.
TEST_F(Decision, FailHighMoveIsKeptWhenItsReSearchIsCutShort) {
    const char *mateInTwo = "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - -";
    static uint64_t failHighNodes;
    static SearchLine failHigh;
    static Move lastReported;
    Input.budget = 100000;
    Input.report = [](const SearchLine &line) {
        if (line.bound == LowerBoundScore && failHighNodes == 0) {
            failHighNodes = line.nodes;
            failHigh = line;
        }
        lastReported = line.moves[0];
    };
    failHighNodes = 0;
    ASSERT_EQ(ReadFen(mateInTwo), 1);
    ForgetLastLine();
    constexpr uint32_t SEED = 18;
    Move m = 0;
    ASSERT_EQ(Decide(&m, LAST_ITERATION, SEED), 1);
    ASSERT_NE(failHighNodes, 0u) << "the fixture no longer fails high";
    ASSERT_EQ(Text(failHigh.moves[0]), "g3g6");
    EXPECT_EQ(Text(m), "g3g6");

    int kept = 0;
    // A limit at the report's own count could stop the fail-high's node before it returns.
    for (uint64_t limit = failHighNodes + 1; limit < failHighNodes + 65536; limit += 1024) {
        ASSERT_EQ(ReadFen(mateInTwo), 1);
        ForgetLastLine();
        Input.nodeLimit = limit;
        ASSERT_EQ(Decide(&m, LAST_ITERATION, SEED), 1);
        EXPECT_EQ(Text(m), "g3g6") << limit;
        if (Result.bound == LowerBoundScore) {
            ++kept;
            EXPECT_GE(Result.score, MATE_BOUND) << limit;
            EXPECT_EQ(Text(lastReported), "g3g6") << limit;
        }
    }
    EXPECT_GT(kept, 0) << "no limit stopped the re-search before it searched the fail-high move";
    Input.report = nullptr;
    Input.nodeLimit = 0;
}

// What the result says about how the search ended and whether its score is
// the position's: a search among some root moves, or stopped before its first
// iteration compared them all, is not learnt.
TEST_F(Decision, ResultSaysHowTheSearchEndedAndWhetherItWasLearnt) {
    static Move someMoves[3];
    struct Case {
        const char *what;
        int64_t budget;
        int lastIteration, threads;
        uint64_t nodeLimit;
        int allowed;  // root moves named: 0 none, 1 one, 3 every legal move (one twice)
        int stopped, learnt;
        SearchControl control = nullptr;
        const char *fen = "k7/8/8/8/8/8/8/K6r w - -";  // in check, with two legal moves: Ka2 and Kb2
    } cases[] = {
        {"deepened as far as asked", 100000, 3, 1, 0, 0, 0, 1},
        {"with a helper thread", 100000, 3, 2, 0, 0, 0, 1},
        {"the node limit", 100000, LAST_ITERATION, 1, 20000, 0, 1, 1},
        {"the clock", 1, LAST_ITERATION, 1, 0, 0, 1, 1},
        // The caller stops it at the first clock reading, a few root moves
        // into the start position's first iteration.
        {"inside the first iteration", 100000, LAST_ITERATION, 1, 0, 0, 1, 0,
         [] { return int(SearchStopNow); }, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
        {"one root move of two", 100000, 3, 1, 0, 1, 0, 0},
        {"every root move named", 100000, 3, 1, 0, 3, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        BookClear();
        ASSERT_EQ(ReadFen(c.fen), 1);
        if (c.allowed) {
            someMoves[0] = someMoves[1] = Parse("a1b2");
            someMoves[2] = Parse("a1a2");
        }
        Input.budget = c.budget;
        Input.threads = c.threads;
        Input.nodeLimit = c.nodeLimit;
        Input.control = c.control;
        Input.searchMoves = c.allowed ? someMoves : nullptr;
        Input.searchMoveCount = c.allowed;
        Move m = 0;
        ASSERT_EQ(Decide(&m, c.lastIteration), 1);
        ASSERT_EQ(Result.source, FromSearch);
        EXPECT_EQ(Result.stopped, c.stopped);
        EXPECT_EQ(Snapshot().size(), size_t(c.learnt));
    }
    Input.threads = 1;
    Input.nodeLimit = 0;
    Input.control = nullptr;
    Input.searchMoves = nullptr;
    Input.searchMoveCount = 0;
}

// A node limit stops one thread within a few nodes of it (those that unwind),
// wherever it falls between two regular clock readings.
TEST_F(Decision, NodeLimitStopsOneThreadWithinAFewNodes) {
    Input.budget = 100000;
    for (uint64_t limit : {uint64_t(3001), uint64_t(10007), uint64_t(50000)}) {
        ASSERT_EQ(SetStartPosition(), 1);
        Input.nodeLimit = limit;
        Move m = 0;
        ASSERT_EQ(Decide(&m), 1) << limit;
        EXPECT_EQ(Result.source, FromSearch) << limit;
        EXPECT_GE(Result.nodes, limit);
        EXPECT_LE(Result.nodes, limit + 16);
    }
    Input.nodeLimit = 0;
}

// After ClearSearchMemory a decision searches exactly as in a fresh engine,
// whatever the decisions of an earlier game left in the tables, the history
// and the expected line.
TEST_F(Decision, ClearedMemorySearchesAsAFreshEngine) {
    auto nodesAtStart = [](bool clear) {
        EXPECT_EQ(SetStartPosition(), 1);
        if (clear) ClearSearchMemory();
        Move m = 0;
        EXPECT_EQ(Decide(&m, 6), 1);
        return Result.nodes;
    };
    const uint64_t fresh = nodesAtStart(true);
    // An earlier game: a few decisions along one line.
    for (int ply = 0; ply < 4; ++ply) {
        Move m = 0;
        ASSERT_EQ(Decide(&m, 6), 1);
        ASSERT_EQ(InsertMoveInGame(m, USER_MOVE_SCORE), 1);
    }
    EXPECT_NE(nodesAtStart(false), fresh) << "the fixture no longer shows what an earlier game leaves";
    EXPECT_EQ(nodesAtStart(true), fresh);
}

}  // namespace
