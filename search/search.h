// The move decision and what a caller hands it. ChooseMove is called by a front
// end (the command loop, the bench, the tests) with a SearchInput that carries
// everything the search needs from outside: it reads no front-end state.
// HashInit sizes the transposition tables once at start-up.
// This header also holds the score scale that every search file reads.
// There is no search.cpp: ChooseMove is defined in search/decision.cpp and
// HashInit in search/trans.cpp.
#pragma once

#include <cstdint>
#include <cstdio>

#include "board/position.h"

constexpr int MATE_SCORE = 999999;
constexpr int MATE_BOUND = 999900;
constexpr int KING_CAPTURE_SCORE = 1000000;
constexpr int MAX_SEARCH_PLY = 96;  // nodes deeper than this are not expanded
constexpr int DRAW_CONTEMPT = 8;    // the engine scores its own draws slightly below zero

constexpr int FIRST_ITERATION = 2;
constexpr int LAST_ITERATION = 90;
constexpr int LAST_LINE_MOVES = 500;

constexpr int MAX_MULTI_PV = 64;     // lines a decision can report at once
constexpr int MAX_ROOT_MOVES = 256;  // more legal moves than any position has

constexpr int64_t START_BUDGET = 750;  // centiseconds: the budget before any clock command

// One report line of the search: a new best root line.
using SearchReport = void (*)(int depth, int score, int64_t elapsed, uint64_t nodes, const Move *line);

// What a front end that reads its input while the search runs tells the search
// when the clock is read: go on, stop now, or hold (think on without a budget,
// as in pondering or analysis; the budget runs from the moment the hold ends).
enum SearchCommand { SearchGoOn = 0, SearchStopNow = 1, SearchHold = 2 };
using SearchControl = int (*)();

// Everything a move decision takes from its caller.
struct SearchInput {
    int64_t budget;         // centiseconds the decision may take
    int useBook;            // 1: a book move may answer before the search
    const char *playStyle;  // name of the configured play style
    int fixedSeed;          // 1: seed the generator with seed instead of the clock
    uint32_t seed;
    int lastIteration;        // deepen at most to this depth (LAST_ITERATION for play)
    SearchReport report;      // where report lines go; null: the console line
    SearchControl control;    // asked with every clock reading; null: the budget alone decides
    uint64_t nodeLimit;       // stop once about this many nodes are searched; 0: no limit
    int deferLearning;        // 1: the result is learnt only when the caller calls LearnDecision
    int multiPv;              // lines to find and report, best first (MultiPV); 0 or 1: the best alone
    const Move *searchMoves;  // the root moves to choose from; null or none legal: every move
    int searchMoveCount;
};

// search/trans.cpp: the "hash size" setting's text; prints its progress lines
// on messages (its errors on standard error); 0 when the tables cannot be made.
int HashInit(const char *hashSizeText, std::FILE *messages = stdout);
// search/decision.cpp: 1 with a move, 0 when there is none. The result stays in BestMove, BestScore
// and NodeCount (search/state.h) for the caller to read.
int ChooseMove(const SearchInput &input, Move *out);
// Records the last decision's searched result in the learn table, when it had
// one; for a decision that deferred it (a ponder search whose predicted move came).
void LearnDecision();
