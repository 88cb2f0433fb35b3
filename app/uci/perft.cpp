// "go perft N": the legal move tree's leaves N plies deep, one line per root
// move with its count, then the total, so that the move generator can be
// checked against any other engine. Every promotion is counted, as other
// engines count them; the position is left as it was.
#include <cinttypes>
#include <cstring>

#include "app/uci/uci.h"
#include "board/board.h"
#include "board/perft.h"

namespace {

constexpr int64_t MAX_PERFT_DEPTH = 20;
constexpr int MAX_ROOT_LIST = 256;  // above the most legal moves of any position, all promotions included

}  // namespace

int GoPerft(char *rest) {
    // Looked at in a copy of the first word, so that the line stays whole for "go".
    const char *start = rest + strspn(rest, " \t");
    const size_t length = strcspn(start, " \t");
    if (length != 5 || strncmp(start, "perft", 5) != 0) return 0;
    char *cursor = const_cast<char *>(start + length);
    const char *word = NextWord(&cursor);
    int64_t depth = 0;
    if (word == nullptr || !ReadNumber(word, &depth) || depth < 1 || depth > MAX_PERFT_DEPTH) {
        UciSend("info string go perft: expected a depth from 1 to %" PRId64, MAX_PERFT_DEPTH);
        return 1;
    }
    Move moves[MAX_ROOT_LIST];
    const int count = PerftMoves(1, moves, MAX_ROOT_LIST);
    uint64_t total = 0;
    for (int i = 0; i < count; i++) {
        MakeMove(moves[i]);
        const uint64_t leaves = Perft(int(depth) - 1, 1);
        UnmakeMove(moves[i]);
        total += leaves;
        char text[6];
        UciSend("%s: %" PRIu64, MoveToText(moves[i], text), leaves);
    }
    UciSend("%s", "");
    UciSend("Nodes searched: %" PRIu64, total);
    return 1;
}
