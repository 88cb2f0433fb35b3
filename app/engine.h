// Start-up, the command loop and the end of a run: the program directory and
// data file paths, the second-instance marker, the console commands and their
// state (force mode, time budget, game file name). The start-up and end-of-run
// steps are shared by both front ends (xboard and UCI) and the tests.
// Each group below names the file that defines it.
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

// Start-up and the end of a run: app/startup.cpp.
extern char ProgramDir[TEXT_BUFFER_BYTES];
extern char DataDir[TEXT_BUFFER_BYTES];   // where the configuration and the book are read
extern char LearnDir[TEXT_BUFFER_BYTES];  // where the learn file and the default game file are
extern int SecondInstance;                // 2 when another engine was running at start-up, else 0

const char *MakeFilePath(const char *dir, const char *name);
// Copies first and then second into out, cut to fit size bytes with its NUL.
void JoinText(char *out, size_t size, const char *first, const char *second = "");
// Sets ProgramDir, and DataDir and LearnDir to the same directory.
void SetProgramDir(const char *argv0);
// Moves DataDir to the installed data directory when the configuration is not
// beside the program, and LearnDir to the user's data directory (made when
// missing) when the data files are not beside the program or it cannot be written.
void FindDataDirs();
int CheckSecondInstance();
// Builds the tables; the hash tables' progress lines go to messages.
int InitEngine(FILE *messages = stdout);  // 0 when start-up must stop
// A decision's input for play: this budget and the configured book, style and
// threads settings, seeded from the clock, deepening as far as the budget allows.
SearchInput PlayInput(int64_t budget);
// The "threads" setting: 1 when absent or not a number, at most MAX_SEARCH_THREADS.
int ConfiguredThreads();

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
int LoadLearnedOrBook();  // 0 when neither the learn file nor the book can be read
void PrintPrompts();
void EndRun();        // writes the learn file back unless the configuration disables it
void WriteLearned();  // writes the learn file back unless another engine was running at start-up

// The console's report line of the search: app/searchline.cpp.
constexpr int REPORT_LINE_MOVES = 14;  // moves shown in one report line
constexpr size_t REPORT_LINE_BYTES = 256;
// Writes the report line without its newline; returns buffer.
char *FormatSearchLine(char *buffer, const SearchLine &report);
void PrintSearchLine(const SearchLine &report);

// The xboard command loop and its state: app/commands.cpp.
extern char GameFileName[TEXT_BUFFER_BYTES];
extern int64_t TimePerMove;  // centiseconds for one move decision
extern int ForceMode;
extern int PostThinking;  // thinking lines shown ("post", the default) or not ("nopost")
extern int PonderOn;      // "hard": think on the opponent's time; "easy": not
extern int AnalyzeMode;   // "analyze" until "exit"
// The options set through "option NAME=VALUE"; -1 while the configuration's setting stands.
extern int BookOption;
extern int StyleOption;  // index into PlayStyleName
extern int LearnOption;
extern int MultiPvOption;  // lines shown as thinking output, best first
extern int CoresCommand;   // the threads the GUI's "cores" gave; 0: the configured number
void CommandLoop();
void DispatchLine(char *line);  // one command line, as the loop runs it
char *NextCommandWord(char **cursor);
// 1 when the line may run beside a ponder search (pondering) or an analysis
// without stopping it: it changes neither the position nor the game.
int RunsWhileThinking(const char *line, int pondering);
// What a line does to an analysis under way: it runs beside it; it changes a
// setting the search uses or its root moves, so the analysis restarts on the
// same position; or it ends the analysis of the position.
enum class DuringAnalysis { RunsBeside, Restarts, Ends };
DuringAnalysis LineDuringAnalysis(const char *line);
// The root moves analysis chooses from: the legal moves (at MoveStack's root,
// generated by the caller) less those "exclude" took out; returns their count.
int AnalysedRootMoves(Move *allowed);
int LearnSetting();  // 1 when the end of the run writes the learn file

// The xboard front end's searches: app/thinking.cpp.
// A decision's input for xboard: PlayInput with the options in force, the
// thinking lines as "post" says, and "?" stopping the search.
SearchInput XboardInput(int64_t budget);
void EngineTurn(bool afterUserMove);  // the engine moves, then ponders when "hard" is on
// Analyses the position until a command stops it: 1 when a line stopped it
// (the analysis restarts once that line has run), 0 when it ended on its own.
int Analyze();
// Learns what the analysis of the position found, before a line that ends it runs.
void LearnKeptAnalysis();
void PrintStatus();  // the "stat01:" line of "." in analysis
// The game ply a clock reading belongs to: while pondering, the predicted
// move the record holds has not been played yet.
int ClockPly();

// The hash tables in megabytes: app/hashsize.cpp. They come in powers of two:
// the "hash size" setting n gives each of the two tables 2^(n/2) entries, so
// only even settings make distinct sizes.
constexpr int SMALLEST_HASH_POWER = 16;  // HASH_SIZE_MIN / 2
constexpr int LARGEST_HASH_POWER = 30;   // HASH_SIZE_MAX / 2
int64_t HashMiBOfPower(int power);
// The largest tables that take no more than the megabytes asked; 0 when even
// the smallest take more.
int HashPowerForMiB(int64_t mib);
int HashPowerInForce();
// Replaces the tables; when there is no memory for the new ones, falls back to
// smaller ones, those in force before first, so that the engine can go on.
// Returns the power made, 0 when none could be.
int ResizeHashTables(int power);

// The resign rule, over the game record's scores: app/game.cpp.
int CountLosingMoves(int lastPly);
