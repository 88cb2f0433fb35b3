// Words and numbers of a UCI command line. Input is untrusted: a word may hold
// any byte, a number any count of digits.

#include "app/uci/uci.h"
#include "util/text.h"

namespace {

// About 30 years in milliseconds and more nodes than any search visits: a
// bigger number means the same to the engine, and cannot overflow later sums.
constexpr int64_t NUMBER_CEILING = INT64_C(1000000000000000);

}  // namespace

char *NextWord(char **cursor) { return CutWord(cursor, SPACE_AND_TAB); }

const char *Printable(const char *word, char *buffer, size_t size) {
    if (size == 0) return "";
    size_t n = 0;
    for (; word != nullptr && word[n] != '\0' && n + 1 < size; n++) {
        unsigned char c = static_cast<unsigned char>(word[n]);
        buffer[n] = c >= 0x20 && c < 0x7f ? char(c) : '?';
    }
    buffer[n] = '\0';
    return buffer;
}

int ReadNumber(const char *word, int64_t *value) {
    // The whole word must be the number: "10s" or "1e6" is no number.
    int64_t n = 0;
    const char *end = nullptr;
    if (!ReadInteger(word, NO_BLANKS, NUMBER_CEILING, &n, &end) || *end != '\0') return 0;
    *value = n;
    return 1;
}
