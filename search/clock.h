// Search clock, node counter and stop flag.
// Works on ClockStart, ClockNow, NodeCount and StopFlag (search/state.h); the decision resets them,
// every search node calls CheckTime.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/position.h"
#include "search/state.h"

// The clock is read only every this many nodes; a power of two so the test is a mask.
constexpr uint64_t CLOCK_CHECK_NODES = 4096;
static_assert((CLOCK_CHECK_NODES & (CLOCK_CHECK_NODES - 1)) == 0);
// The search stops itself at this share of the budget, leaving room to send the move.
constexpr int64_t STOP_PERCENT = 95;

// Centiseconds of the wall clock, from a millisecond count that wraps at 2^32.
int64_t ReadClock();
// Centiseconds for a given wall-clock reading; ReadClock's arithmetic, kept apart to be testable.
int64_t ClockFromTime(int64_t seconds, int64_t milliseconds);

// Elapsed centiseconds at which a decision with this budget stops: 95 %, truncated,
// but at least 1 for a positive budget.
int64_t StopThreshold(int64_t budget);

// The clock reading and stop test behind CheckTime; sets StopFlag when the budget is spent.
// A helper thread reads no clock: it publishes its node count and follows StopFlag.
int TestClock();

// Counts one node and returns the stop state; reads the clock every 4096 nodes.
inline int CheckTime() {
    if ((++NodeCount & (CLOCK_CHECK_NODES - 1)) != 0 || StopFlag) return StopFlag;
    return TestClock();
}
