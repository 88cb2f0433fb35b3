// Search clock, node counter and stop flag.
// Works on ClockStart, ClockNow, NodeCount and StopFlag (search/state.h); the decision resets them,
// every search node calls CheckTime.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/position.h"
#include "search/state.h"

// A thread reads the clock every this many of its nodes: often enough that the
// slowest stretch of nodes (a loaded machine, a long evaluation) ends within a
// fraction of a millisecond of its budget, rarely enough that the reading costs
// nothing measurable. A node limit brings the main thread's next reading
// forward to the node at which the limit can be reached.
constexpr uint64_t CLOCK_CHECK_NODES = 64;
// The search stops itself at this share of the budget, leaving room to send the move.
constexpr int64_t STOP_PERCENT = 95;

// Centiseconds of a monotonic clock, which no change of the system's time
// moves: thinking time is measured on it.
int64_t ReadClock();

// Elapsed centiseconds at which a decision with this budget stops: 95 %, truncated,
// but at least 1 for a positive budget.
int64_t StopThreshold(int64_t budget);

// 1 when the running decision follows the default time rule: its settings set
// a target, its budget is a clock's share (not a fixed time spent whole, nor a
// limited level's, which keeps the pace it was measured at) and its ceiling
// lies beyond the budget.
int StretchesBudget();

// Elapsed centiseconds at which the running decision stops: its budget when
// it is spent whole, else 95 % of the budget, or of the ceiling when the
// decision stretches its budget.
int64_t HardStopAt();

// The clock reading and stop test behind CheckTime; sets StopFlag when the budget
// is spent, and the node of the next reading. A helper thread reads no clock: it
// publishes its node count and follows StopFlag.
int TestClock();

// Sets the node of this thread's next clock reading (NextClockTest): a
// decision's threads call it when they start, TestClock after every reading.
void ScheduleClockTest();

// Counts one node and returns the stop state; reads the clock at NextClockTest.
// Once stopped, the nodes that unwind are not counted: a node limit is the
// count the caller sees.
inline int CheckTime() {
    if (StopFlag) return 1;
    if (++NodeCount < NextClockTest) return 0;
    return TestClock();
}
