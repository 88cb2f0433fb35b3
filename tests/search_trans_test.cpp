// The transposition table: which entry a store keeps, when a probe may cut
// off, and the sizes the "hash size" setting gives.

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "board/board.h"
#include "search/ordering.h"
#include "search/trans.h"
#include "tests/search_support.h"
#include "util/machine.h"

namespace {

class TransTable : public SearchNodeTest {};

TEST_F(TransTable, TableKeepsTheEntryOfHigherDepthPlusTwiceBound) {
    struct Case {
        int bound, depth;
        bool replaces;
    } cases[] = {
        {LowerBound, 6, false},  // priority 10 against 11
        {UpperBound, 8, false},  // 10
        {Exact, 5, true},        // equal priority replaces
        {LowerBound, 7, true},   // 11
        {UpperBound, 1, false},  // a PvSearch store, priority 3
    };
    for (const Case &c : cases) {
        ClearTrans();
        StoreTrans(Exact, 111, 5, 0);
        StoreTrans(c.bound, 222, c.depth, 0);
        EXPECT_EQ(ReadTransSlot().score == 222, c.replaces) << c.bound << " " << c.depth;
    }
}

// A mate is kept counted from the node that found it: the same position met
// at another ply reads the mate as the same number of plies from there.
TEST_F(TransTable, MateScoresCountFromTheNodeWhereverTheyAreRead) {
    struct Case {
        int storedAt, score, readAt, read;
    } cases[] = {
        {3, MATE_SCORE - 7, 7, MATE_SCORE - 11},  // mates four plies after the node
        {7, MATE_SCORE - 11, 3, MATE_SCORE - 7},
        {2, 5 - MATE_SCORE, 6, 9 - MATE_SCORE},  // mated three plies after the node
        {4, 1500, 9, 1500},                      // other scores are the position's wherever
    };
    for (const Case &c : cases) {
        ClearTrans();
        searchPly = c.storedAt;
        StoreTrans(Exact, c.score, 5, 0);
        searchPly = c.readAt;
        TransProbe probe = ProbeTrans(5, -KING_CAPTURE_SCORE, KING_CAPTURE_SCORE, 1);
        searchPly = 0;
        EXPECT_EQ(probe.cut, 1);
        EXPECT_EQ(probe.score, c.read) << c.storedAt << " " << c.readAt;
    }
}

// Clearing starts a new generation: what was stored before is neither found
// nor defended against a shallower store, exactly like an emptied slot.
TEST_F(TransTable, ClearedTableForgetsEveryEntryWithoutWritingIt) {
    Move e2e4 = Parse("e2e4");
    StoreTrans(Exact, 300, 20, e2e4);
    ASSERT_EQ(ProbeTrans(1, -1000, 1000, 1).cut, 1);
    ClearTrans();
    TransProbe gone = ProbeTrans(1, -1000, 1000, 1);
    EXPECT_EQ(gone.cut, 0);
    EXPECT_EQ(gone.move, Move(0));
    StoreTrans(UpperBound, 222, 1, 0);
    EXPECT_EQ(ReadTransSlot().score, 222);
    EXPECT_EQ(ReadTransSlot().depth, 1);

    // When the generation number comes round to 0 again, the tables are
    // really emptied, so an entry from long ago cannot pass for a new one.
    TransGeneration = UINT32_MAX;
    StoreTrans(Exact, 300, 20, e2e4);
    ClearTrans();
    EXPECT_EQ(TransGeneration, 0u);
    EXPECT_EQ(ReadTransSlot().key, 0u);
    EXPECT_EQ(ProbeTrans(1, -1000, 1000, 1).move, Move(0));
}

TEST_F(TransTable, ProbeCutsOnlyWhenAllowedAndDeepEnough) {
    Move e2e4 = Parse("e2e4");
    StoreTrans(LowerBound, 500, 4, e2e4);
    TransProbe cut = ProbeTrans(4, 0, 400, 1);
    EXPECT_EQ(cut.cut, 1);
    EXPECT_EQ(cut.score, 500);
    TransProbe onLine = ProbeTrans(4, 0, 400, 0);
    EXPECT_EQ(onLine.cut, 0);
    EXPECT_EQ(onLine.move, e2e4);
    TransProbe shallow = ProbeTrans(5, 0, 400, 1);
    EXPECT_EQ(shallow.cut, 0);
    EXPECT_EQ(shallow.move, e2e4);
    TransProbe aboveBeta = ProbeTrans(4, 0, 600, 1);  // a lower bound below beta does not cut
    EXPECT_EQ(aboveBeta.cut, 0);
    // The same placement with the other side to move lives in the other table.
    Pos.side ^= 1;
    Pos.xside ^= 1;
    EXPECT_EQ(ProbeTrans(1, -1000, 1000, 1).move, Move(0));
    Pos.side ^= 1;
    Pos.xside ^= 1;
}

TEST_F(TransTable, HashSizeGivesTableSizeAndReportsTrueByteCount) {
    struct Case {
        const char *value;
        const char *out;
        const char *err;
        int ok;
    } cases[] = {
        {"33", "# hash table init: \n# get mem 3145728 byte(s) \n", "", 1},
        {"38", "# hash table init: \n# get mem 25165824 byte(s) \n", "", 1},
        {"31", "# hash table init: \n", "# error: \"hash size\"=31\n   \n", 0},
        {"-40", "# hash table init: \n", "# error: \"hash size\"=-40\n   \n", 0},
        {"62", "# hash table init: \n", "# error: \"hash size\"=62\n   \n", 0},
        {"many", "# hash table init: \n", "# error: \"hash size\"=many\n   \n", 0},
        {"32", "# hash table init: \n# get mem 3145728 byte(s) \n", "", 1},
    };
    for (const Case &c : cases) {
        // The text as the configuration reader hands it over, line end included.
        const std::string text = std::string(c.value) + "\n";
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        int size = 0;
        int ok = ReadHashSize(text.c_str(), &size) && HashInit(size, 1);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.out) << c.value;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.err) << c.value;
        EXPECT_EQ(ok, c.ok) << c.value;
    }
    EXPECT_EQ(TransEntries, 65536);
    // Above 32 bits the byte count must not wrap (setting 52: two 2^26-entry tables).
    static_assert(TransBytes(uint64_t(1) << 26) == UINT64_C(3221225472));
    // The keys are drawn afresh from the generator's start and stay the same.
    uint64_t key = Pos.key;
    ASSERT_EQ(SetStartPosition(), 1);
    EXPECT_EQ(Pos.key, key);
}

