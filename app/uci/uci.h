// The UCI front end (the program tarnvik-uci): what its files share. A reader
// thread takes standard input line by line and answers "isready", "stop" and
// "ponderhit" itself while a search runs; every other line waits in a queue for
// the main thread, which runs the commands and the searches one at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Whole lines on standard output, one writer at a time (both threads print).
void UciSend(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Input (input.cpp). Every "go" line gets a number, counting from 1, so that a
// "stop" or "ponderhit" read before its search starts still reaches it.
void StartReader();
int NextLine(std::string *line, uint64_t *goNumber);  // 0 once input has ended
int StopRequested(uint64_t goNumber);
int PonderHitFor(uint64_t goNumber);
// Blocks until the search of that "go" may answer: a stop (or the end of
// input), or, when it ponders, the ponderhit.
void WaitForRelease(uint64_t goNumber, int pondering);
void GoFinished(uint64_t goNumber);  // its bestmove is sent

// The words of a line: blanks and tabs separate them, cut in place.
char *NextWord(char **cursor);
// The word with anything but printable ASCII replaced and cut to fit, for echoing.
const char *Printable(const char *word, char *buffer, size_t size);
constexpr size_t ECHO_BYTES = 48;
// A whole word of digits, optionally signed, saturated far beyond any sane value; 0 if it is none.
int ReadNumber(const char *word, int64_t *value);

// Options (options.cpp): defaults from the configuration, changed by setoption.
struct UciSettings {
    int64_t hashMiB;  // what the tables take now
    int ownBook;
    int playStyle;  // index into PlayStyleName
    int learn;      // write the learn file at the end
    int ponder;     // only tells the GUI that the engine can ponder
    int threads;    // search threads
};
extern UciSettings Settings;
void InitSettings();
void SendOptions();
void SetOption(char *rest);

void SetPosition(char *rest);            // position.cpp
void Go(char *rest, uint64_t goNumber);  // go.cpp
void UciLoop();                          // loop.cpp
