// The transposition table: which entry a store keeps, when a probe may cut
// off, and the sizes the "hash size" setting gives.

#include <gtest/gtest.h>

#include <string>

#include "board/board.h"
#include "search/ordering.h"
#include "search/trans.h"
#include "tests/search_support.h"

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
        // Above 32 bits the count must not wrap.
        {"52", "# hash table init: \n# get mem 3221225472 byte(s) \n", "", 1},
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
        int ok = HashInit(text.c_str());
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.out) << c.value;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.err) << c.value;
        EXPECT_EQ(ok, c.ok) << c.value;
    }
    EXPECT_EQ(TransEntries, 65536);
    // The keys are drawn afresh from the generator's start and stay the same.
    uint64_t key = Pos.key;
    ASSERT_EQ(SetStartPosition(), 1);
    EXPECT_EQ(Pos.key, key);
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
