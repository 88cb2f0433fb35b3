// What the search tests share: the tables built once per suite, without the
// front end, and the decision input the tests start from.
#pragma once

#include <gtest/gtest.h>

#include "board/board.h"
#include "eval/eval.h"
#include "search/ordering.h"
#include "search/search.h"
#include "search/state.h"

// A decision input that repeats: a fixed seed, no book, the "attack mid" style,
// the classic search (whose exact behaviour the tests pin down; a test of the
// default search's additions clears classicSearch).
inline SearchInput TestInput(int64_t budget = START_BUDGET, int lastIteration = LAST_ITERATION,
                             uint32_t seed = 7) {
    SearchInput input = {};
    input.budget = budget;
    input.useBook = 0;
    input.playStyle = AttackMid;
    input.fixedSeed = 1;
    input.seed = seed;
    input.lastIteration = lastIteration;
    input.classicSearch = 1;
    return input;
}

// Forgets the line the last decision kept for the next one (it belongs to
// another game now), so that a decision on this position searches the same
// way however many decisions came before it.
inline void ForgetLastLine() { LastLineGameKey = ~Pos.startKey; }

// Builds the attack, hash and evaluation tables; the start-up report stays out of the test output.
inline void InitSearchQuietly(int hashSize) {
    InitAttackTables();
    ::testing::internal::CaptureStdout();
    int ok = HashInit(hashSize, 1);
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(ok, 1);
    BuildEvalTables();
}

// The fixture of the tests that work on single search nodes: the tables once
// per suite, then for every test the start position, the state of a fresh
// decision, an empty line tree and history, and the search unwound at the end.
class SearchNodeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitSearchQuietly(32); }
    void SetUp() override {
        searchPly = 0;
        ASSERT_EQ(SetStartPosition(), 1);
        ResetSearchState(TestInput());
        ClearLineTree();
        AgeHistory(1);
    }
    void TearDown() override {
        while (searchPly > 0) UnmakeMove(Pos.moveHistory[Pos.gamePly + searchPly - 1]);
    }
};

inline Move Parse(const char *text) {
    Move m = 0;
    EXPECT_EQ(TextToMove(text, &m), 1) << text;
    return m;
}

// Sets up a position and makes one move inside the search, so that the node
// under test is at ply 1 with that move as the previous one.
inline void SetUpNode(const char *fen, const char *previous) {
    ASSERT_EQ(ReadFen(fen), 1) << fen;
    Move m = Parse(previous);
    MakeMove(m);
    ASSERT_EQ(GenerateMoves(), 1);
}
