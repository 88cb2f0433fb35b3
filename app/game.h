// The game files that save and load the position with its game record.
// Used by the command loop.
#pragma once

#include <cstdint>

#include "board/gamerecord.h"

int SaveGame(const char *path);
int LoadGame(const char *path);
