// The UCI front end (the program tarnvik-uci): what its files share. The
// shared reader thread answers "isready" and acts on "stop" and "ponderhit"
// itself while a search runs; every other line waits in a queue for the main
// thread, which runs the commands and the searches one at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/input.h"
#include "board/position.h"

// Whole lines on standard output, one writer at a time (both threads print).
void UciSend(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Input: the shared reader (app/input.h) with UCI's words.
void StartUciReader();  // loop.cpp

// The words of a line: blanks and tabs separate them, cut in place.
char *NextWord(char **cursor);
// The words up to the stop word (taken too, matched in any case; null: none)
// or the end, joined by single blanks into out; 0 when they do not fit in size
// bytes with the final NUL.
int JoinWords(char **cursor, const char *stopWord, char *out, size_t size);
// The word with anything but printable ASCII replaced and cut to fit, for echoing.
const char *Printable(const char *word, char *buffer, size_t size);
constexpr size_t ECHO_BYTES = 48;
// A whole word of digits, optionally signed, saturated far beyond any sane value; 0 if it is none.
int ReadNumber(const char *word, int64_t *value);

// Options (options.cpp): defaults from the configuration, changed by setoption.
struct UciSettings {
    int64_t hashMiB;  // what the tables take now
    int ownBook;
    int playStyle;           // a PlayStyleCode
    int learn;               // write the learn file at the end
    int ponder;              // only tells the GUI that the engine can ponder
    int64_t moveOverheadMs;  // kept back from every clocked budget for the GUI's and the network's lag
    int multiPv;             // lines shown, best first
    int threads;             // search threads
    int chess960;            // positions are Chess960 ones; castling is written as the king taking its rook
    int classicSearch;       // 1: the classic search without the default search's additions
    int limitStrength;       // UCI_LimitStrength: play at the UCI_Elo level
    int elo;                 // UCI_Elo, STRENGTH_MIN_ELO to STRENGTH_FULL_ELO
};
extern UciSettings Settings;
void InitSettings();
void SendOptions();
void SetOption(char *rest);

void SetPosition(char *rest);  // position.cpp
// A move in UCI coordinates, legal here, with its promotion letter exactly
// when it promotes; 0 otherwise. position.cpp
int ReadUciMove(const char *word, Move *out);
// The search of a "go" and its bestmove; the search counts as ended (SearchEnds)
// before the bestmove is sent. go.cpp
void Go(char *rest, uint64_t goNumber);
// "go perft N" (perft.cpp): 1 when the line asked for it, answered or refused.
int GoPerft(char *rest);
void UciLoop();  // loop.cpp
