// The xboard front end (the program tarnvik): what its files share. The
// command loop reads one line at a time and keeps the state the commands set
// (force mode, time budget; the options and the game file are kept beside it);
// the engine's searches (moving, pondering, analysis) run from it.
#pragma once

#include <cstdint>

#include "app/datafiles.h"
#include "search/search.h"
#include "util/text.h"

// The command loop and its state: commands.cpp.
extern int64_t TimePerMove;  // centiseconds for one move decision
extern int ForceMode;
extern int PostThinking;  // thinking lines shown ("post", the default) or not ("nopost")
extern int PonderOn;      // "hard": think on the opponent's time; "easy": not
extern int AnalyzeMode;   // "analyze" until "exit"
extern int CoresCommand;  // the threads the GUI's "cores" gave; 0: the configured number
extern int DepthLimit;    // the deepest iteration "sd" allows until "new"; 0: no limit
// Nodes that count as one second of the engine's time ("nps", until "new");
// 0: the wall clock counts.
extern int NodeRate;
constexpr int MAX_NODE_RATE = 1000000000;
void CommandLoop();
// What a line does to an analysis under way: it runs beside it; it changes a
// setting the search uses or its root moves, so the analysis restarts on the
// same position; or it ends the analysis of the position.
enum class DuringAnalysis { RunsBeside, Restarts, Ends };
DuringAnalysis LineDuringAnalysis(const char *line);
// The root moves "exclude" took out of the analysis.
struct ExcludedMoves {
    const Move *moves;
    int count;
};

// The words of a command line: words.cpp. Words end at blanks and line ends
// only; a tab is part of a word. A carriage return counts as a line end, so
// that lines sent as "\r\n" read the same. Words are cut in place in the line buffer.
constexpr WordDelimiters COMMAND_DELIMITERS = MakeDelimiters(" \n\r");
struct LineWords {
    char *cursor;         // where the next word starts (or the end of the line)
    const char *command;  // the first word, which decided the dispatch
};
// The next word, or null when the line holds no more.
char *NextWord(LineWords *words);
// Everything after the command word up to the line end (the FEN of "setboard").
char *RestOfLine(LineWords *words);
// A whole number with the leading-integer rule; text that is no number counts as 0.
int LeadingInteger(const char *text);
char *NextCommandWord(char **cursor);
// The first word of a line that must stay as it is (one the queue still
// holds): the line is copied into copy, cut to fit, and the word cut there;
// *rest is set just past it. Null when the line holds no word.
char *FirstWordOf(const char *line, char (&copy)[TEXT_BUFFER_BYTES], char **rest);

// The options: options.cpp. Set through "option NAME=VALUE"; -1 while the
// configuration's setting stands.
extern int BookOption;
extern int StyleOption;  // a PlayStyleCode
extern int LearnOption;
extern int MultiPvOption;  // lines shown as thinking output, best first
extern int ClassicOption;  // 1: the classic search, 0: the default one
// Limited strength: UCI_LimitStrength (1/0) and UCI_Elo, set by those options or
// the console's "strength"; -1 while the configuration's "strength" stands.
extern int LimitStrengthOption;
extern int EloOption;
// The "feature option=..." lines of "protover 2", each option with its value
// in force; inForce is the input a decision would search with now (its book
// and style).
void SendOptionFeatures(const SearchInput &inForce);
// "NAME=VALUE", the text after "option"; an unknown name is reported.
void SetXboardOption(char *text);
// The level the engine plays at (0: full strength) and the one UCI_Elo shows.
int XboardStrength();
int XboardElo();
int LearnSetting();  // 1 when the end of the run writes the learn file

// The searches: thinking.cpp.
// How a search runs the lines that come while it thinks. The command loop
// hands its dispatcher over before the first search, so that the searches
// call nothing of the command loop's by name.
struct LineRunner {
    void (*run)(char *line);  // one command line, as the loop runs it
    // 1 when the line may run beside a ponder search (pondering) or an
    // analysis without stopping it: it changes neither the position nor the game.
    int (*runsWhileThinking)(const char *line, int pondering);
};
void SetLineRunner(const LineRunner &runner);
// A decision's input for xboard: PlayInput with the options in force, the
// thinking lines as "post" says, and "?" stopping the search.
SearchInput XboardInput(int64_t budget);
void EngineTurn(bool afterUserMove);  // the engine moves, then ponders when "hard" is on
// Analyses the position, less the excluded root moves, until a command stops
// it: 1 when a line stopped it (the analysis restarts once that line has run),
// 0 when it ended on its own.
int Analyze(ExcludedMoves excluded);
// Learns what the analysis of the position found, before a line that ends it runs.
void LearnKeptAnalysis();
void PrintStatus();  // the "stat01:" line of "." in analysis
// The game ply a clock reading belongs to: while pondering, the predicted
// move the record holds has not been played yet.
int ClockPly();
