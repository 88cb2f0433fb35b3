// The reader thread and the queue of lines for the main thread. The reader
// answers "isready" at once while a search is due or running, and turns "stop"
// and "ponderhit" into numbers the search polls; it never waits for a search.
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>

#include "app/uci/uci.h"

namespace {

// A longer line is dropped whole: no GUI sends one (a game of the longest
// length the record holds takes a few kilobytes).
constexpr size_t MAX_LINE_BYTES = 256 * 1024;
// A GUI that floods the engine waits here instead of growing the queue.
constexpr size_t MAX_QUEUED_LINES = 1024;
constexpr size_t READ_BYTES = 4096;

struct Channel {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::pair<std::string, uint64_t>> lines;  // a line and its "go" number (0: none)
    bool ended = false;                                  // standard input is at its end
    uint64_t goIssued = 0;                               // the number of the latest "go" read
    uint64_t goFinished = 0;                             // the number of the latest "go" answered
    // Every "go" up to this number is to stop / has its ponderhit.
    std::atomic<uint64_t> stopThrough{0};
    std::atomic<uint64_t> ponderHitThrough{0};
};

// Never destroyed: the reader stays blocked in read() while the process ends.
Channel *const Input = new Channel;

std::string_view FirstWord(const std::string &line) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) return {};
    size_t end = line.find_first_of(" \t", start);
    return std::string_view(line).substr(start, end == std::string::npos ? std::string::npos : end - start);
}

void Deliver(std::string &line) {
    std::string_view word = FirstWord(line);
    if (word.empty()) return;
    std::unique_lock<std::mutex> hold(Input->lock);
    bool searching = Input->goIssued > Input->goFinished;
    if (word == "isready" && searching) {
        UciSend("readyok");
        return;
    }
    if (word == "stop" || word == "ponderhit") {
        (word == "stop" ? Input->stopThrough : Input->ponderHitThrough).store(Input->goIssued);
        Input->changed.notify_all();
        return;
    }
    // Any other command means the GUI has moved on: a search that would wait
    // for a "stop" (analysis, pondering) would otherwise hold it up forever.
    if (searching) Input->stopThrough.store(Input->goIssued);
    uint64_t go = word == "go" ? ++Input->goIssued : 0;
    Input->changed.notify_all();
    Input->changed.wait(hold, [] { return Input->lines.size() < MAX_QUEUED_LINES; });
    Input->lines.emplace_back(std::move(line), go);
    Input->changed.notify_all();
}

void ReadInput() {
    char chunk[READ_BYTES];
    std::string line;
    bool tooLong = false;
    for (;;) {
        ssize_t n = read(0, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; i++) {
            char c = chunk[i];
            if (c == '\n') {
                if (tooLong)
                    UciSend("info string a line longer than %zu bytes was ignored", MAX_LINE_BYTES);
                else
                    Deliver(line);
                line.clear();
                tooLong = false;
            } else if (!tooLong && line.size() >= MAX_LINE_BYTES) {
                tooLong = true;
                line.clear();
            } else if (!tooLong) {
                // Control bytes (a NUL, a carriage return) separate words like a blank.
                unsigned char u = static_cast<unsigned char>(c);
                line.push_back(u < 0x20 && c != '\t' ? ' ' : c);
            }
        }
    }
    if (!tooLong) Deliver(line);  // a last line without its line end
    std::lock_guard<std::mutex> hold(Input->lock);
    Input->ended = true;
    // Nobody is left to send "stop": a search waiting for one ends now.
    Input->stopThrough.store(Input->goIssued);
    Input->changed.notify_all();
}

}  // namespace

void StartReader() { std::thread(ReadInput).detach(); }

int NextLine(std::string *line, uint64_t *goNumber) {
    std::unique_lock<std::mutex> hold(Input->lock);
    Input->changed.wait(hold, [] { return !Input->lines.empty() || Input->ended; });
    if (Input->lines.empty()) return 0;
    *line = std::move(Input->lines.front().first);
    *goNumber = Input->lines.front().second;
    Input->lines.pop_front();
    Input->changed.notify_all();
    return 1;
}

int StopRequested(uint64_t goNumber) { return Input->stopThrough.load() >= goNumber; }

int PonderHitFor(uint64_t goNumber) { return Input->ponderHitThrough.load() >= goNumber; }

void WaitForRelease(uint64_t goNumber, int pondering) {
    std::unique_lock<std::mutex> hold(Input->lock);
    Input->changed.wait(hold,
                        [&] { return StopRequested(goNumber) || (pondering && PonderHitFor(goNumber)); });
}

void GoFinished(uint64_t goNumber) {
    std::lock_guard<std::mutex> hold(Input->lock);
    if (goNumber > Input->goFinished) Input->goFinished = goNumber;
}
