// The learn file: the whole book table written out record by record, and read
// back at start-up. The bytes of one record are book/record.cpp's.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "book/book.h"
#include "book/record.h"
#include "util/files.h"

// A bound far above any learn file a run of the engine makes, so that a file
// that cannot be one is refused before it takes all memory.
constexpr size_t LEARN_FILE_MAX_BYTES = size_t(1) << 30;

int LearnLoad(const char *path, FileStatus *status) {
    FileStatus read = FILE_OK;
    size_t length = 0;
    uint8_t *buffer = ReadWholeFile(path, LEARN_FILE_MAX_BYTES, &length, &read);
    if (status) *status = read;
    if (!buffer) return 0;
    int ok = 1;

    // Check every record before linking any, so a bad file is refused whole.
    RecordScanResult scan;
    ok = ok && RecordScan(buffer, length, &scan);
    RecordWalk walk;
    RecordWalkBegin(&walk, buffer, length);
    const uint8_t *record;
    int size;
    while (ok && RecordWalkNext(&walk, &record, &size)) {
        BookEntry *entry = RecordDecode(record, size);
        if (!entry) {
            ok = 0;
            break;
        }
        BookInsert(entry);
    }
    free(buffer);
    if (!ok) {
        BookClear();
        if (status) *status = FILE_BAD_CONTENT;
    }
    return ok;
}

uint8_t *LearnReadFile(const char *path, size_t *length, FileStatus *status) {
    return ReadWholeFile(path, LEARN_FILE_MAX_BYTES, length, status);
}

namespace {

uint8_t RecordBuffer[BOOK_RECORD_MAX];

}  // namespace

// The crash-safe writer puts the records in a fresh temporary file beside the
// learn file and renames it over the old one only when every byte reached the
// disk, so a failed or interrupted write leaves the previous learn file as it was.
int LearnSave(const char *path, FileStatus *status) {
    SafeWriter writer;
    int ok = SafeWriteBegin(&writer, path);
    for (int bucket = 0; ok && bucket < BOOK_BUCKETS; bucket++) {
        for (BookEntry *e = BookTable[bucket]; ok && e; e = e->next) {
            int size = RecordEncode(e, RecordBuffer);
            if (size > 0)
                SafeWriteBytes(&writer, RecordBuffer, size_t(size));
            else
                writer.status = FILE_WRITE_FAILED;
            ok = writer.status == FILE_OK;
        }
    }
    ok = SafeWriteCommit(&writer);
    if (status) *status = writer.status;
    return ok;
}
