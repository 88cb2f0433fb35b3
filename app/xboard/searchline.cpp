// The console's report line: one line per new best root line of the search,
// in fixed columns (depth, score in tenths of the search's units or a mate as
// xboard writes it, centiseconds, nodes) followed by the start of the line.

#include "app/xboard/searchline.h"

#include <cinttypes>
#include <cstdio>

#include "board/board.h"

namespace {

// xboard's scale for mates: 100000 + N for a mate in N moves, -100000 - N
// when mated in N.
constexpr int SHOWN_MATE = 100000;

// The score column: centipawns, or a proven mate with its distance. A lower
// bound (a fail-high before its re-search) is no proof and shows as a number.
int ShownScore(const SearchLine &report) {
    int moves = report.bound == ExactScore ? MateMoves(report.score) : 0;
    if (moves > 0) return SHOWN_MATE + moves;
    if (moves < 0) return -SHOWN_MATE + moves;
    return report.score / 10;
}

}  // namespace

char *FormatSearchLine(char *buffer, const SearchLine &report) {
    char nodeText[24];
    std::snprintf(nodeText, sizeof nodeText, "%" PRIu64, report.nodes);
    int used = std::snprintf(buffer, REPORT_LINE_BYTES, "%2d %4d %4" PRId64 " %10s ", report.depth,
                             ShownScore(report), report.elapsed, nodeText);
    for (int i = 0; i < REPORT_LINE_MOVES && report.moves[i] != 0; ++i) {
        char text[6];
        // A report line holds at most 14 moves of 6 characters, far below the buffer.
        used += std::snprintf(buffer + used, REPORT_LINE_BYTES - size_t(used), "%s ",
                              MoveToText(report.moves[i], text));
    }
    // xboard reads a "!" as the last character of the line as a lower bound (a
    // fail-high), so that an interface does not show it as the line's score.
    if (report.bound == LowerBoundScore && used > 0 && buffer[used - 1] == ' ') buffer[used - 1] = '!';
    return buffer;
}

void PrintSearchLine(const SearchLine &report) {
    char buffer[REPORT_LINE_BYTES];
    std::printf("%s\n", FormatSearchLine(buffer, report));
}
