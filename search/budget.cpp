// Time budget of one move decision: the console's "time" rule without a known
// control, the move numbering it counts in, and the rule for a GUI's clock
// that every front end shares.
#include "search/budget.h"

#include <cstdint>

int PlyToMoveNumber(int ply) { return ply <= 0 ? 0 : (ply - 1) / 2 + 1; }

int64_t RepeatedControlBudget(int64_t clockLeft, int gamePly) {
    int movesToGo = MOVES_PER_CONTROL - PlyToMoveNumber(gamePly) % MOVES_PER_CONTROL;
    return clockLeft / movesToGo;
}

namespace {

// What one move may cost the clock beyond its thinking: reading the position,
// the last stretch of nodes before the clock is read, printing the move. Timed
// through pipes from the command that starts the turn to the move line, a move
// costs about 4 ms on an idle machine and 11 ms on average when both cores are
// busy several times over. A clock that affords it keeps 5 cs for every move to
// come; a short clock keeps at most half of itself for them, so that the move
// under way always has the other half to share. Kept at 5 cs, a bullet clock
// would hold back more than itself and leave nothing to think with.
constexpr int64_t MOVE_OVERHEAD = 5;
constexpr int64_t OVERHEAD_SHARE_PERCENT = 50;
// The least a clock buys while it holds at least twice as much: one
// centisecond, the clock's own unit. The search waits for its first complete
// iteration under any budget (a mate in one is found there, every root move
// compared) and then stops at the next tick of the clock, about 5 ms later on
// average. A move played without that would be the first legal one, unsearched.
constexpr int64_t SMALLEST_BUDGET = 1;
// In sudden death every move takes this share of the free clock, so the clock
// shrinks geometrically and never runs dry however long the game lasts.
constexpr int SUDDEN_DEATH_SHARE = 30;
// Sudden death keeps the overhead of every move up to a game this long on the
// clock, and of at least a few more moves after that.
constexpr int PLANNED_GAME_MOVES = 150;
constexpr int MIN_MOVES_AHEAD = 10;
// The part of the increment spent on the move that earns it.
constexpr int64_t INCREMENT_PERCENT = 75;
// A hard move may stretch to this many budgets, but to no more than this
// share of the clock that stays free once the overhead of every move to come
// is kept (with the increment's part). Unlike the budget's reserve, that
// overhead is not capped at half the clock: where it takes the whole clock
// there is no room to stretch, and a game whose every move reached its
// ceiling still keeps its clock.
constexpr int64_t CEILING_BUDGETS = 5;
constexpr int64_t CEILING_CLOCK_SHARE = 4;

int64_t Clamp(int64_t value, int64_t low, int64_t high) {
    return value < low ? low : value > high ? high : value;
}

// x * percent / 100 without overflow for any x up to MAX_CENTISECONDS.
int64_t Percent(int64_t x, int64_t percent) { return x / 100 * percent + x % 100 * percent / 100; }

// The time the user set, unless the clock itself is shorter.
int64_t FixedTimeBudget(int64_t clockLeft, int64_t fixedTime, int64_t lagReserve) {
    if (clockLeft >= fixedTime) return fixedTime;
    return clockLeft > lagReserve ? clockLeft - lagReserve : 0;
}

// The moves after this one that are paid from the same clock: the rest of the
// period, or in sudden death the rest of a long game, and at least a few.
int64_t MovesAhead(int movesPerPeriod, int movesPlayed) {
    if (movesPerPeriod > 0) return movesPerPeriod - movesPlayed % movesPerPeriod - 1;
    const int64_t ahead = PLANNED_GAME_MOVES - 1 - int64_t(movesPlayed);
    return ahead < MIN_MOVES_AHEAD ? MIN_MOVES_AHEAD : ahead;
}

// The clock less the lag reserve and the overhead the moves still to come
// before the clock is refilled cannot pay from their own increment, shared
// among the moves it must last.
int64_t ClockBudget(int64_t clockLeft, int64_t increment, int movesPerPeriod, int movesPlayed,
                    int64_t lagReserve) {
    // The moves the free clock is divided among.
    const int64_t share =
        movesPerPeriod > 0 ? movesPerPeriod - movesPlayed % movesPerPeriod : SUDDEN_DEATH_SHARE;
    const int64_t movesAhead = MovesAhead(movesPerPeriod, movesPlayed);
    int64_t freeClock = clockLeft - lagReserve;
    if (freeClock <= 0) return 0;
    // The overhead of the moves to come, less what their increments pay.
    int64_t overheadAhead = Clamp(Percent(freeClock, OVERHEAD_SHARE_PERCENT), 0, movesAhead * MOVE_OVERHEAD);
    int64_t paidAhead = increment >= MOVE_OVERHEAD ? overheadAhead : movesAhead * increment;
    if (paidAhead < overheadAhead) freeClock -= overheadAhead - paidAhead;
    if (freeClock <= 0) return 0;
    int64_t budget = freeClock / share + Percent(increment, INCREMENT_PERCENT);
    return budget < freeClock ? budget : freeClock;
}

}  // namespace

// The budget never exceeds the clock less the lag reserve, except that any
// clock of two centiseconds or more buys the smallest search, which stays
// below it; the search stops at 95 % of the budget, so it cannot pass the
// clock. A shorter clock has no room for any search.
int64_t MoveBudget(int64_t clockLeft, int64_t increment, int movesPerPeriod, int movesPlayed,
                   int64_t fixedTime, int64_t lagReserve) {
    clockLeft = Clamp(clockLeft, 0, MAX_CENTISECONDS);
    increment = Clamp(increment, 0, MAX_CENTISECONDS);
    if (movesPlayed < 0) movesPlayed = 0;
    if (clockLeft < 2 * SMALLEST_BUDGET) return 0;
    int64_t budget = fixedTime > 0
                         ? FixedTimeBudget(clockLeft, fixedTime, lagReserve)
                         : ClockBudget(clockLeft, increment, movesPerPeriod, movesPlayed, lagReserve);
    return budget < SMALLEST_BUDGET ? SMALLEST_BUDGET : budget;
}

int64_t MoveCeiling(int64_t clockLeft, int64_t increment, int movesPerPeriod, int movesPlayed,
                    int64_t fixedTime, int64_t lagReserve) {
    const int64_t budget =
        MoveBudget(clockLeft, increment, movesPerPeriod, movesPlayed, fixedTime, lagReserve);
    if (fixedTime > 0) return budget;
    clockLeft = Clamp(clockLeft, 0, MAX_CENTISECONDS);
    increment = Clamp(increment, 0, MAX_CENTISECONDS);
    if (movesPlayed < 0) movesPlayed = 0;
    const int64_t movesAhead = MovesAhead(movesPerPeriod, movesPlayed);
    const int64_t unpaid = increment < MOVE_OVERHEAD ? MOVE_OVERHEAD - increment : 0;
    // movesAhead fits an int and unpaid is at most MOVE_OVERHEAD: no overflow.
    const int64_t freeClock = clockLeft - lagReserve - movesAhead * unpaid;
    if (freeClock <= 0) return budget;
    int64_t ceiling = freeClock / CEILING_CLOCK_SHARE + Percent(increment, INCREMENT_PERCENT);
    if (ceiling > budget * CEILING_BUDGETS) ceiling = budget * CEILING_BUDGETS;
    if (ceiling > freeClock) ceiling = freeClock;
    return ceiling > budget ? ceiling : budget;
}
