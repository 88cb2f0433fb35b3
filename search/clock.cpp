// Search clock, stop test and the report of root improvements.

#include "search/clock.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>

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

char *FormatSearchLine(char *buffer, int depth, int score, int64_t elapsed, uint64_t nodes,
                       const Move *line) {
    char nodeText[24];
    std::snprintf(nodeText, sizeof nodeText, "%" PRIu64, nodes);
    int used = std::snprintf(buffer, REPORT_LINE_BYTES, "%2d %4d %4" PRId64 " %10s ", depth, score / 10,
                             elapsed, nodeText);
    for (int i = 0; i < REPORT_LINE_MOVES && line[i] != 0; ++i) {
        char text[6];
        // A report line holds at most 14 moves of 6 characters, far below the buffer.
        used +=
            std::snprintf(buffer + used, REPORT_LINE_BYTES - size_t(used), "%s ", MoveToText(line[i], text));
    }
    return buffer;
}

void PrintSearchLine(int depth, int score, int64_t elapsed, uint64_t nodes, const Move *line) {
    char buffer[REPORT_LINE_BYTES];
    std::printf("%s\n", FormatSearchLine(buffer, depth, score, elapsed, nodes, line));
}

void RecordBestLine(int score, Move move, int depth, const Move *line) {
    SearchReport report = DecisionInput.report ? DecisionInput.report : PrintSearchLine;
    if (PvIndex > 0) {
        // A further line of MultiPV is kept for the report of the iteration;
        // the decision's best move and line stay.
        FurtherLineRecord &kept = FurtherLines[PvIndex];
        int n = 0;
        for (; n < ROOT_LINE_MOVES - 1 && line[n] != 0; ++n) kept.moves[n] = line[n];
        kept.moves[n] = 0;
        kept.score = score;
        kept.depth = depth;
        return;
    }
    BestMove = move;
    BestDepth = depth;
    BestScore = score;
    // The game so far and the start of the new line: the next decision seeds its
    // move ordering with the rest of it when the game has followed it.
    int n = 0;
    for (int i = 0; i < Pos.gamePly && n < LAST_LINE_MOVES - 1; ++i) LastLine[n++] = Pos.moveHistory[i];
    int keep = depth < LAST_LINE_KEPT ? depth : LAST_LINE_KEPT;
    for (int i = 0; i < keep && line[i] != 0 && n < LAST_LINE_MOVES - 1; ++i) LastLine[n++] = line[i];
    LastLine[n] = 0;
    LastLineGameKey = Pos.startKey;
    report(depth, score, ClockNow - ClockStart, NodeCount, line);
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
    SearchReport report = DecisionInput.report ? DecisionInput.report : PrintSearchLine;
    for (int rank = 0; rank < count; ++rank) {
        const FurtherLineRecord &kept = FurtherLines[order[rank]];
        PvIndex = rank + 1;
        report(kept.depth, kept.score, ClockNow - ClockStart, NodeCount, kept.moves);
    }
    PvIndex = 0;
}
