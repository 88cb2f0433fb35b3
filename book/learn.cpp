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

namespace {

// Reads a learn file whole and checks every record before any is used, so a
// bad file is refused whole. Null when it could not be read (*status says why);
// otherwise *result is FILE_OK or FILE_BAD_CONTENT.
uint8_t *ReadCheckedLearnFile(const char *path, size_t *length, FileStatus *status, FileStatus *result) {
    FileStatus read = FILE_OK;
    uint8_t *buffer = ReadWholeFile(path, LEARN_FILE_MAX_BYTES, length, &read);
    if (status) *status = read;
    if (!buffer) return nullptr;
    RecordScanResult scan;
    *result = RecordScan(buffer, *length, &scan) ? FILE_OK : FILE_BAD_CONTENT;
    return buffer;
}

}  // namespace

int LearnLoad(const char *path, FileStatus *status) {
    size_t length = 0;
    FileStatus result = FILE_OK;
    uint8_t *buffer = ReadCheckedLearnFile(path, &length, status, &result);
    if (!buffer) return 0;
    RecordWalk walk;
    RecordWalkBegin(&walk, buffer, length);
    const uint8_t *record;
    int size;
    while (result == FILE_OK && RecordWalkNext(&walk, &record, &size)) {
        BookEntry *entry = RecordDecode(record, size);
        // Every record passed the check, so only memory can be missing: the
        // file is sound and must not be taken for a damaged one.
        if (!entry) {
            result = FILE_NO_MEMORY;
            break;
        }
        BookInsert(entry);
    }
    free(buffer);
    if (result != FILE_OK) {
        BookClear();
        if (status) *status = result;
    }
    return result == FILE_OK;
}

namespace {

BookEntry *FindSame(const BookEntry *like) {
    for (BookEntry *e = BookTable[like->key & (BOOK_BUCKETS - 1)]; e; e = e->next)
        if (BookSamePosition(e, like)) return e;
    return nullptr;
}

alignas(BookEntry) uint8_t MergeScratch[BOOK_RECORD_MAX];

}  // namespace

int LearnMerge(const char *path, long *added, FileStatus *status) {
    *added = 0;
    size_t length = 0;
    FileStatus result = FILE_OK;
    uint8_t *buffer = ReadCheckedLearnFile(path, &length, status, &result);
    if (!buffer) return 0;
    auto *record = reinterpret_cast<BookEntry *>(MergeScratch);
    RecordWalk walk;
    RecordWalkBegin(&walk, buffer, length);
    const uint8_t *bytes;
    int size;
    while (result == FILE_OK && RecordWalkNext(&walk, &bytes, &size)) {
        RecordDecodeInto(bytes, size, record);
        BookEntry *known = FindSame(record);
        if (!known) {
            BookEntry *entry = RecordDecode(bytes, size);
            if (!entry) {
                result = FILE_NO_MEMORY;
                break;
            }
            BookInsert(entry);
            (*added)++;
            continue;
        }
        // As the learn tool merges: the deeper search wins (this run's on a
        // tie), and a book position stays one.
        if (record->depth > known->depth) {
            known->score = record->score;
            known->depth = record->depth;
            known->origin = record->origin;
        }
        if (!known->book) known->book = record->book;
    }
    free(buffer);
    if (status) *status = result;
    return result == FILE_OK;
}

uint8_t *LearnReadFile(const char *path, size_t *length, FileStatus *status) {
    return ReadWholeFile(path, LEARN_FILE_MAX_BYTES, length, status);
}

namespace {

uint8_t RecordBuffer[BOOK_RECORD_MAX];

}  // namespace

namespace {

int WriteTable(SafeWriter *writer) {
    int ok = writer->status == FILE_OK;
    for (int bucket = 0; ok && bucket < BOOK_BUCKETS; bucket++) {
        for (BookEntry *e = BookTable[bucket]; ok && e; e = e->next) {
            int size = RecordEncode(e, RecordBuffer);
            if (size > 0)
                SafeWriteBytes(writer, RecordBuffer, size_t(size));
            else
                writer->status = FILE_WRITE_FAILED;
            ok = writer->status == FILE_OK;
        }
    }
    return ok;
}

}  // namespace

// The crash-safe writer puts the records in a fresh temporary file beside the
// learn file and renames it over the old one only when every byte reached the
// disk, so a failed or interrupted write leaves the previous learn file as it was.
int LearnSave(const char *path, FileStatus *status) {
    SafeWriter writer;
    if (SafeWriteBegin(&writer, path)) WriteTable(&writer);
    int ok = SafeWriteCommit(&writer);
    if (status) *status = writer.status;
    return ok;
}

int LearnSaveBeside(const char *path, const char *suffix, char *kept, size_t size, FileStatus *status) {
    SafeWriter writer;
    if (SafeWriteBeginBeside(&writer, path)) WriteTable(&writer);
    int ok = SafeWriteCommitBeside(&writer, suffix, kept, size);
    if (status) *status = writer.status;
    return ok;
}
