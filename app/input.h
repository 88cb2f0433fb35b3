// The input reader both front ends share: a thread reads standard input line by
// line, acts at once on the few words its protocol names (a stop, a ponder hit,
// a reply that may not wait), and queues every other line for the main thread,
// which runs the commands and the searches one at a time. A search running on
// the main thread sees the queue through PeekLine and the reader's stop and
// ponder-hit numbers, so it can react to a line without waiting for its turn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "util/text.h"

// What the reader does with a line whose first word its protocol names.
enum ReaderAction : int32_t {
    ReaderQueue = 0,         // queue it for the main thread
    ReaderStop = 1,          // stop the search running now; not queued
    ReaderPonderHit = 2,     // release the ponder search running now; not queued
    ReaderAnswer = 3,        // the protocol's answer hook replies at once while a search runs
    ReaderRelease = 4,       // the GUI has moved on: stop the search running now, and queue the line
    ReaderStartsSearch = 5,  // releases the search running now, and starts one that a stop read
                             // before it begins still reaches
};

struct ReaderWord {
    const char *word;
    ReaderAction action;
};

// A protocol's reading rules.
struct ReaderProtocol {
    const ReaderWord *words;  // the words that act; any other line is queued
    int wordCount;
    const WordDelimiters *delimiters;  // what ends the first word
    size_t maxLineBytes;               // a longer line is cut into pieces of this size, or dropped whole
    int cutLongLines;                  // 1: pieces, each a line of its own; 0: dropped, and tooLong is told
    int controlBytesAsBlanks;  // 1: a control byte (a NUL, a carriage return) separates words like a blank
    int stopAtEnd;             // 1: the end of input stops the search running then
    void (*answer)(const std::string &word);  // for ReaderAnswer words, called while a search runs
    void (*tooLong)();                        // a line was dropped for its length
};

// Starts the reader thread; the protocol record must outlive it.
void StartReader(const ReaderProtocol *protocol);
// The next line in arrival order, blocking until there is one; 0 once input has
// ended and every line was taken. searchNumber is the number of the search the
// line starts (ReaderStartsSearch), else 0.
int NextLine(std::string *line, uint64_t *searchNumber);
// For a search that polls its input: the oldest queued line (1), or 0 when none waits.
int PeekLine(std::string *line);
void DropLine();   // removes the oldest queued line
int InputEnded();  // standard input has ended (lines may still be queued)
// Blocks until a line is queued or input ends.
void WaitForLine();

// A search the main thread starts on its own gets a number, like a search a
// line starts, so that a stop word read while it runs reaches it.
uint64_t SearchBegins();
void SearchEnds(uint64_t searchNumber);  // its answer is sent
int StopRequested(uint64_t searchNumber);
int PonderHitFor(uint64_t searchNumber);
// Blocks until a held search may answer: a stop (or the end of input), or,
// when it ponders, the ponder hit.
void WaitForRelease(uint64_t searchNumber, int pondering);
