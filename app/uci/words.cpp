// Words and numbers of a UCI command line. Input is untrusted: a word may hold
// any byte, a number any count of digits.
#include <strings.h>

#include <cstring>

#include "app/uci/uci.h"
#include "util/text.h"

namespace {

// About 30 years in milliseconds and more nodes than any search visits: a
// bigger number means the same to the engine, and cannot overflow later sums.
constexpr int64_t NUMBER_CEILING = INT64_C(1000000000000000);

}  // namespace

char *NextWord(char **cursor) { return CutWord(cursor, SPACE_AND_TAB); }

int JoinWords(char **cursor, const char *stopWord, char *out, size_t size) {
    size_t used = 0;
    out[0] = '\0';
    for (;;) {
        char *word = NextWord(cursor);
        if (word == nullptr) return 1;
        if (stopWord != nullptr && strcasecmp(word, stopWord) == 0) return 1;
        size_t length = strlen(word);
        if (used + (used ? 1 : 0) + length + 1 > size) return 0;
        if (used) out[used++] = ' ';
        memcpy(out + used, word, length + 1);
        used += length;
    }
}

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
