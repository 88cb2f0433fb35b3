// The time budget: move numbering, the console's "time" rule without a known
// control, and the rule for a GUI's clock that every front end shares.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "search/budget.h"
#include "search/clock.h"

namespace {

TEST(MoveNumber, CountsAWhiteMoveAndTheReplyAsOne) {
    const int expected[] = {0, 1, 1, 2, 2, 3};
    for (int ply = 0; ply < 6; ply++) EXPECT_EQ(PlyToMoveNumber(ply), expected[ply]) << ply;
    EXPECT_EQ(PlyToMoveNumber(78), 39);
    EXPECT_EQ(PlyToMoveNumber(79), 40);
}

TEST(TimeBudget, ClockIsSharedByTheMovesLeftBeforeTheControl) {
    struct Case {
        int64_t clockLeft;
        int gamePly;
        int64_t centiseconds;
    } cases[] = {
        {30000, 0, 750},                                             // 40 moves to go
        {30000, 1, 769},                                             // move 1 is under way: 39 to go
        {30000, 78, 30000},                                          // move 39: one move left
        {30000, 79, 750},                                            // move 40 starts the next control
        {1000, 0, 25},      {1001, 0, 25},                           // the fraction is dropped
        {-5, 0, 0},         {MAX_CENTISECONDS, 0, 2500000000000LL},  // the longest clock read
    };
    for (const Case &c : cases)
        EXPECT_EQ(RepeatedControlBudget(c.clockLeft, c.gamePly), c.centiseconds)
            << c.clockLeft << " at ply " << c.gamePly;
}

// MoveBudget(clock, increment, moves per period, moves played, fixed time).
struct BudgetCase {
    const char *what;
    int64_t clock, increment;
    int movesPerPeriod, movesPlayed;
    int64_t fixedTime;
    int64_t budget;
};

TEST(MoveBudget, FitsEveryKindOfControl) {
    const BudgetCase cases[] = {
        // Moves per period: the free clock (less 20 for lag and 5 for each
        // later move of the period) shared by the moves left in the period.
        {"40 in 1 min, first move", 6000, 0, 40, 0, 0, (6000 - 20 - 39 * 5) / 40},
        {"40 in 1 min, 30 moves made", 1500, 0, 40, 30, 0, (1500 - 20 - 9 * 5) / 10},
        {"a period's last move", 800, 0, 40, 39, 0, 780},
        {"the next period's first move", 6000, 0, 40, 40, 0, (6000 - 20 - 39 * 5) / 40},
        {"one move per period", 500, 0, 1, 17, 0, 480},
        // Sudden death: a thirtieth of the clock left free for the overhead
        // of the moves up to a 150-move game, and of 10 more beyond it.
        {"1 min, first move", 6000, 0, 0, 0, 0, (6000 - 20 - 149 * 5) / 30},
        {"1 min, 60 moves made", 1500, 0, 0, 60, 0, (1500 - 20 - 89 * 5) / 30},
        {"a long game", 1000, 0, 0, 200, 0, (1000 - 20 - 10 * 5) / 30},
        {"little time at move 120", 300, 0, 0, 120, 0, (300 - 20 - 29 * 5) / 30},
        // A short clock keeps at most half of what is left after the lag
        // reserve for the overhead of the moves to come, and thinks with the
        // rest; any clock of 2 cs or more buys at least 1 cs.
        {"short clock at move 120", 160, 0, 0, 120, 0, (160 - 20) / 2 / 30},
        {"little to think with", 70, 0, 0, 120, 0, 1},
        {"nothing beyond the lag reserve", 21, 0, 0, 0, 0, 1},
        {"10 s, first move", 1000, 0, 0, 0, 0, (1000 - 20) / 2 / 30},
        {"10 s, 40 moves made, 4 s left", 400, 0, 0, 40, 0, (400 - 20) / 2 / 30},
        {"3 s, first move", 300, 0, 0, 0, 0, (300 - 20) / 2 / 30},
        {"1.5 s, first move", 150, 0, 0, 0, 0, (150 - 20) / 2 / 30},
        {"1 s, first move", 100, 0, 0, 0, 0, (100 - 20) / 2 / 30},
        {"0.3 s, inside the lag reserve", 30, 0, 0, 0, 0, 1},
        {"2 cs", 2, 0, 0, 0, 0, 1},
        {"1 cs", 1, 0, 0, 0, 0, 0},
        {"40 moves in 3 s", 300, 0, 40, 0, 0, (300 - 20) / 2 / 40},
        // A short clock's increment pays the overhead of its moves, or part of it.
        {"2 s + 0.02 s, first move", 200, 2, 0, 0, 0, (200 - 20) / 30 + 1},
        {"2 s + 0.02 s, half a second left", 50, 2, 0, 30, 0, (50 - 20) / 30 + 1},
        {"1 s + 0.01 s, first move", 100, 1, 0, 0, 0, (100 - 20) / 30},
        {"10 s + 0.02 s, first move", 1000, 2, 0, 0, 0, (1000 - 20 - ((1000 - 20) / 2 - 149 * 2)) / 30 + 1},
        {"8 s + 0.08 s pays its own overhead", 800, 8, 0, 0, 0, (800 - 20) / 30 + 6},
        // Increments: three quarters of the increment on top; an increment of
        // 5 or more pays the overhead of the moves to come.
        {"2 min + 1 s", 12000, 100, 0, 0, 0, (12000 - 20) / 30 + 75},
        {"2 min + 0.02 s", 12000, 2, 0, 0, 0, (12000 - 20 - 149 * 3) / 30 + 1},
        {"increment larger than the clock", 50, 300, 0, 10, 0, 30},
        {"increment, clock at the reserve", 20, 300, 0, 10, 0, 1},
        {"40 moves + 1 s", 6000, 100, 40, 0, 0, (6000 - 20) / 40 + 75},
        // Fixed time: exactly as set, unless the clock itself is shorter.
        {"st 2, time 200", 200, 0, 0, 0, 200, 200},
        {"st 2, time 10000", 10000, 0, 0, 0, 200, 200},
        {"st 2, time 199", 199, 0, 0, 0, 200, 179},
        {"st 2, time 15", 15, 0, 0, 0, 200, 1},
        {"st 5, increment ignored", 100000, 500, 40, 3, 500, 500},
        // Hostile numbers: no negative budget, no overflow.
        {"clock already passed", -5, 0, 0, 0, 0, 0},
        {"negative everything", -5, -100, -3, -7, -9, 0},
        {"huge clock", INT64_MAX, INT64_MAX, 0, 0, 0, (100000000000000LL - 20) / 30 + 75000000000000LL},
        {"huge fixed time", INT64_MAX, 0, 0, 0, INT64_MAX,
         100000000000000LL - 20},  // the clock saturates first
    };
    for (const BudgetCase &c : cases) {
        EXPECT_EQ(MoveBudget(c.clock, c.increment, c.movesPerPeriod, c.movesPlayed, c.fixedTime), c.budget)
            << c.what;
    }
}

// However little is left beyond the lag reserve, every clock of 2 cs or more
// buys a search, which stops (at 95 % of the budget) before the clock runs
// out; beyond that smallest search a clock's budget stays out of the reserve.
TEST(MoveBudget, EveryClockOfTwoCentisecondsBuysASearchThatStopsInTime) {
    const struct {
        const char *what;
        int64_t increment;
        int movesPerPeriod, movesPlayed;
        int64_t fixedTime;
    } controls[] = {
        {"sudden death, first move", 0, 0, 0, 0},
        {"sudden death, move 149", 0, 0, 149, 0},
        {"increment 1 s", 100, 0, 20, 0},
        {"increment 0.02 s", 2, 0, 20, 0},
        {"40 moves, the first", 0, 40, 0, 0},
        {"40 moves, the last", 0, 40, 39, 0},
        {"st 5", 0, 0, 0, 500},
    };
    for (const auto &c : controls) {
        for (int64_t lag : {int64_t(0), LAG_RESERVE, int64_t(500)}) {
            for (int64_t clock = 0; clock <= 1000; clock++) {
                SCOPED_TRACE(std::string(c.what) + ", lag reserve " + std::to_string(lag) + ", clock " +
                             std::to_string(clock));
                const int64_t budget =
                    MoveBudget(clock, c.increment, c.movesPerPeriod, c.movesPlayed, c.fixedTime, lag);
                if (clock < 2) {
                    ASSERT_EQ(budget, 0);
                    continue;
                }
                ASSERT_GE(budget, 1);
                ASSERT_LT(StopThreshold(budget), clock);
                const int64_t ceiling =
                    MoveCeiling(clock, c.increment, c.movesPerPeriod, c.movesPlayed, c.fixedTime, lag);
                ASSERT_GE(ceiling, budget);
                ASSERT_LT(StopThreshold(ceiling), clock);
                if (c.fixedTime == 0) {
                    ASSERT_LE(budget, clock - lag > 1 ? clock - lag : 1);
                }
            }
        }
    }
}

// MoveCeiling(clock, increment, moves per period, moves played, fixed time).
TEST(MoveCeiling, StretchesTheBudgetWhereTheClockAffordsIt) {
    const BudgetCase cases[] = {
        // Five budgets, or a quarter of the clock beyond the lag reserve and
        // 5 cs for each move to come, whichever is less.
        {"1 min, first move", 6000, 0, 0, 0, 0, 5 * ((6000 - 20 - 149 * 5) / 30)},
        {"2 min + 1 s", 12000, 100, 0, 0, 0, 5 * ((12000 - 20) / 30 + 75)},
        {"40 in 1 min, first move", 6000, 0, 40, 0, 0, 5 * ((6000 - 20 - 39 * 5) / 40)},
        {"10 s + 0.1 s, first move", 1000, 10, 0, 0, 0, 5 * ((1000 - 20) / 30 + 7)},
        {"15 s left at move 60", 1500, 0, 0, 60, 0, 5 * ((1500 - 20 - 89 * 5) / 30)},
        {"10 s, first move", 1000, 0, 0, 0, 0, (1000 - 20 - 149 * 5) / 4},
        // No room: the budget.
        {"a period's last move", 800, 0, 40, 39, 0, 780},
        {"3 s, first move", 300, 0, 0, 0, 0, (300 - 20) / 2 / 30},
        {"3 s + 0.03 s, the overhead not paid", 300, 3, 0, 0, 0, (300 - 20) / 30 + 2},
        {"st 2", 10000, 0, 0, 0, 200, 200},
        {"1 cs", 1, 0, 0, 0, 0, 0},
        {"negative everything", -5, -100, -3, -7, -9, 0},
        {"huge clock", INT64_MAX, INT64_MAX, 0, 0, 0, 100000000000000LL - 20},
    };
    for (const BudgetCase &c : cases) {
        EXPECT_EQ(MoveCeiling(c.clock, c.increment, c.movesPerPeriod, c.movesPlayed, c.fixedTime), c.budget)
            << c.what;
    }
}

// Played out move by move over a 150-move game, with each move taking 95 % of
// its budget and the overhead on top, no control lets the clock run out. The
// smallest budget, 1 cs, stops its search at the next tick of the clock: half
// a centisecond on average. The long controls are charged 5 cs a move; 15 s
// for a whole game keeps at most half its clock for 150 moves of overhead, so
// it is charged 3; the fast ones 1 cs: about what a move costs beyond its
// thinking when the machine is busy, and more than twice what it costs on an
// idle one. Nor does a game in which every move is hard and takes 95 % of its
// ceiling, charged 1 cs a move. Times in tenths of a centisecond.
TEST(MoveBudget, WholeGamesNeverPassTheClock) {
    struct Control {
        int64_t base, increment;
        int movesPerPeriod;
        int64_t overhead;
    } controls[] = {{6000, 0, 0, 5},  {1500, 0, 0, 3}, {12000, 100, 0, 5}, {6000, 0, 40, 5},
                    {1000, 0, 40, 5}, {300, 50, 0, 5}, {1000, 0, 0, 1},    {300, 0, 0, 1},
                    {200, 2, 0, 1},   {100, 1, 0, 1},  {800, 8, 0, 1},     {500, 0, 40, 1}};
    for (const int hard : {0, 1}) {
        for (const Control &c : controls) {
            const int64_t overhead = hard ? 1 : c.overhead;
            int64_t clock = c.base * 10;
            for (int played = 0; played < 150; played++) {
                int64_t budget = hard ? MoveCeiling(clock / 10, c.increment, c.movesPerPeriod, played, 0)
                                      : MoveBudget(clock / 10, c.increment, c.movesPerPeriod, played, 0);
                ASSERT_GE(budget, 0);
                const int64_t search = budget == 1 ? 5 : budget * 95 / 100 * 10;
                clock -= search + overhead * 10;
                ASSERT_GT(clock, 0) << (hard ? "every move hard, " : "") << c.base << "+" << c.increment
                                    << " per " << c.movesPerPeriod << " at move " << played;
                clock += c.increment * 10;
                if (c.movesPerPeriod > 0 && (played + 1) % c.movesPerPeriod == 0) clock += c.base * 10;
            }
        }
    }
}

}  // namespace
