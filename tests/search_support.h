// What the search tests share: the tables built once per suite, without the
// front end, and the decision input the tests start from.
#pragma once

#include <gtest/gtest.h>

#include "board/board.h"
#include "eval/eval.h"
#include "search/search.h"
#include "search/state.h"

// A decision input that repeats: a fixed seed, no book, the "attack mid" style.
inline SearchInput TestInput(int64_t budget = START_BUDGET, int lastIteration = LAST_ITERATION,
                             uint32_t seed = 7) {
    SearchInput input = {};
    input.budget = budget;
    input.useBook = 0;
    input.playStyle = "attack mid";
    input.fixedSeed = 1;
    input.seed = seed;
    input.lastIteration = lastIteration;
    return input;
}

// Builds the attack, hash and evaluation tables; the start-up report stays out of the test output.
inline void InitSearchQuietly(const char *hashSize) {
    InitAttackTables();
    ::testing::internal::CaptureStdout();
    int ok = HashInit(hashSize);
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(ok, 1);
    BuildEvalTables();
}
