// Time budget of one move decision, from the console's "st" and "time"
// commands, and the move numbering the budget counts in. Pure functions: the
// front ends parse their commands with them and hand the result to the search.
#pragma once

#include <cstdint>

constexpr int MOVES_PER_CONTROL = 40;  // the "time" rule's assumed control, repeated

// Kept back from every budget of a GUI's clock, in centiseconds, for the
// interface's lag in starting the engine's clock and stopping it when the move
// arrives, unless the user sets an allowance of their own (UCI's Move Overhead).
constexpr int64_t LAG_RESERVE = 20;

int PlyToMoveNumber(int ply);  // 0 at ply 0, then a White move and its reply count one

// The budget of "st": 0, leaving *budget alone, when the text does not start
// with a number.
int SecondsToCentiseconds(const char *text, int64_t *budget);
// The whole number of centiseconds a "time" command gives (sign allowed,
// saturated, trailing text ignored); 0, leaving *centiseconds alone, without one.
int ReadCentiseconds(const char *text, int64_t *centiseconds);
// The "time" rule's budget when no control is known: the clock shared by the
// moves left before the next 40-move control, counted from the game's move number.
int64_t RepeatedControlBudget(int64_t clockLeft, int gamePly);

// The budget of one move under a GUI's clock, shared by every front end:
// clockLeft is what the engine's clock shows, increment what it gains per move,
// movesPerPeriod the moves of a period (0: the rest of the game), movesPlayed
// the moves the engine has made in the game so far, and fixedTime a fixed time
// per move (0: none). All times in centiseconds. Never negative, and never so
// much that the search, which stops at 95 % of it, could pass the clock.
// lagReserve is the reserve for the interface's lag.
int64_t MoveBudget(int64_t clockLeft, int64_t increment, int movesPerPeriod, int movesPlayed,
                   int64_t fixedTime, int64_t lagReserve = LAG_RESERVE);
