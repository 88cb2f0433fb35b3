// The search's reports to its caller: new best root lines, the lines of
// MultiPV in order, and the progress of the search under way.

#include "search/report.h"

#include <cassert>

#include "search/search.h"
#include "search/state.h"

namespace {

// Copies a zero-terminated line into a record of ROOT_LINE_MOVES moves.
void KeepLine(Move *kept, const Move *line) {
    int n = 0;
    for (; n < ROOT_LINE_MOVES - 1 && line[n] != 0; ++n) kept[n] = line[n];
    kept[n] = 0;
}

void Report(int depth, int score, int bound, const Move *line, int lineNumber, int selDepth) {
    if (DecisionInput.report == nullptr) return;
    DecisionInput.report(
        {depth, score, bound, ClockNow - ClockStart, TotalNodes(), line, lineNumber, selDepth});
}

// The main thread's new best line: the result so far, and the game with the
// start of the line, whose rest seeds the next decision's move ordering when
// the game follows it.
void KeepBestLine(int score, Move move, int depth, const Move *line, int bound) {
    BestMove = move;
    BestDepth = depth;
    BestScore = score;
    if (SearchThreadIndex != 0) return;
    BestBound = bound;
    if (line != BestLine) KeepLine(BestLine, line);
    int n = 0;
    for (int i = 0; i < Pos.gamePly && n < LAST_LINE_MOVES - 1; ++i) LastLine[n++] = Pos.moveHistory[i];
    int keep = depth < LAST_LINE_KEPT ? depth : LAST_LINE_KEPT;
    for (int i = 0; i < keep && line[i] != 0 && n < LAST_LINE_MOVES - 1; ++i) LastLine[n++] = line[i];
    LastLine[n] = 0;
    LastLineGameKey = Pos.startKey;
}

}  // namespace

void RecordBestLine(int score, Move move, int depth, const Move *line, int bound) {
    if (PvIndex > 0) {
        // A further line of MultiPV is kept for the report of the iteration;
        // the decision's best move and line stay. Only the main thread searches
        // further lines, and FurtherLines is its alone: a helper, whose PvIndex
        // is always 0, must never write it while the main thread reads it.
        assert(SearchThreadIndex == 0);
        if (SearchThreadIndex != 0) return;
        FurtherLineRecord &kept = FurtherLines[PvIndex];
        KeepLine(kept.moves, line);
        kept.score = score;
        kept.depth = depth;
        kept.bound = bound;
        kept.selDepth = SelDepth;
        return;
    }
    KeepBestLine(score, move, depth, line, bound);
    if (SearchThreadIndex == 0) Report(depth, score, bound, BestLine, 1, SelDepth);
}

void ReportAllLines(int lines) {
    // Each further line was searched without the better ones, but a search is
    // not exact: a later line may score above an earlier one. Index 0 stands
    // for the best line; on equal scores the earlier line stays first.
    int order[MAX_MULTI_PV];
    int count = 0;
    auto scoreOf = [](int i) { return i == 0 ? BestScore : FurtherLines[i].score; };
    for (int i = 0; i < lines && i < MAX_MULTI_PV && (i == 0 || FurtherLines[i].moves[0] != 0); ++i) {
        int at = count++;
        for (; at > 0 && scoreOf(order[at - 1]) < scoreOf(i); --at) order[at] = order[at - 1];
        order[at] = i;
    }
    if (count > 0 && order[0] != 0) {
        // The first line shown is the decision's move: the further line that
        // outscored the best line and the best line change places.
        const int top = order[0];
        static FurtherLineRecord demoted;
        KeepLine(demoted.moves, BestLine);
        demoted.score = BestScore;
        demoted.depth = BestDepth;
        demoted.bound = BestBound;
        demoted.selDepth = SelDepth;
        const FurtherLineRecord &promoted = FurtherLines[top];
        KeepBestLine(promoted.score, promoted.moves[0], promoted.depth, promoted.moves, promoted.bound);
        FurtherLines[top] = demoted;
        for (int rank = 0; rank < count; ++rank)
            if (order[rank] == 0) order[rank] = top;
        order[0] = 0;
    }
    for (int rank = 0; rank < count; ++rank) {
        if (order[rank] == 0) {
            Report(BestDepth, BestScore, BestBound, BestLine, 1, SelDepth);
            continue;
        }
        const FurtherLineRecord &kept = FurtherLines[order[rank]];
        Report(kept.depth, kept.score, kept.bound, kept.moves, rank + 1, kept.selDepth);
    }
}

SearchProgress ReadSearchProgress() {
    return {ClockNow - ClockStart, TotalNodes(),         IterationDepth, SelDepth,
            CurrentRootMove,       CurrentRootMoveNumber};
}
