// Words and numbers of a UCI command line. Input is untrusted: a word may hold
// any byte, a number any count of digits.
#include <cstring>

#include "app/uci/uci.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// About 30 years in milliseconds and more nodes than any search visits: a
// bigger number means the same to the engine, and cannot overflow later sums.
constexpr int64_t NUMBER_CEILING = INT64_C(1000000000000000);

}  // namespace

char *NextWord(char **cursor) {
    char *p = *cursor;
    while (IsBlank(*p)) p++;
    if (*p == '\0') {
        *cursor = p;
        return nullptr;
    }
    char *word = p;
    while (*p != '\0' && !IsBlank(*p)) p++;
    if (*p != '\0') *p++ = '\0';
    *cursor = p;
    return word;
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
    if (word == nullptr) return 0;
    const char *p = word;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = (*p++ == '-');
    if (*p == '\0') return 0;
    int64_t n = 0;
    for (; *p != '\0'; p++) {
        if (*p < '0' || *p > '9') return 0;
        if (n < NUMBER_CEILING) n = n * 10 + (*p - '0');
    }
    if (n > NUMBER_CEILING) n = NUMBER_CEILING;
    *value = negative ? -n : n;
    return 1;
}
