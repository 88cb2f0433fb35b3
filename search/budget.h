// Time budget of one move decision: the rules that turn a clock into a budget
// and the move numbering they count in. Pure functions over figures: the front
// ends read their commands' text themselves and hand the budget to the search.
#pragma once

#include <cstdint>

constexpr int MOVES_PER_CONTROL = 40;  // the "time" rule's assumed control, repeated

// Kept back from every budget of a GUI's clock, in centiseconds, for the
// interface's lag in starting the engine's clock and stopping it when the move
// arrives, unless the user sets an allowance of their own (UCI's Move Overhead).
constexpr int64_t LAG_RESERVE = 20;

// The longest time the rules count with, in centiseconds (about 300 years): the
// front ends saturate what they read to it, and the rules saturate what they
// are given, so that no number a user types overflows the budget or the clock.
constexpr int64_t MAX_CENTISECONDS = 100000000000000LL;

// Centiseconds that stand for "no time limit" (analysis, a depth or node
// limit): far beyond any search, far below overflow.
constexpr int64_t UNLIMITED_BUDGET = INT64_C(1) << 50;

int PlyToMoveNumber(int ply);  // 0 at ply 0, then a White move and its reply count one

// The "time" rule's budget when no control is known: the clock shared by the
// moves left before the next 40-move control, counted from the game's move number.
int64_t RepeatedControlBudget(int64_t clockLeft, int gamePly);

// The budget of one move under a GUI's clock, shared by every front end:
// clockLeft is what the engine's clock shows, increment what it gains per move,
// movesPerPeriod the moves of a period (0: the rest of the game), movesPlayed
// the moves the engine has made in the game so far, and fixedTime a fixed time
// per move (0: none). All times in centiseconds. Never negative, and never so
// much that the search, which stops at 95 % of it, could pass the clock; a
// clock of 2 cs or more, even inside the lag reserve, buys at least 1 cs, so
// that no move goes out unsearched while a search fits in the clock.
// lagReserve is the reserve for the interface's lag.
int64_t MoveBudget(int64_t clockLeft, int64_t increment, int movesPerPeriod, int movesPlayed,
                   int64_t fixedTime, int64_t lagReserve = LAG_RESERVE);

// The most the same move may take when it is hard (its best move keeps
// changing), under the same clock: a few budgets, but at most a quarter of
// what the clock holds beyond the lag reserve and the overhead of every move
// to come (with the increment's part), and never less than the budget. A
// fixed time is its own ceiling. The default search stretches toward it; the
// classic search keeps to the budget.
int64_t MoveCeiling(int64_t clockLeft, int64_t increment, int movesPerPeriod, int movesPlayed,
                    int64_t fixedTime, int64_t lagReserve = LAG_RESERVE);
