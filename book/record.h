// One learn-file record: its byte layout, the check that decides whether the
// bytes at an offset are a good record (and why not), and the codec between a
// record and a BookEntry. The engine's learn-file load and save and the
// learn-file tool all go through these functions, so they cannot disagree
// about the layout.
#pragma once

#include <cstddef>
#include <cstdint>

#include "book/book.h"

// Why the bytes at an offset are not a good record.
enum RecordFault : int {
    RECORD_GOOD = 0,
    RECORD_TRUNCATED,      // the file ends inside the record (its fixed part or its text)
    RECORD_BAD_SIZE,       // the size field is smaller than a record with one text character
    RECORD_NO_TERMINATOR,  // the text has no terminating zero inside the record
    RECORD_BAD_CHECK,      // the check byte differs from the sum of the text
};
const char *RecordFaultText(int fault);  // "size field", "truncation", ...

// Checks the record at `p` with `left` bytes of file from `p` on; RECORD_GOOD
// with its size in *size, or the fault.
int RecordCheck(const uint8_t *p, size_t left, int *size);

// The size field of a record whose fixed part is in the buffer.
int RecordSizeField(const uint8_t *p);

// A walk over the records of a learn-file buffer, first to last. Each record is
// checked before it is handed out, so a walk ends at the end of the buffer or
// at its first bad record, whichever comes first.
struct RecordWalk {
    const uint8_t *buffer;
    size_t length;
    size_t offset;  // of the next record; of the bad one once the walk stopped at it
    long count;     // good records handed out so far
    int fault;      // RECORD_GOOD, or why the walk stopped before the end
};
void RecordWalkBegin(RecordWalk *walk, const uint8_t *buffer, size_t length);
// The next good record and its size; 0 once the walk has ended.
int RecordWalkNext(RecordWalk *walk, const uint8_t **record, int *size);

// Where the first bad record of a buffer is: its number (from 0), its byte
// offset and the fault. `count` is the number of good records before it.
struct RecordScanResult {
    long count;
    size_t offset;
    int fault;
};
// Checks every record of the buffer in turn, as the engine's loader does; 1
// when every one is good (an empty buffer included).
int RecordScan(const uint8_t *buffer, size_t length, RecordScanResult *result);

// Fills `entry` (room for `size` bytes) from a record that RecordCheck passed.
void RecordDecodeInto(const uint8_t *p, int size, BookEntry *entry);
// The same into a fresh entry of the book table's allocator; null without memory.
BookEntry *RecordDecode(const uint8_t *p, int size);
// Writes the entry's record into `record` (room for entry->size bytes) and
// stores the text's check byte in the entry; the record's size, or 0 for an
// entry too short to be a record.
int RecordEncode(BookEntry *entry, uint8_t *record);
