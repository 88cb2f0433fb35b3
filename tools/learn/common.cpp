// What the commands of tarnvik-learn share: messages, numbers from the command
// line, reading learn files and writing the table back.

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/learn/learntool.h"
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

int WriteLearnFile(const char *path) {
    // A running engine holds the learn file it will write when it ends; what
    // is written here now would be overwritten then.
    FileStatus locking = FILE_OK;
    int lock = LockFile(path, 1, &locking);
    if (lock < 0 && locking == FILE_HELD) {
        Fail(
            "%s is held by a running engine (or another tarnvik-learn) that will write it when it ends; "
            "quit it first, or write to another file",
            path);
        return 0;
    }
    ReverseChains();
    FileStatus status = FILE_OK;
    int ok = LearnSave(path, &status);
    ReverseChains();
    if (lock >= 0) close(lock);
    if (!ok && FileSystemError != 0)
        Fail("cannot write %s: %s (%s); it was left as it was", path, FileStatusText(status),
             std::strerror(FileSystemError));
    else if (!ok)
        Fail("cannot write %s: %s; it was left as it was", path, FileStatusText(status));
    return ok;
}
