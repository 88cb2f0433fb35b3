// Search clock, stop test and the report of root improvements.

#include "search/clock.h"

#include <chrono>

#include "board/board.h"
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
