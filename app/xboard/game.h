// The resign rule over the scores of the game the command loop plays (its
// record: board/gamerecord.h). Defined in app/xboard/game.cpp; saving and
// loading the game is app/xboard/gamefile.h.
#pragma once

// How many times in a row the engine's own score fell at or below a queen
// down, up to the record's slot lastPly.
int CountLosingMoves(int lastPly);
