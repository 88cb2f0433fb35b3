// Time budget of one move decision, from the console's "st" and "time"
// commands, and the move numbering the budget counts in. Pure functions: the
// front ends parse their commands with them and hand the result to the search.
#pragma once

#include <cstdint>

int PlyToMoveNumber(int ply);  // 0 at ply 0, then a White move and its reply count one

// Budgets of the "st" and "time" commands. Each returns 0, leaving *budget
// alone, when the text does not start with a number.
int SecondsToCentiseconds(const char *text, int64_t *budget);
int BudgetFromClock(const char *text, int gamePly, int64_t *budget);

// The budget of one move under a GUI's clock, shared by every front end:
// clockLeft is what the engine's clock shows, increment what it gains per move,
// movesPerPeriod the moves of a period (0: the rest of the game), movesPlayed
// the moves the engine has made in the game so far, and fixedTime a fixed time
// per move (0: none). All times in centiseconds.
int64_t MoveBudget(int64_t clockLeft, int64_t increment, int movesPerPeriod, int movesPlayed,
                   int64_t fixedTime);
