// What the commands of tarnvik-learn share: messages, numbers from the command
// line, reading learn files and writing the table back.

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/learn/learntool.h"
#include "util/filelock.h"
#include "util/text.h"

int Fail(const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::fputs("tarnvik-learn: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
    return 1;
}

int ParseNumber(const char *text, long low, long high, long *value) {
    // Saturating above high keeps every too-large number out of range.
    int64_t v = 0;
    const char *end = nullptr;
    if (!ReadInteger(text, NO_BLANKS, int64_t(high) + 1, &v, &end) || *end != '\0') return 0;
    if (v < low || v > high) return 0;
    *value = long(v);
    return 1;
}

uint8_t *ReadLearnBytes(const char *path, size_t *length) {
    // The engine's reader refuses a FIFO or device without waiting on it.
    FileStatus status = FILE_OK;
    uint8_t *buffer = LearnReadFile(path, length, &status);
    if (!buffer) Fail("cannot read %s: %s", path, FileStatusText(status));
    return buffer;
}

void ReportFault(const char *path, const RecordScanResult &scan) {
    Fail("%s: bad record %ld at byte offset %zu: %s (%ld good records before it)", path, scan.count + 1,
         scan.offset, RecordFaultText(scan.fault), scan.count);
}

uint8_t *ReadGoodLearnBytes(const char *path, size_t *length) {
    uint8_t *buffer = ReadLearnBytes(path, length);
    if (!buffer) return nullptr;
    RecordScanResult scan;
    if (RecordScan(buffer, *length, &scan)) return buffer;
    ReportFault(path, scan);
    Fail("the engine refuses %s; 'tarnvik-learn repair' saves its good records", path);
    std::free(buffer);
    return nullptr;
}

BookEntry *KeepEntry(const BookEntry *entry) {
    BookEntry *copy = BookAllocEntry(entry->size);
    if (!copy) return Fail("out of memory"), nullptr;
    std::memcpy(copy, entry, size_t(entry->size));
    BookInsert(copy);
    return copy;
}

namespace {

void ReverseChains() {
    for (BookEntry *&head : BookTable) {
        BookEntry *reversed = nullptr;
        while (head) {
            BookEntry *next = head->next;
            head->next = reversed;
            reversed = head;
            head = next;
        }
        head = reversed;
    }
}

}  // namespace

namespace {

// Long enough for an engine's end or another tool's merge of a large file to
// finish; a writer that takes longer is more likely stuck than busy.
constexpr int OUTPUT_LOCK_WAIT_MS = 30000;

FileLock OutputLock = NO_FILE_LOCK;

void ReportUnwritten(const char *path, FileStatus status) {
    if (FileSystemError != 0)
        Fail("cannot write %s: %s (%s); it was left as it was", path, FileStatusText(status),
             std::strerror(FileSystemError));
    else
        Fail("cannot write %s: %s; it was left as it was", path, FileStatusText(status));
}

}  // namespace

int HoldOutput(const char *path) {
    FileStatus status = FILE_OK;
    FileSystemError = 0;
    if (!TakeFileLock(&OutputLock, path, FILE_LOCK_WRITE, 1, OUTPUT_LOCK_WAIT_MS, &status)) {
        if (status != FILE_HELD) {
            ReportUnwritten(path, status);
            return 0;
        }
        return !Fail(
            "%s is being written by another program (an engine at its end, or another "
            "tarnvik-learn) and was still held after %d s; it was left as it was",
            path, OUTPUT_LOCK_WAIT_MS / 1000);
    }
    // A running engine will write the file when it ends, from the table it
    // loaded at its start: what is written here now would come back changed.
    if (!TakeFileLock(&OutputLock, path, FILE_LOCK_RUN, 1, 0, &status)) {
        ReleaseOutput();
        return !Fail(
            "%s is held by a running engine that will write it when it ends; quit it first, or write "
            "to another file",
            path);
    }
    DropFileLock(&OutputLock, FILE_LOCK_RUN);
    return 1;
}

void ReleaseOutput() { ReleaseFileLock(&OutputLock); }

int WriteLearnFile(const char *path) {
    ReverseChains();
    FileStatus status = FILE_OK;
    int ok = LearnSave(path, &status);
    ReverseChains();
    if (!ok) ReportUnwritten(path, status);
    return ok;
}
