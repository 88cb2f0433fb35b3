// The game the command loop plays: saved and loaded with its game record
// through game files (gamefile.cpp), and the resign rule over the record's
// scores (game.cpp).
#pragma once

#include <cstdint>

#include "board/gamerecord.h"
#include "util/files.h"

// 1 on success; else the reason in *status when status is not null.
int SaveGame(const char *path, FileStatus *status = nullptr);
int LoadGame(const char *path, FileStatus *status = nullptr);

// How many times in a row the engine's own score fell at or below a queen
// down, up to the record's slot lastPly.
int CountLosingMoves(int lastPly);
