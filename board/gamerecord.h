// The game record kept in the position's history slots: play a game move and
// record it with its score, take it back, replay it. The command loop, the game
// files and the book reader all record moves through these.
#pragma once

#include <cstdint>

#include "board/position.h"

// The score recorded with a user's move, above every search score.
constexpr int32_t USER_MOVE_SCORE = 1000001;

// Records and makes the move. A full record first lets its oldest ply go (the
// position that ply led to becomes the record's start), so a game of any length
// goes on; 0 only for a record whose cursor is out of range.
int InsertMoveInGame(Move m, int score);
void UndoGameMove();
void RedoGameMove();
// Plies played since the game's set-up, those that have left the record included:
// what move numbers and time controls count.
int GamePlyCount();
