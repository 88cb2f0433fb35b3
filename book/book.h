// The book position table (opening book and learnt search results), the book
// text reader and the learn file. Filled at start-up, read and written by the
// move decision and the search, saved at the end of the run.
// Each group below names the file that defines it; the learn file's record
// layout is in book/record.h.
#pragma once

#include <cstdint>
#include <cstdio>

#include "board/position.h"
#include "util/files.h"
#include "util/text.h"

// One known position. The bytes of an entry are exactly the record of the learn
// file (offsets below), followed in memory by the rest of the position text.
struct BookEntry {
    uint64_t key;
    BookEntry *next;
    int32_t score;
    uint16_t origin;
    int16_t size;  // 32 + length of the text
    int8_t side;
    int8_t depth;
    int8_t book;
    uint8_t check;
    char text[4];  // the position text runs on past this array inside the allocation
};
static_assert(sizeof(BookEntry) == 32);
static_assert(offsetof(BookEntry, score) == 16 && offsetof(BookEntry, size) == 22);
static_assert(offsetof(BookEntry, check) == 27 && offsetof(BookEntry, text) == 28);

// The table and its lookups: book/table.cpp.
constexpr int BOOK_BUCKETS = 65536;
extern BookEntry *BookTable[BOOK_BUCKETS];
// A bit per bucket, set once an entry has gone into it and cleared only with the
// table: the search asks it at nearly every node, and 8 KB stay in the cache
// where the 512 KB of chain heads would not.
extern uint64_t BookBucketUsed[BOOK_BUCKETS / 64];
inline bool BookBucketMayHold(uint64_t key) {
    const uint32_t bucket = uint32_t(key & (BOOK_BUCKETS - 1));
    return (BookBucketUsed[bucket / 64] >> (bucket % 64)) & 1;
}

void BookClear();
BookEntry *BookFind();
// 1 when two entries are the same position by BookFind's rule (key, side and
// text), for tables filled from files rather than from the board.
int BookSamePosition(const BookEntry *a, const BookEntry *b);
void BookInsert(BookEntry *entry);
BookEntry *BookNewEntry();
int BookProbe(int first, int last, BookEntry **entries, Move *moves, int *count);
void BookRecordResult(int score, int depth);

// Reading the book text (book/booktext.cpp) and reading and writing the learn
// file (book/learn.cpp). Each gives the reason for a 0 in *status when status is not null.
// 0 only when the file cannot be opened; a file that is not a regular file
// reads as an empty book (1, with FILE_NOT_REGULAR). A line with a move that
// cannot be played is reported on messages and read up to that move.
int BookLoad(const char *path, FileStatus *status = nullptr, FILE *messages = stdout);
// 1 when the whole file was read; FILE_BAD_CONTENT for a bad record,
// FILE_NO_MEMORY when a sound file does not fit in memory.
int LearnLoad(const char *path, FileStatus *status = nullptr);
// Takes in the records of another learn file that the table lacks; of a
// position in both, the deeper search (the table's on a tie), and the book
// flag of either. *added counts the positions that were new. 1 when the whole
// file was taken; a damaged file is refused before any record is taken.
int LearnMerge(const char *path, long *added, FileStatus *status = nullptr);
// 1 when every record reached the file; else the old file stays.
int LearnSave(const char *path, FileStatus *status = nullptr);
// The table as a new file beside the name `path`, under the first free name of
// "NAME.SUFFIX", "NAME.SUFFIX.1", ...; never replaces anything, whatever stands
// at `path` itself. `kept` receives the name used.
int LearnSaveBeside(const char *path, const char *suffix, char *kept, size_t size,
                    FileStatus *status = nullptr);
// The learn file's bytes, read as LearnLoad reads them, in a buffer the caller
// frees; null when the file cannot be read whole.
uint8_t *LearnReadFile(const char *path, size_t *length, FileStatus *status = nullptr);

// Allocation and entry helpers shared by the book text reader and the learn
// file: book/table.cpp.
constexpr int BOOK_ENTRY_HEADER = 28;       // bytes before the position text
constexpr int BOOK_RECORD_MIN = 33;         // 32 fixed bytes and at least one text character
constexpr int BOOK_RECORD_MAX = INT16_MAX;  // the size field is signed 16-bit
constexpr uint16_t BOOK_ORIGIN_TEXT = 16;   // origin of entries made from the book text

// Zeroed block of at least `size` bytes for an entry of that record size; null
// when there is no memory. Entries live until the process ends.
BookEntry *BookAllocEntry(int size);
// Sum of the text bytes up to its zero, modulo 256: the learn file's check byte.
uint8_t BookTextCheck(const BookEntry *entry);
// Number of entries in the table, walking every chain.
int BookCount();

// The book text tokenizer (book/booktext.cpp): the separators and the cursor
// into the current line. Reset for every line.
struct BookTokenizer {
    WordDelimiters separators;
    char *line;
    char *cursor;
};
constexpr int BOOK_LINE_BYTES = 65534;  // one read takes at most 65533 characters
extern const char BOOK_SEPARATORS[];    // " !?#,;\r\n"

void BookTokenizerInit(BookTokenizer *tokenizer, char *line, const char *separators);
void BookTokenizerReset(BookTokenizer *tokenizer);
// Next token of the line, zero-terminated in place; null when the line is done.
char *NextBookToken(BookTokenizer *tokenizer);
// Reads lines into `line` (BOOK_LINE_BYTES) until one is neither a comment nor
// blank; 1 with that line, 0 at the end of the file.
int ReadBookLine(char *line, FILE *file);
