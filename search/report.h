// What the search tells its caller while it runs: the new best root lines as
// they come (RecordBestLine), every line of MultiPV once an iteration has them
// all (ReportAllLines), and the figures of the search under way
// (ReadSearchProgress, in search/search.h). Works on the main thread's result
// and line records (search/state.h); the root search and the decision call it.
#pragma once

#include "board/position.h"
#include "search/state.h"

constexpr int LAST_LINE_KEPT = 10;  // moves of a new principal line kept for the next decision

// A new best root move of this thread; the main thread also keeps its line for
// the next decision and for the expected reply, and reports it (bound:
// ReportBound). A further line of MultiPV (PvIndex above 0) is only kept for
// ReportAllLines.
void RecordBestLine(int score, Move move, int depth, const Move *line, int bound);
// MultiPV: all lines of the iteration, the best line and lines 1 to lines - 1
// of FurtherLines, reported in order of their scores as lines 1, 2, ... A
// further line that scores above the best line takes its place as the
// decision's move, so that the move played is always the first line shown.
void ReportAllLines(int lines);

// The root move the main thread is searching now, and its place in this root
// search's order (from 1); for the progress of a running search.
inline void NoteRootMove(Move m, int number) {
    CurrentRootMove = m;
    CurrentRootMoveNumber = number;
}
// The deepest ply of the iteration so far; every node calls it on entry.
inline void NoteNodePly(int ply) {
    if (ply > SelDepth) SelDepth = ply;
}
