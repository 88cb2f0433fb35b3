// The learn file: the whole book table written out record by record, and read
// back at start-up. The bytes of one record are book/record.cpp's.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "book/book.h"
#include "book/record.h"

// Reads the whole file into a fresh buffer; null on any failure.
static uint8_t *ReadWholeFile(FILE *file, size_t *length) {
    // Only a regular file has a size worth believing: a directory opens for
    // reading too, and its seek end is no length to allocate.
    struct stat status;
    if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) return nullptr;
    if (fseek(file, 0, SEEK_END) != 0) return nullptr;
    long end = ftell(file);
    if (end < 0 || fseek(file, 0, SEEK_SET) != 0) return nullptr;
    *length = size_t(end);
    uint8_t *buffer = static_cast<uint8_t *>(malloc(end > 0 ? size_t(end) : 1));
    if (!buffer) return nullptr;
    // A file that is shorter or longer than its size said was changed while we
    // read it; it is not taken in part.
    if (fread(buffer, 1, *length, file) != *length || fgetc(file) != EOF) {
        free(buffer);
        return nullptr;
    }
    return buffer;
}

int LearnLoad(const char *path) {
    FILE *file = fopen(path, "rb");
    if (!file) return 0;
    size_t length = 0;
    uint8_t *buffer = ReadWholeFile(file, &length);
    fclose(file);
    int ok = buffer != nullptr;

    // Check every record before linking any, so a bad file is refused whole.
    RecordScanResult scan;
    ok = ok && RecordScan(buffer, length, &scan);
    for (size_t p = 0; ok && p < length;) {
        int size = RecordSizeField(buffer + p);
        BookEntry *entry = RecordDecode(buffer + p, size);
        if (!entry) {
            ok = 0;
            break;
        }
        BookInsert(entry);
        p += size_t(size);
    }
    free(buffer);
    if (!ok) BookClear();
    return ok;
}

uint8_t *LearnReadFile(const char *path, size_t *length) {
    *length = 0;
    FILE *file = fopen(path, "rb");
    if (!file) return nullptr;
    uint8_t *buffer = ReadWholeFile(file, length);
    fclose(file);
    return buffer;
}

static uint8_t RecordBuffer[BOOK_RECORD_MAX];

// Writes to a temporary file beside the learn file and renames it over the old
// one only when every byte reached the disk, so a failed or interrupted write
// leaves the previous learn file as it was.
int LearnSave(const char *path) {
    char temporary[1100];
    int n = snprintf(temporary, sizeof temporary, "%s.tmp", path);
    if (n < 0 || size_t(n) >= sizeof temporary) return 0;
    FILE *file = fopen(temporary, "wb");
    if (!file) return 0;

    int ok = 1;
    for (int bucket = 0; ok && bucket < BOOK_BUCKETS; bucket++) {
        for (BookEntry *e = BookTable[bucket]; ok && e; e = e->next) {
            int size = RecordEncode(e, RecordBuffer);
            ok = size > 0 && fwrite(RecordBuffer, 1, size_t(size), file) == size_t(size);
        }
    }
    ok = ok && fflush(file) == 0 && fsync(fileno(file)) == 0;
    ok = (fclose(file) == 0) && ok;
    ok = ok && rename(temporary, path) == 0;
    if (!ok) remove(temporary);
    return ok;
}
