// The learn-file record codec. Records are encoded byte by byte, little-endian,
// so the file does not depend on how the host lays out a BookEntry.

#include "book/record.h"

#include <cstring>

namespace {

// Field offsets of one record.
constexpr int REC_KEY = 0, REC_SCORE = 16, REC_ORIGIN = 20, REC_SIZE = 22, REC_SIDE = 24, REC_DEPTH = 25,
              REC_BOOK = 26, REC_CHECK = 27, REC_TEXT = 28;
constexpr int REC_FIXED = 32;  // every byte but the text and its zero
static_assert(REC_TEXT == BOOK_ENTRY_HEADER);

// Stores the low `bytes` bytes of value, least significant first; 0x1234 over two bytes gives 0x34
// then 0x12.
inline void PutLittle(uint8_t *p, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; i++) p[i] = uint8_t(value >> (8 * i));
}

// Reads back what PutLittle wrote: byte i supplies bits 8*i and up.
inline uint64_t GetLittle(const uint8_t *p, int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; i++) value |= uint64_t(p[i]) << (8 * i);
    return value;
}

}  // namespace

const char *RecordFaultText(int fault) {
    switch (fault) {
    case RECORD_GOOD: return "good";
    case RECORD_TRUNCATED: return "truncation";
    case RECORD_BAD_SIZE: return "size field";
    case RECORD_NO_TERMINATOR: return "missing terminator";
    case RECORD_BAD_CHECK: return "check byte";
    }
    return "unknown";
}

// The order matters: the size field lies inside the 32 fixed bytes, so their presence is checked
// before it is read. A negative size field, such as stored bits 0x8000 read as -32768, fails the
// minimum test, so the later cast to size_t never sees a negative value.
int RecordCheck(const uint8_t *p, size_t left, int *size) {
    *size = 0;
    if (left < size_t(REC_FIXED)) return RECORD_TRUNCATED;
    int length = RecordSizeField(p);
    if (length < BOOK_RECORD_MIN) return RECORD_BAD_SIZE;
    if (size_t(length) > left) return RECORD_TRUNCATED;
    uint8_t sum = 0;
    // The sum runs from the text's first byte to its first zero. Bytes after that zero, up to the
    // record's end, are not checked.
    for (int i = REC_TEXT; i < length; i++) {
        if (p[i] == 0) {
            if (sum != p[REC_CHECK]) return RECORD_BAD_CHECK;
            *size = length;
            return RECORD_GOOD;
        }
        sum = uint8_t(sum + p[i]);
    }
    return RECORD_NO_TERMINATOR;
}

int RecordSizeField(const uint8_t *p) { return int16_t(GetLittle(p + REC_SIZE, 2)); }

void RecordWalkBegin(RecordWalk *walk, const uint8_t *buffer, size_t length) {
    *walk = RecordWalk{buffer, length, 0, 0, RECORD_GOOD};
}

int RecordWalkNext(RecordWalk *walk, const uint8_t **record, int *size) {
    // Once a fault is set the walk stays stopped and its offset keeps pointing at the bad record.
    if (walk->fault != RECORD_GOOD || walk->offset >= walk->length) return 0;
    const uint8_t *at = walk->buffer + walk->offset;
    walk->fault = RecordCheck(at, walk->length - walk->offset, size);
    if (walk->fault != RECORD_GOOD) return 0;
    *record = at;
    walk->offset += size_t(*size);
    walk->count++;
    return 1;
}

int RecordScan(const uint8_t *buffer, size_t length, RecordScanResult *result) {
    RecordWalk walk;
    RecordWalkBegin(&walk, buffer, length);
    const uint8_t *record;
    int size;
    // RecordWalkNext does all the checking; the loop only drives it to its end.
    while (RecordWalkNext(&walk, &record, &size)) {
    }
    *result = RecordScanResult{walk.count, walk.offset, walk.fault};
    return walk.fault == RECORD_GOOD;
}

void RecordDecodeInto(const uint8_t *p, int size, BookEntry *entry) {
    entry->key = GetLittle(p + REC_KEY, 8);
    entry->next = nullptr;  // the stored link means nothing
    // Going through uint32_t restores the sign, so stored bytes FF FF FF FF decode to -1.
    entry->score = int32_t(uint32_t(GetLittle(p + REC_SCORE, 4)));
    entry->origin = uint16_t(GetLittle(p + REC_ORIGIN, 2));
    // The size comes from the caller. After RecordCheck it equals the record's size field.
    entry->size = int16_t(size);
    entry->side = int8_t(p[REC_SIDE]);
    entry->depth = int8_t(p[REC_DEPTH]);
    entry->book = int8_t(p[REC_BOOK]);
    entry->check = p[REC_CHECK];
    // Copies the text, its zero and the tail, which is size - 28 bytes, so the entry must hold
    // size bytes in all.
    memcpy(entry->text, p + REC_TEXT, size_t(size - REC_TEXT));
}

BookEntry *RecordDecode(const uint8_t *p, int size) {
    BookEntry *entry = BookAllocEntry(size);
    if (entry) RecordDecodeInto(p, size, entry);
    return entry;
}

// The bytes after the text's zero (the tail, and anything a loaded record
// carried there) are written as zeros.
int RecordEncode(BookEntry *entry, uint8_t *record) {
    int size = entry->size;
    if (size < BOOK_RECORD_MIN) return 0;
    // The check byte is recomputed from the current text, so the written record always passes
    // RecordCheck's sum test.
    entry->check = BookTextCheck(entry);
    memset(record, 0, size_t(size));
    PutLittle(record + REC_KEY, entry->key, 8);
    PutLittle(record + REC_SCORE, uint32_t(entry->score), 4);
    PutLittle(record + REC_ORIGIN, entry->origin, 2);
    // Written as raw 16-bit bits; RecordSizeField reads them back as signed.
    PutLittle(record + REC_SIZE, uint16_t(entry->size), 2);
    record[REC_SIDE] = uint8_t(entry->side);
    record[REC_DEPTH] = uint8_t(entry->depth);
    record[REC_BOOK] = uint8_t(entry->book);
    record[REC_CHECK] = entry->check;
    // The bound of size - 29 keeps at least one byte for the terminating zero left by memset.
    size_t length = strnlen(entry->text, size_t(size - REC_TEXT - 1));
    memcpy(record + REC_TEXT, entry->text, length);
    return size;
}
