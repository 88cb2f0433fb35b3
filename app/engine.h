// Start-up, the command loop and the end of a run: the program directory and
// data file paths, the second-instance marker, the console commands and their
// state (force mode, time budget, game file name). Used by main and the tools.
#pragma once

#include <cstddef>
#include <cstdint>

#include "search/search.h"

constexpr int TEXT_BUFFER_BYTES = 1024;

// Data files, looked for in the program's own directory.
constexpr const char *CONFIG_FILE_NAME = "tarnvik.cfg";
constexpr const char *LEARN_FILE_NAME = "tarnvik.lrn";
constexpr const char *BOOK_FILE_NAME = "tarnvik.bk";
constexpr const char *GAME_FILE_NAME = "tarnvik_save_game.dat";

extern char ProgramDir[TEXT_BUFFER_BYTES];
extern char GameFileName[TEXT_BUFFER_BYTES];
extern int64_t TimePerMove;  // centiseconds for one move decision
extern int ForceMode;
extern int SecondInstance;  // 2 when another engine was running at start-up, else 0

const char *MakeFilePath(const char *dir, const char *name);
// Copies first and then second into out, cut to fit size bytes with its NUL.
void JoinText(char *out, size_t size, const char *first, const char *second = "");
void SetProgramDir(const char *argv0);
int CheckSecondInstance();
int InitEngine();  // 0 when start-up must stop
// A decision's input for play: this budget and the configured book and style
// settings, seeded from the clock, deepening as far as the budget allows.
SearchInput PlayInput(int64_t budget);

// The steps of a run that main calls in order.
void MakeConsoleUnbuffered();
void PrintBanner();
int LoadLearnedOrBook();  // 0 when neither the learn file nor the book can be read
void PrintPrompts();
void EndRun();  // writes the learn file back unless that is suppressed

void CommandLoop();
int CountLosingMoves(int lastPly);  // the resign rule, over the game record's scores
