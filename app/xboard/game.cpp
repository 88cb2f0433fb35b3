// The resign rule over the game record's scores; the record itself is kept by
// board/gamerecord.cpp.
#include "app/xboard/game.h"

#include "board/position.h"

// The resign rule: how many times in a row the engine's own score (two plies
// apart) fell, each time from a score already at or below a queen down.
// A user's move (USER_MOVE_SCORE) or a book move (0) in a compared slot ends
// the run, since neither is at or below the threshold.
int CountLosingMoves(int lastPly) {
    constexpr int32_t LOSING_SCORE = -10000;
    int count = 0;
    int i = lastPly < HISTORY_SLOTS ? lastPly : HISTORY_SLOTS - 1;
    while (i >= 2) {
        int32_t earlier = Pos.scoreHistory[i - 2];
        int32_t later = Pos.scoreHistory[i];
        if (!(earlier > later && earlier <= LOSING_SCORE)) break;
        count++;
        i -= 2;
    }
    return count;
}
