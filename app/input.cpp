// The reader thread and the queue of lines for the main thread. The reader
// never waits for a search: it acts on its protocol's words at once and queues
// the rest, waiting only when the queue is full.
#include "app/input.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace {

// A GUI that floods the engine waits here instead of growing the queue.
constexpr size_t MAX_QUEUED_LINES = 1024;
constexpr size_t READ_BYTES = 4096;

struct Channel {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::pair<std::string, uint64_t>> lines;  // a line and the search it starts (0: none)
    bool ended = false;                                  // standard input is at its end
    uint64_t searchesIssued = 0;                         // the number of the latest search
    uint64_t searchesFinished = 0;                       // the number of the latest search answered
    // Every search up to this number is to stop / has its ponder hit.
    std::atomic<uint64_t> stopThrough{0};
    std::atomic<uint64_t> ponderHitThrough{0};
};

// Never destroyed: the reader stays blocked in read() while the process ends.
Channel *const Input = new Channel;
const ReaderProtocol *Protocol = nullptr;

ReaderAction ActionOf(const std::string &word) {
    for (int i = 0; i < Protocol->wordCount; i++)
        if (word == Protocol->words[i].word) return Protocol->words[i].action;
    return ReaderQueue;
}

std::string FirstWord(const std::string &line) {
    const char *cursor = line.c_str();
    const char *word = nullptr;
    size_t length = 0;
    if (!FindWord(&cursor, *Protocol->delimiters, &word, &length)) return {};
    return std::string(word, length);
}

void Deliver(std::string &line) {
    std::string word = FirstWord(line);
    if (word.empty()) return;
    ReaderAction action = ActionOf(word);
    std::unique_lock<std::mutex> hold(Input->lock);
    bool searching = Input->searchesIssued > Input->searchesFinished;
    switch (action) {
    case ReaderAnswer:
        if (!searching) break;  // answered in its turn by the main thread
        Protocol->answer(word);
        return;
    case ReaderStop:
    case ReaderPonderHit:
        (action == ReaderStop ? Input->stopThrough : Input->ponderHitThrough).store(Input->searchesIssued);
        Input->changed.notify_all();
        return;
    case ReaderRelease:
    case ReaderStartsSearch:
        if (searching) Input->stopThrough.store(Input->searchesIssued);
        break;
    case ReaderQueue: break;
    }
    uint64_t search = action == ReaderStartsSearch ? ++Input->searchesIssued : 0;
    Input->changed.notify_all();
    Input->changed.wait(hold, [] { return Input->lines.size() < MAX_QUEUED_LINES; });
    Input->lines.emplace_back(std::move(line), search);
    Input->changed.notify_all();
}

void ReadInput() {
    char chunk[READ_BYTES];
    std::string line;
    bool tooLong = false;
    const size_t limit = Protocol->maxLineBytes;
    for (;;) {
        ssize_t n = read(0, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; i++) {
            char c = chunk[i];
            if (c == '\n') {
                if (tooLong)
                    Protocol->tooLong();
                else
                    Deliver(line);
                line.clear();
                tooLong = false;
                continue;
            }
            if (tooLong) continue;
            if (line.size() >= limit) {
                if (Protocol->cutLongLines) {
                    Deliver(line);  // the piece so far is a line of its own
                    line.clear();
                } else {
                    tooLong = true;
                    line.clear();
                    continue;
                }
            }
            unsigned char u = static_cast<unsigned char>(c);
            line.push_back(Protocol->controlBytesAsBlanks && u < 0x20 && c != '\t' ? ' ' : c);
        }
    }
    if (!tooLong) Deliver(line);  // a last line without its line end
    std::lock_guard<std::mutex> hold(Input->lock);
    Input->ended = true;
    // Nobody is left to send a stop: a search waiting for one ends now.
    if (Protocol->stopAtEnd) Input->stopThrough.store(Input->searchesIssued);
    Input->changed.notify_all();
}

}  // namespace

void StartReader(const ReaderProtocol *protocol) {
    Protocol = protocol;
    std::thread(ReadInput).detach();
}

int NextLine(std::string *line, uint64_t *searchNumber) {
    std::unique_lock<std::mutex> hold(Input->lock);
    Input->changed.wait(hold, [] { return !Input->lines.empty() || Input->ended; });
    if (Input->lines.empty()) return 0;
    *line = std::move(Input->lines.front().first);
    *searchNumber = Input->lines.front().second;
    Input->lines.pop_front();
    Input->changed.notify_all();
    return 1;
}

int PeekLine(std::string *line) {
    std::lock_guard<std::mutex> hold(Input->lock);
    if (Input->lines.empty()) return 0;
    *line = Input->lines.front().first;
    return 1;
}

void DropLine() {
    std::lock_guard<std::mutex> hold(Input->lock);
    if (!Input->lines.empty()) Input->lines.pop_front();
    Input->changed.notify_all();
}

int InputEnded() {
    std::lock_guard<std::mutex> hold(Input->lock);
    return Input->ended;
}

void WaitForLine() {
    std::unique_lock<std::mutex> hold(Input->lock);
    Input->changed.wait(hold, [] { return !Input->lines.empty() || Input->ended; });
}

uint64_t SearchBegins() {
    std::lock_guard<std::mutex> hold(Input->lock);
    return ++Input->searchesIssued;
}

void SearchEnds(uint64_t searchNumber) {
    std::lock_guard<std::mutex> hold(Input->lock);
    if (searchNumber > Input->searchesFinished) Input->searchesFinished = searchNumber;
}

int StopRequested(uint64_t searchNumber) { return Input->stopThrough.load() >= searchNumber; }

int PonderHitFor(uint64_t searchNumber) { return Input->ponderHitThrough.load() >= searchNumber; }

void WaitForRelease(uint64_t searchNumber, int pondering) {
    std::unique_lock<std::mutex> hold(Input->lock);
    Input->changed.wait(
        hold, [&] { return StopRequested(searchNumber) || (pondering && PonderHitFor(searchNumber)); });
}
