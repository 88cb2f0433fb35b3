// The game record kept in the position's history slots: play a game move and
// record it with its score, take it back, replay it. The command loop, the game
// files and the book reader all record moves through these.
#pragma once

#include <cstdint>

#include "board/position.h"

// The score recorded with a user's move, above every search score.
constexpr int32_t USER_MOVE_SCORE = 1000001;

int InsertMoveInGame(Move m, int score);  // 0 when the record is full
void UndoGameMove();
void RedoGameMove();
