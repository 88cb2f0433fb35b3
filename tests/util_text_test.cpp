// The word and number readers: each format's delimiters, in-place cutting, and
// numbers that saturate instead of overflowing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/text.h"

namespace {

// CutWord writes into the text it cuts, so the words are cut from a NUL-terminated copy and read
// off one by one until it returns null.
std::vector<std::string> CutAll(std::string text, const WordDelimiters &delimiters) {
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    std::vector<std::string> words;
    char *cursor = buffer.data();
    while (char *word = CutWord(&cursor, delimiters)) words.push_back(word);
    // A finished line stays finished.
    EXPECT_EQ(CutWord(&cursor, delimiters), nullptr);
    // After the last word the cursor rests on the terminating NUL, so a further call finds
    // nothing.
    EXPECT_EQ(*cursor, '\0');
    return words;
}

// A run of delimiters yields no empty words, so "===" gives none. A tab is a delimiter only when
// listed: with " " alone, "e2e4\te7e5" stays one word.
TEST(TextWords, EachFormatSplitsAtItsOwnDelimitersOnly) {
    struct Case {
        const char *text;
        const char *delimiters;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"  e2e4\te7e5  ", " ", {"e2e4\te7e5"}},
        {"  e2e4\te7e5  ", " \t", {"e2e4", "e7e5"}},
        {"hash size=\"40\" tail", "=\"", {"hash size", "40", " tail"}},
        {"===", "=", {}},
        {"", " ", {}},
        {"e4!? e5, Nf3#", " !?#,", {"e4", "e5", "Nf3"}},
    };
    for (const Case &c : cases) EXPECT_EQ(CutAll(c.text, MakeDelimiters(c.delimiters)), c.words) << c.text;
}

TEST(TextWords, FindWordReadsInPlaceAndLeavesTheTextAlone) {
    // FindWord gives a pointer and a length into the text itself, so the text can be const. The
    // two blanks before "KQkq" are skipped as one gap.
    const char text[] = " rnbqkbnr/8 w  KQkq";
    const char *cursor = text;
    const char *word = nullptr;
    size_t length = 0;
    const WordDelimiters blanks = MakeDelimiters(" ");
    ASSERT_EQ(FindWord(&cursor, blanks, &word, &length), 1);
    EXPECT_EQ(std::string(word, length), "rnbqkbnr/8");
    ASSERT_EQ(FindWord(&cursor, blanks, &word, &length), 1);
    EXPECT_EQ(std::string(word, length), "w");
    ASSERT_EQ(FindWord(&cursor, blanks, &word, &length), 1);
    EXPECT_EQ(std::string(word, length), "KQkq");
    EXPECT_EQ(FindWord(&cursor, blanks, &word, &length), 0);
    EXPECT_STREQ(text, " rnbqkbnr/8 w  KQkq");
}

TEST(TextNumbers, LeadingIntegersSaturateAndSayWhereTheyEnd) {
    struct Case {
        const char *text;
        int found;
        int64_t value;
        size_t end;  // offset of the first byte after what was read
    };
    // With a ceiling of 1000000, twenty-six nines saturate to the ceiling, yet end still lies past
    // every digit. In " \t-17x", end is 5: two blanks, the sign and two digits. A lone "-" finds
    // nothing, but end lies past the sign.
    const Case cases[] = {
        {"42", 1, 42, 2}, {" \t-17x", 1, -17, 5},
        {"+8", 1, 8, 2},  {"99999999999999999999999999", 1, 1000000, 26},
        {"-", 0, 0, 1},   {"x1", 0, 0, 0},
        {"", 0, 0, 0},
    };
    for (const Case &c : cases) {
        int64_t value = 0;
        const char *end = nullptr;
        EXPECT_EQ(ReadInteger(c.text, SPACE_AND_TAB, 1000000, &value, &end), c.found) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(size_t(end - c.text), c.end) << c.text;
    }
    // A ceiling near the type's limit still cannot overflow.
    int64_t value = 0;
    // The ceiling here is INT64_MAX, and the digits must still not wrap the value below zero.
    EXPECT_EQ(ReadInteger("999999999999999999999999", NO_BLANKS, INT64_MAX, &value), 1);
    EXPECT_GT(value, 0);
    // Null text is refused and reads as no number.
    EXPECT_EQ(ReadInteger(nullptr, NO_BLANKS, 10, &value), 0);
}

}  // namespace
