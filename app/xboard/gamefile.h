// Game files: the position record, board and game record together, as exactly
// GAME_FILE_BYTES little-endian bytes. Owns the encoder and decoder of that
// image and the checks a loaded image must pass, and SaveGame and LoadGame,
// which use them. Defined in app/xboard/gamefile.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/datafiles.h"
#include "board/position.h"
#include "util/files.h"

constexpr size_t GAME_FILE_BYTES = POSITION_BYTES;

// The game file "save" and "load" take when they name none: the default game
// file in LearnDir at start-up, then the last one saved or loaded.
extern char GameFileName[TEXT_BUFFER_BYTES];

// The game in play to the file at path (SaveGame), or from it (LoadGame); once
// either succeeds, the path is the game file name a "save" or "load" without
// one takes. 1 on success; else the reason in *status when status is not null.
int SaveGame(const char *path, FileStatus *status = nullptr);
int LoadGame(const char *path, FileStatus *status = nullptr);

// Field by field, in the order and at the offsets of the record.
void EncodePosition(const Position &p, uint8_t out[GAME_FILE_BYTES]);
void DecodePosition(const uint8_t in[GAME_FILE_BYTES], Position *p);

// 1 when the image carries the game file tag and is a game this program could
// have saved: the board consistent and every recorded move (those made and
// those that can be redone) legal in turn from the position the game started in.
int GameImageIsSound(const Position &image);
