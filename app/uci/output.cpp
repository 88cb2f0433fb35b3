// Output of the UCI front end: each line is formatted whole and written with
// one call under a lock, so that a "readyok" of the reader thread never lands
// inside an "info" line of the search.
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "app/uci/uci.h"

namespace {

constexpr int OUTPUT_LINE_BYTES = 4096;  // far above the longest line (an info line with its pv)

// Never destroyed: the reader thread may still print while the process ends.
std::mutex *const OutputLock = new std::mutex;

}  // namespace

void UciSend(const char *format, ...) {
    char line[OUTPUT_LINE_BYTES];
    va_list arguments;
    va_start(arguments, format);
    int n = std::vsnprintf(line, sizeof line - 1, format, arguments);
    va_end(arguments);
    if (n < 0) return;
    if (n > OUTPUT_LINE_BYTES - 2) n = OUTPUT_LINE_BYTES - 2;
    line[n++] = '\n';
    std::lock_guard<std::mutex> hold(*OutputLock);
    std::fwrite(line, 1, size_t(n), stdout);
    std::fflush(stdout);
}
