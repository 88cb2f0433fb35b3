// Search clock and stop test.

#include "search/clock.h"

#include <chrono>

#include "search/control.h"
#include "search/state.h"

int64_t ClockFromTime(int64_t seconds, int64_t milliseconds) {
    // Only the low 32 bits of the millisecond count are kept, so the reading
    // wraps about every 49.7 days; TestClock copes with the jump back.
    uint32_t ms = uint32_t(uint64_t(seconds) * 1000u + uint64_t(milliseconds));
    return int64_t(ms / 10u);
}

int64_t ReadClock() {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    return ClockFromTime(ms / 1000, ms % 1000);
}

int64_t StopThreshold(int64_t budget) {
    // budget * 95 / 100 truncated toward zero, split so that no budget overflows.
    int64_t threshold = budget / 100 * STOP_PERCENT + budget % 100 * STOP_PERCENT / 100;
    // A positive budget must leave the search some time: truncated to 0, one
    // centisecond would stop it at the first clock reading, before any move is scored.
    return budget > 0 && threshold < 1 ? 1 : threshold;
}

int TestClock() {
    if (SearchThreadIndex != 0) {
        HelperNodes[SearchThreadIndex].store(NodeCount, std::memory_order_relaxed);
        return StopFlag;
    }
    int64_t now = ReadClock();
    // A clock that wrapped or was set back restarts the decision's time.
    if (now < ClockStart) ClockStart = now;
    ClockNow = now;
    // A stop request or node limit of the caller is one more reason to stop.
    if (CallerStopsSearch(now)) {
        StopFlag = 1;
        return 1;
    }
    if (now - ClockStart >= StopThreshold(DecisionInput.budget)) {
        StopFlag = 1;
        return 1;
    }
    return StopFlag;
}
