// Search clock and stop test.

#include "search/clock.h"

#include <chrono>

#include "search/control.h"
#include "search/settings.h"
#include "search/state.h"
#include "search/strength.h"

int64_t ReadClock() {
    auto since = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(since).count() / 10;
}

int64_t StopThreshold(int64_t budget) {
    // budget * 95 / 100 truncated toward zero, split so that no budget overflows.
    int64_t threshold = budget / 100 * STOP_PERCENT + budget % 100 * STOP_PERCENT / 100;
    // A positive budget must leave the search some time: truncated to 0, one
    // centisecond would stop it at the first clock reading, before any move is scored.
    return budget > 0 && threshold < 1 ? 1 : threshold;
}

int StretchesBudget() {
    return Techniques.timeTargetPercent > 0 && !DecisionInput.spendWholeBudget &&
           !StrengthIsLimited(DecisionInput.strengthElo) &&
           DecisionInput.budgetCeiling > DecisionInput.budget;
}

int64_t HardStopAt() {
    if (DecisionInput.spendWholeBudget) return DecisionInput.budget;
    return StopThreshold(StretchesBudget() ? DecisionInput.budgetCeiling : DecisionInput.budget);
}

namespace {

// Nodes this thread may visit before its next clock reading: the interval, or
// fewer when a node limit comes sooner (counting every thread's nodes as
// published), so that the main thread stops within a node of the limit.
uint64_t NodesToNextTest() {
    const uint64_t limit = DecisionInput.nodeLimit;
    if (SearchThreadIndex != 0 || limit == 0) return CLOCK_CHECK_NODES;
    const uint64_t total = TotalNodes();
    if (total >= limit) return 1;  // still waiting for a first scored root move
    return limit - total < CLOCK_CHECK_NODES ? limit - total : CLOCK_CHECK_NODES;
}

}  // namespace

void ScheduleClockTest() { NextClockTest = NodeCount + NodesToNextTest(); }

int TestClock() {
    if (SearchThreadIndex != 0) {
        ScheduleClockTest();
        HelperNodes[SearchThreadIndex].nodes.store(NodeCount, std::memory_order_relaxed);
        return StopFlag;
    }
    int64_t now = ReadClock();
    // A start set ahead of the clock restarts the decision's time.
    if (now < ClockStart) ClockStart = now;
    ClockNow = now;
    // A positive budget is spent on a compared move: the first iteration,
    // which scores every root move well under a millisecond into the search
    // and finds any mate in one, is waited for, as a short budget or a thread
    // kept from its CPU would otherwise play a move it never compared with
    // the others. Without any budget the first reading stops the search.
    const int64_t budget = DecisionInput.budget;
    const int budgetSpent = now - ClockStart >= HardStopAt() && (CompletedDepth != 0 || budget <= 0);
    // A stop request or node limit of the caller is one more reason to stop.
    if (CallerStopsSearch(now) || budgetSpent) {
        StopFlag = 1;
        return 1;
    }
    ScheduleClockTest();
    return StopFlag;
}
