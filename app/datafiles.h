// Where the data files are: the program's directory, the installed data
// directory and the user's data directory, the files' names, and the paths made
// from them. Shared by both front ends; defined in app/datafiles.cpp.
#pragma once

#include <cstddef>

#include "util/files.h"

constexpr int TEXT_BUFFER_BYTES = 1024;

// Data files. The configuration and the book are read from the program's own
// directory, or, when the configuration is not there, from the installed data
// directory (DataDir). The learn file and the default game file are in the
// program's directory when the data files are there too and it is writable,
// else in the user's data directory (LearnDir).
constexpr const char *CONFIG_FILE_NAME = "tarnvik.cfg";
constexpr const char *LEARN_FILE_NAME = "tarnvik.lrn";
constexpr const char *BOOK_FILE_NAME = "tarnvik.bk";
constexpr const char *GAME_FILE_NAME = "tarnvik_save_game.dat";

extern char ProgramDir[TEXT_BUFFER_BYTES];
extern char DataDir[TEXT_BUFFER_BYTES];   // where the configuration and the book are read
extern char LearnDir[TEXT_BUFFER_BYTES];  // where the learn file and the default game file are
// Why FindDataDirs could not make the user's data folder the learn file
// belongs in, for the end of the run to name when the file cannot be written;
// empty when it could.
extern char LearnDirProblem[FILE_PATH_BYTES + 128];

const char *MakeFilePath(const char *dir, const char *name);
// Sets ProgramDir, and DataDir and LearnDir to the same directory.
void SetProgramDir(const char *argv0);
// Moves DataDir to the installed data directory when the configuration is not
// beside the program, and LearnDir to the user's data directory (made when
// missing) when the data files are not beside the program or it cannot be written.
void FindDataDirs();
// 1 when anything has that name, a dangling link included.
int NameExists(const char *path);
// The directory of the running executable itself, whatever name it was
// started by (a bare name found on the PATH included), with its final '/': 1
// with it in out, 0 when it cannot be told or does not fit.
int ExecutableDir(char *out, size_t size);
