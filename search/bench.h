// The bench: a fixed set of positions searched to a fixed iteration depth with
// a fixed seed, no book and the "attack mid" style, on tables of its own size.
// At one thread its node count is the signature of the search and evaluation:
// it changes only when they do. Run by tools/bench and "tarnvik-uci bench".
#pragma once

#include <cstdint>
#include <cstdio>

#include "search/search.h"

constexpr int BENCH_DEFAULT_DEPTH = 9;  // about ten seconds on a small machine
constexpr int BENCH_MAX_DEPTH = 30;

struct BenchTotals {
    uint64_t nodes;
    double seconds;
};

// Called after each position with its number (from 1), its text, the
// decision's result and the seconds it took.
using BenchEach = void (*)(int number, const char *fen, const SearchResult &result, double seconds);

// The word that asks for the bench of the classic search, whose node count is
// its own signature.
constexpr const char *BENCH_CLASSIC_WORD = "classic";

// Builds the tables the bench needs (their progress lines on messages) and
// searches every position with the default search, or the classic one;
// 0 when the tables cannot be made.
int RunBench(int depth, int threads, int classic, std::FILE *messages, BenchEach each, BenchTotals *totals);
