// The word and number readers behind every text format of the program, and
// joining texts into a fixed buffer.

#include "util/text.h"

#include <initializer_list>

namespace {

// A byte ends a word when it is the text's zero or is marked in the set; the cast keeps bytes
// above 127 from indexing below the table.
bool Ends(const WordDelimiters &delimiters, char c) {
    return c == '\0' || delimiters.ends[static_cast<unsigned char>(c)];
}

}  // namespace

int FindWord(const char **cursor, const WordDelimiters &delimiters, const char **word, size_t *length) {
    const char *p = *cursor;
    while (*p != '\0' && Ends(delimiters, *p)) p++;
    // Only delimiters were left: the cursor stays on the zero, so every later call also finds
    // nothing.
    if (*p == '\0') {
        *cursor = p;
        return 0;
    }
    const char *begin = p;
    while (!Ends(delimiters, *p)) p++;
    *word = begin;
    *length = size_t(p - begin);
    *cursor = p;
    return 1;
}

char *CutWord(char **cursor, const WordDelimiters &delimiters) {
    const char *p = *cursor;
    const char *begin = nullptr;
    size_t length = 0;
    int found = FindWord(&p, delimiters, &begin, &length);
    // FindWord moves a const cursor; its offset from *cursor finds the same byte in the writable
    // buffer.
    char *at = *cursor + (p - *cursor);  // the same byte as p, writable
    if (!found) {
        *cursor = at;
        return nullptr;
    }
    char *word = at - length;
    // When the word ended the text, no zero is written and the cursor stays on the end, so the
    // next call returns null.
    if (*at != '\0') *at++ = '\0';
    *cursor = at;
    return word;
}

void JoinText(char *out, size_t size, const char *first, const char *second) {
    if (size == 0) return;
    size_t at = 0;
    for (const char *text : {first, second}) {
        // The at + 1 < size test keeps a byte for the NUL: size 4 with "ab" and "cd" gives "abc";
        // a null text adds nothing.
        for (; text != nullptr && *text != '\0' && at + 1 < size; text++) out[at++] = *text;
    }
    out[at] = '\0';
}

const char *SkipBlanksAndSign(const char *text, const WordDelimiters &blanks, bool *negative) {
    while (*text != '\0' && blanks.ends[static_cast<unsigned char>(*text)]) text++;
    *negative = false;
    // Only one sign is taken, so "+-5" reads no digit.
    if (*text == '+' || *text == '-') *negative = (*text++ == '-');
    return text;
}

const char *ReadDigits(const char *text, int64_t ceiling, int64_t *value, bool *anyDigit) {
    int64_t n = 0;
    *anyDigit = false;
    for (; *text >= '0' && *text <= '9'; text++) {
        *anyDigit = true;
        // The second test keeps a ceiling near the type's limit from overflowing.
        if (n < ceiling && n <= (INT64_MAX - 9) / 10) n = n * 10 + (*text - '0');
    }
    *value = n > ceiling ? ceiling : n;
    return text;
}

int ReadInteger(const char *text, const WordDelimiters &blanks, int64_t ceiling, int64_t *value,
                const char **end) {
    if (text == nullptr) return 0;
    bool negative = false;
    bool anyDigit = false;
    int64_t n = 0;
    const char *after = ReadDigits(SkipBlanksAndSign(text, blanks, &negative), ceiling, &n, &anyDigit);
    // The end is set even when no digit follows, just after the blanks and any sign.
    if (end != nullptr) *end = after;
    if (!anyDigit) return 0;
    *value = negative ? -n : n;
    return 1;
}