// Pages of the tables the kernel has not mapped yet.
size_t UnmappedPages() {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const size_t bytes = TransBytes(uint64_t(TransEntries)) / 2;
    std::vector<unsigned char> resident((bytes + page - 1) / page);
    size_t missing = 0;
    for (TransEntry *table : ::TransTable) {
        if (mincore(table, bytes, resident.data()) != 0) return SIZE_MAX;
        for (unsigned char r : resident) missing += (r & 1) == 0;
    }
    return missing;
}

// New tables are mapped page by page before HashInit returns, by one thread or
// several, so that no search pays for the faults; tables the machine cannot
// give are refused and the tables in force stay, entries and all.
TEST_F(TransTable, NewTablesAreMappedAndTooLargeOnesRefused) {
    for (int threads : {1, 2, 4}) {
        ::testing::internal::CaptureStdout();
        ASSERT_EQ(HashInit(40, threads), 1);
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(UnmappedPages(), 0u) << threads;
    }
    ASSERT_EQ(HashInit(32, 1, stderr), 1);
    EXPECT_EQ(UnmappedPages(), 0u);

    const uint64_t largest = TransBytes(uint64_t(1) << (HASH_SIZE_MAX / 2));
    if (AvailableMemoryBytes() == 0 || AvailableMemoryBytes() >= largest)
        GTEST_SKIP() << "this machine could give the largest tables";
    const Move e2e4 = Parse("e2e4");
    StoreTrans(Exact, 77, 9, e2e4);
    TransEntry *const before[2] = {::TransTable[0], ::TransTable[1]};
    const int32_t entries = TransEntries;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(HashInit(HASH_SIZE_MAX, 1, stderr), 0);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("out of memory"), std::string::npos);
    EXPECT_EQ(HashSizeFits(HASH_SIZE_MAX), 0);
    EXPECT_EQ(TransEntries, entries);
    EXPECT_EQ(::TransTable[0], before[0]);
    EXPECT_EQ(::TransTable[1], before[1]);
    EXPECT_EQ(ProbeTrans(9, -1000, 1000, 1).score, 77);
}

// A table move comes from whatever position last wrote the slot (another
// position with the same index, or a key collision): the picker hands it out
// only when it is among the node's own moves, so it is never made where it is
// not a move.
TEST_F(TransTable, StoredMoveIsPlayedOnlyWhenItIsAMoveHere) {
    SetUpNode("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "e2e4");
    const int generated = MoveStack.first[searchPly + 1] - MoveStack.first[searchPly];
    const Move e7e5 = MakeMoveWord(Pawn, 12, 28);
    const struct {
        Move stored;
        bool isMoveHere;
    } cases[] = {
        {e7e5, true},
        {MakeMoveWord(Queen, 36, 4), false},  // from an empty square
        {MakeMoveWord(Rook, 0, 8), false},    // onto its own pawn
        {MakeMoveWord(Pawn, 12, 36), false},  // a pawn three squares forward
        {MakeMoveWord(Pawn, 52, 36), false},  // the other side's move
        {0xFFFFFFFFu, false},
    };
    for (const auto &c : cases) {
        ClearTrans();
        StoreTrans(LowerBound, 0, 1, c.stored);
        TransProbe probe = ProbeTrans(5, -1000, 1000, 1);
        ASSERT_EQ(probe.move, c.stored);
        MovePicker picker = NewMovePicker(0, probe.move, 0);
        Move m = 0;
        int handedOut = 0, first = 1;
        while (NextMove(picker, &m)) {
            if (first) {
                EXPECT_EQ(m == c.stored, c.isMoveHere) << std::hex << c.stored;
            }
            if (!c.isMoveHere) {
                EXPECT_NE(m, c.stored);
            }
            first = 0;
            ++handedOut;
        }
        EXPECT_EQ(handedOut, generated);
    }
}

}  // namespace
