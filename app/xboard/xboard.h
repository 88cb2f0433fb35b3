// The xboard front end (the program tarnvik): what its files share. The
// command loop reads one line at a time and keeps the state the commands set
// (force mode, time budget, game file name, the options); the engine's
// searches (moving, pondering, analysis) run from it.
#pragma once

#include <cstdint>

#include "app/startup.h"
#include "search/search.h"

// The command loop and its state: commands.cpp.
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
int LearnSetting();  // 1 when the end of the run writes the learn file

// The searches: thinking.cpp.
// A decision's input for xboard: PlayInput with the options in force, the
// thinking lines as "post" says, and "?" stopping the search.
SearchInput XboardInput(int64_t budget);
void EngineTurn(bool afterUserMove);  // the engine moves, then ponders when "hard" is on
void Analyze();                       // analyses the position until a command stops it
void PrintStatus();                   // the "stat01:" line of "." in analysis
// The game ply a clock reading belongs to: while pondering, the predicted
// move the record holds has not been played yet.
int ClockPly();
