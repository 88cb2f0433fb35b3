// Search clock, stop test and the report of root improvements.

#include "search/clock.h"

#include <chrono>

#include "board/board.h"
#include "search/control.h"
#include "search/state.h"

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
    // A positive budget is spent on a scored move: the first root move's
    // score, well under a millisecond into the search, is waited for, as a
    // thread that was kept from its CPU could otherwise answer unsearched.
    // Without any budget the first reading stops the search.
    const int64_t budget = DecisionInput.budget;
    const int budgetSpent = now - ClockStart >= StopThreshold(budget) && (BestMove != 0 || budget <= 0);
    // A stop request or node limit of the caller is one more reason to stop.
    if (CallerStopsSearch(now) || budgetSpent) {
        StopFlag = 1;
        return 1;
    }
    ScheduleClockTest();
    return StopFlag;
}

void RecordBestLine(int score, Move move, int depth, const Move *line, int bound) {
    if (PvIndex > 0) {
        // A further line of MultiPV is kept for the report of the iteration;
        // the decision's best move and line stay.
        FurtherLineRecord &kept = FurtherLines[PvIndex];
        int n = 0;
        for (; n < ROOT_LINE_MOVES - 1 && line[n] != 0; ++n) kept.moves[n] = line[n];
        kept.moves[n] = 0;
        kept.score = score;
        kept.depth = depth;
        kept.bound = bound;
        return;
    }
    BestMove = move;
    BestDepth = depth;
    BestScore = score;
    if (SearchThreadIndex != 0) return;
    // The game so far and the start of the new line: the next decision seeds its
    // move ordering with the rest of it when the game has followed it.
    int n = 0;
    for (int i = 0; i < Pos.gamePly && n < LAST_LINE_MOVES - 1; ++i) LastLine[n++] = Pos.moveHistory[i];
    int keep = depth < LAST_LINE_KEPT ? depth : LAST_LINE_KEPT;
    for (int i = 0; i < keep && line[i] != 0 && n < LAST_LINE_MOVES - 1; ++i) LastLine[n++] = line[i];
    LastLine[n] = 0;
    LastLineGameKey = Pos.startKey;
    if (DecisionInput.report)
        DecisionInput.report({depth, score, bound, ClockNow - ClockStart, TotalNodes(), line, 1});
}

void ReportFurtherLines(int lines) {
    // Each line was searched without the better ones, but a search is not
    // exact: the lines are shown in order of their scores, after the best line.
    int order[MAX_MULTI_PV];
    int count = 0;
    for (int i = 1; i < lines && i < MAX_MULTI_PV && FurtherLines[i].moves[0] != 0; ++i) {
        int at = count++;
        for (; at > 0 && FurtherLines[order[at - 1]].score < FurtherLines[i].score; --at)
            order[at] = order[at - 1];
        order[at] = i;
    }
    if (DecisionInput.report == nullptr) return;
    for (int rank = 0; rank < count; ++rank) {
        const FurtherLineRecord &kept = FurtherLines[order[rank]];
        DecisionInput.report(
            {kept.depth, kept.score, kept.bound, ClockNow - ClockStart, TotalNodes(), kept.moves, rank + 2});
    }
}
