// Start-up and the end of a run, shared by both front ends (xboard and UCI):
// the program directory and the data files' paths, the second-instance marker,
// the steps a front end's main calls in order, and the settings every
// decision's input starts from. Defined in app/startup.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "search/search.h"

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
extern int SecondInstance;  // 2 when another engine of this user was running at start-up, else 0

const char *MakeFilePath(const char *dir, const char *name);
// Copies first and then second into out, cut to fit size bytes with its NUL.
void JoinText(char *out, size_t size, const char *first, const char *second = "");
// Sets ProgramDir, and DataDir and LearnDir to the same directory.
void SetProgramDir(const char *argv0);
// Moves DataDir to the installed data directory when the configuration is not
// beside the program, and LearnDir to the user's data directory (made when
// missing) when the data files are not beside the program or it cannot be written.
void FindDataDirs();
// 2 when an engine of this user was running at start-up: it holds the
// instance marker, answers on it and the kernel names this user as its owner;
// 0 otherwise, this process then holding the marker when the name was free.
int CheckSecondInstance();
// The marker's parts, under any name in the abstract namespace. Taking it
// binds the name and answers every engine that asks who holds it: 1 when
// this process now holds it. MarkerHeldByUser: 2 when a socket of that user
// holds the name and answers, else 0.
int TakeInstanceMarker(const char *name);
int MarkerHeldByUser(const char *name, unsigned user);
// Builds the tables; the hash tables' progress lines go to messages.
int InitEngine(FILE *messages = stdout);  // 0 when start-up must stop
// A decision's input for play: this budget and the configured book, style,
// threads and strength settings, seeded from the clock, deepening as far as
// the budget allows; a limited level paces itself to its budget.
SearchInput PlayInput(int64_t budget);
// For a "play style" setting that names no style (UNKNOWN_PLAY_STYLE in a
// PlayInput): tells so on standard error, as every decision that searches
// with it does, and gives the style in force, which the decision keeps.
int ReportUnknownPlayStyle();
// The "threads" setting: 1 when absent or not a number, at most the CPUs the
// engine may run on (SearchThreadsFor).
int ConfiguredThreads();
// The "strength" setting, an Elo level (search/strength.h): 0, full strength,
// when absent, not a number, 0 or the top level or above.
int ConfiguredStrength();

// The steps of a run that main calls in order.
void MakeConsoleUnbuffered();
// The banner and the second-instance warning, on messages.
void PrintBanner(FILE *messages);
const char *EngineVersion();
// The configuration, the tables, the start position and the learn file or the
// book, in that order; 0 (with the reason on standard error) when the run must
// end. Progress lines go to messages. Every front end starts with it. A front
// end that can play without its data files gives builtInConfig, the text of
// the shipped configuration: with no configuration file anywhere, the run then
// takes those settings and goes on without a book when there is none; with
// null, no configuration file ends the run.
int LoadEngine(FILE *messages, const char *builtInConfig);
void PrintPrompts();
// Loading the learn file (or the book) and writing it back at the end: app/learnfile.h.
