// The command loop of the UCI front end: the main thread takes the queued
// lines in order and runs them; a search runs here too, so nothing else
// touches the position while it searches. Unknown commands are ignored, as
// UCI asks.
#include <cstring>
#include <string>

#include "app/learnfile.h"
#include "app/uci/uci.h"
#include "board/board.h"
#include "search/search.h"

namespace {

constexpr const char *ENGINE_NAME = "tarnvik";
constexpr const char *ENGINE_AUTHOR = "the tarnvik developers";

void Identify() {
    UciSend("id name %s", ENGINE_NAME);
    UciSend("id author %s", ENGINE_AUTHOR);
    SendOptions();
    if (SecondInstance != 0)
        UciSend("info string another tarnvik was running at start: this one will not write the learn file");
    UciSend("uciok");
}

void AnswerNow(const std::string &) { UciSend("readyok"); }

constexpr size_t MAX_LINE_BYTES = 256 * 1024;

void RefuseLongLine() { UciSend("info string a line longer than %zu bytes was ignored", MAX_LINE_BYTES); }

// Only these words act while a search runs. A command that sets up what comes
// next means the GUI has moved on, so it releases a search that would wait for
// a "stop"; an unknown line or "debug" is ignored, as UCI asks.
const ReaderWord UCI_WORDS[] = {
    {"isready", ReaderAnswer},    {"stop", ReaderStop},        {"ponderhit", ReaderPonderHit},
    {"go", ReaderStartsSearch},   {"position", ReaderRelease}, {"ucinewgame", ReaderRelease},
    {"setoption", ReaderRelease}, {"uci", ReaderRelease},      {"quit", ReaderRelease},
    {"register", ReaderRelease},
};

// A longer line is dropped whole: no GUI sends one (a game of the longest
// length the record holds takes a few kilobytes).
const ReaderProtocol UCI_READER = {
    .words = UCI_WORDS,
    .wordCount = int(sizeof UCI_WORDS / sizeof UCI_WORDS[0]),
    .delimiters = &SPACE_AND_TAB,
    .maxLineBytes = MAX_LINE_BYTES,
    .cutLongLines = 0,
    .controlBytesAsBlanks = 1,
    .stopAtEnd = 1,
    .answer = AnswerNow,
    .tooLong = RefuseLongLine,
};

}  // namespace

void StartUciReader() { StartReader(&UCI_READER); }

void UciLoop() {
    std::string line;
    uint64_t goNumber = 0;
    while (NextLine(&line, &goNumber)) {
        char *cursor = line.data();
        const char *command = NextWord(&cursor);
        if (command == nullptr) continue;
        if (strcmp(command, "quit") == 0) return;
        if (strcmp(command, "uci") == 0) {
            Identify();
        } else if (strcmp(command, "isready") == 0) {
            UciSend("readyok");
        } else if (strcmp(command, "ucinewgame") == 0) {
            // The games of a match are independent: nothing of the last one
            // steers the next, which searches as a freshly started engine would.
            SetStartPosition(Settings.chess960);
            ClearSearchMemory();
        } else if (strcmp(command, "position") == 0) {
            SetPosition(cursor);
        } else if (strcmp(command, "setoption") == 0) {
            SetOption(cursor);
        } else if (strcmp(command, "go") == 0) {
            // A search ends itself before its bestmove; perft ends once its lines are out.
            if (GoPerft(cursor))
                SearchEnds(goNumber);
            else
                Go(cursor, goNumber);
        }
    }
}
