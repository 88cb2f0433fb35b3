// Cutting lines into words and reading whole numbers, for every text the
// program reads: commands of both protocols, the configuration, FEN and book
// lines. Each format differs only in which bytes end a word, so that rule is
// data (a WordDelimiters set made once per format) and the cursor work is here.
// The text's zero always ends a word; nothing is read past it. Texts are
// joined into fixed buffers here too, cut to fit.
#pragma once

#include <cstddef>
#include <cstdint>

struct WordDelimiters {
    bool ends[256];  // indexed by the byte as unsigned char
};

// The set of the given characters.
constexpr WordDelimiters MakeDelimiters(const char *characters) {
    WordDelimiters set{};
    for (const char *c = characters; *c != '\0'; c++) set.ends[static_cast<unsigned char>(*c)] = true;
    return set;
}

// The next word at or after *cursor, read in place: 1 with *word and *length
// set and the cursor just past the word; 0 when only delimiters are left.
int FindWord(const char **cursor, const WordDelimiters &delimiters, const char **word, size_t *length);

// The next word, cut in place with a zero; the cursor moves past that zero, or
// stays on the text's end when the word ended the text. Null when no word is left.
char *CutWord(char **cursor, const WordDelimiters &delimiters);

// Copies first and then second into out, cut to fit size bytes with its NUL.
void JoinText(char *out, size_t size, const char *first, const char *second = "");

// The start of a number: skips leading bytes of `blanks` and one sign.
const char *SkipBlanksAndSign(const char *text, const WordDelimiters &blanks, bool *negative);

// Decimal digits at text into *value, which stops growing once it reaches
// ceiling and is then held at ceiling, so no input can overflow. Returns the
// first byte after the digits; *anyDigit says whether there was one.
const char *ReadDigits(const char *text, int64_t ceiling, int64_t *value, bool *anyDigit);

// A leading whole number: blanks, a sign, digits (saturated at ceiling). 1 with
// *value set when there is a digit; 0, leaving *value alone, when there is none.
// *end, when given, is set to the first byte after what was read.
int ReadInteger(const char *text, const WordDelimiters &blanks, int64_t ceiling, int64_t *value,
                const char **end = nullptr);

// Blank sets shared by several formats.
constexpr WordDelimiters NO_BLANKS = MakeDelimiters("");
constexpr WordDelimiters SPACE_AND_TAB = MakeDelimiters(" \t");
constexpr WordDelimiters WHITE_SPACE = MakeDelimiters(" \t\n\r\v\f");
