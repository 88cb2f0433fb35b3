// The game files that save and load the position with its game record.
// Used by the command loop.
#pragma once

#include <cstdint>

#include "board/gamerecord.h"
#include "util/files.h"

// 1 on success; else the reason in *status when status is not null.
int SaveGame(const char *path, FileStatus *status = nullptr);
int LoadGame(const char *path, FileStatus *status = nullptr);
