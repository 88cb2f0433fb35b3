// check: does the engine load this file, and if not, where and why not.
// repair: keeps every good record of a damaged file.

#include <cstdio>
#include <cstdlib>

#include "tools/learn/learntool.h"

namespace {

// A record as the engine writes it: the text's zero is followed by exactly the
// three filler bytes. Only such records are taken as the place to pick up
// again after damage; the looser check alone would take a record boundary in
// the middle of text bytes one time in a few hundred.
int IsWrittenRecordAt(const uint8_t *buffer, size_t length, size_t at) {
    size_t left = length - at;
    if (left < size_t(BOOK_RECORD_MIN)) return 0;
    int size = RecordSizeField(buffer + at);
    // Cheap first: the zero must sit just before the filler.
    if (size < BOOK_RECORD_MIN || size_t(size) > left || buffer[at + size_t(size) - 4] != 0) return 0;
    int checked = 0;
    if (RecordCheck(buffer + at, left, &checked) != RECORD_GOOD) return 0;
    for (size_t i = at + BOOK_ENTRY_HEADER; i < at + size_t(size) - 4; i++)
        if (buffer[i] == 0) return 0;
    return 1;
}

// Where good records begin again after damage at `from`: the first offset that
// holds a record as the engine writes it and is followed by the end of the file
// or by another good record. `length` when there is none.
size_t Resynchronise(const uint8_t *buffer, size_t length, size_t from) {
    for (size_t at = from; at < length; at++) {
        if (!IsWrittenRecordAt(buffer, length, at)) continue;
        size_t after = at + size_t(RecordSizeField(buffer + at));
        int size = 0;
        if (after == length || RecordCheck(buffer + after, length - after, &size) == RECORD_GOOD) return at;
    }
    return length;
}

// The size the engine writes for the good record at `at` of `size` bytes: the
// fixed part, the text and its zero and filler. When a longer size field also
// passes the check (one flipped bit can make 87 into 8279) and a good record or
// the end of the file follows the written size, the written size is taken, so
// the damage costs the one record instead of the records the size swallowed.
int WrittenSize(const uint8_t *buffer, size_t length, size_t at, int size) {
    size_t zero = at + BOOK_ENTRY_HEADER;
    while (buffer[zero] != 0) zero++;  // the check found the zero inside the record
    size_t written = zero + 4 - at;
    if (written >= size_t(size)) return size;
    size_t after = at + written;
    int next = 0;
    if (after == length || RecordCheck(buffer + after, length - after, &next) == RECORD_GOOD)
        return int(written);
    return size;
}

}  // namespace

int CommandCheck(int argc, char **argv) {
    if (argc != 1) return Fail("check takes one FILE (try --help)");
    size_t length = 0;
    uint8_t *buffer = ReadLearnBytes(argv[0], &length);
    if (!buffer) return 1;
    RecordScanResult scan;
    int good = RecordScan(buffer, length, &scan);
    std::free(buffer);
    if (!good) {
        ReportFault(argv[0], scan);
        return 1;
    }
    std::printf("%s: good, %ld records, %zu bytes\n", argv[0], scan.count, length);
    return 0;
}

int CommandRepair(int argc, char **argv) {
    if (argc != 2) return Fail("repair takes IN and OUT (try --help)");
    if (!HoldOutput(argv[1])) return 1;
    size_t length = 0;
    uint8_t *buffer = ReadLearnBytes(argv[0], &length);
    if (!buffer) return 1;

    long kept = 0, damaged = 0;
    size_t skipped = 0;
    int ok = 1;
    for (size_t at = 0; ok && at < length;) {
        int size = 0;
        int fault = RecordCheck(buffer + at, length - at, &size);
        if (fault == RECORD_GOOD) {
            size = WrittenSize(buffer, length, at, size);
            BookEntry *entry = RecordDecode(buffer + at, size);
            if (!entry) {
                ok = !Fail("out of memory");
                break;
            }
            BookInsert(entry);
            at += size_t(size);
            kept++;
            continue;
        }
        size_t next = Resynchronise(buffer, length, at + 1);
        std::printf("damaged at byte offset %zu (%s): %zu bytes dropped\n", at, RecordFaultText(fault),
                    next - at);
        damaged++;
        skipped += next - at;
        at = next;
    }
    std::free(buffer);
    if (!ok || !WriteLearnFile(argv[1])) return 1;
    std::printf("kept %ld records, dropped %ld damaged places (%zu bytes)\n", kept, damaged, skipped);
    return 0;
}
