// Reading and writing the program's files safely. Every data file is untrusted:
// opening one never blocks (a FIFO or a device answers at once and is refused),
// only regular files are read, and a whole-file read has a byte bound. Every
// file the program writes goes through one crash-safe writer: a temporary file
// with a name nobody can have planted, beside the real target (a symlinked
// target is written through), synced, renamed over the target, and the
// directory synced; a failed write leaves the old file as it was.
//
// The functions return 1/0 and give the reason for a failure in a FileStatus,
// so each caller can print a message that says what happened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

enum FileStatus {
    FILE_OK,
    FILE_MISSING,      // no such file, a link to nowhere included
    FILE_NOT_REGULAR,  // a directory, FIFO, device or socket
    FILE_UNREADABLE,   // exists, but opening or reading it failed
    FILE_TOO_LARGE,    // longer than the reader's bound
    FILE_CHANGED,      // its length changed while it was read
    FILE_NO_MEMORY,
    FILE_BAD_CONTENT,     // read whole, then refused by the reader of its format
    FILE_BAD_PATH,        // too long a name, or too many links
    FILE_CREATE_FAILED,   // the temporary file could not be made
    FILE_WRITE_FAILED,    // writing or syncing the temporary file failed
    FILE_REPLACE_FAILED,  // the rename over the target failed
    FILE_NO_FREE_NAME,    // every name to keep a file aside under is taken
};

// A few words for messages: "not a regular file", "not found", ...
const char *FileStatusText(FileStatus status);

// Opens a file for reading without blocking on it and keeps it only when it is
// a regular file; the descriptor is in blocking mode again. -1 on failure.
int OpenDataFile(const char *path, FileStatus *status);
// The same as a stream for the text readers; null on failure.
FILE *OpenDataStream(const char *path, FileStatus *status);
// The whole of a regular file of at most `limit` bytes in a fresh malloc'd
// buffer (free it); null on failure. A file whose length changes while it is
// read is refused rather than taken in part.
uint8_t *ReadWholeFile(const char *path, size_t limit, size_t *length, FileStatus *status);

// A file being written: the target's directory, the names inside it and the
// stream of the temporary file. Errors are remembered; the commit reports them.
constexpr size_t FILE_NAME_BYTES = 256;   // a target's name inside its directory
constexpr size_t FILE_SUFFIX_BYTES = 16;  // room for ".tmp.XXXXXX" or ".bad.99"
constexpr size_t FILE_PATH_BYTES = 4096;
struct SafeWriter {
    int directory;                                        // descriptor of the target's directory
    FILE *stream;                                         // the temporary file
    char target[FILE_NAME_BYTES];                         // name of the target inside the directory
    char temporary[FILE_NAME_BYTES + FILE_SUFFIX_BYTES];  // name of the temporary file there
    FileStatus status;
};

// Starts writing the file `path` would name after following its links. Refuses
// a target that exists and is not a regular file. 0 (with writer->status) on failure.
int SafeWriteBegin(SafeWriter *writer, const char *path);
void SafeWriteBytes(SafeWriter *writer, const void *bytes, size_t count);
// Syncs, renames over the target and syncs the directory; on any failure the
// temporary file is removed and the target stays as it was.
int SafeWriteCommit(SafeWriter *writer);
// The whole file from one buffer.
int WriteFileSafely(const char *path, const void *bytes, size_t count, FileStatus *status);

// Renames the file `path` leads to (after following its links) to a free name
// beside it, "NAME.bad", else "NAME.bad.1" up to "NAME.bad.99"; never replaces
// anything. `kept` receives the new path.
int KeepFileAside(const char *path, char *kept, size_t size, FileStatus *status);

// Removes the temporary files a write of `path` killed part-way left behind:
// regular files named "NAME.tmp", "NAME.tmp.XXXXXX" or "NAME.DIGITS.tmp" beside
// its target. Call only when no other copy of the program can be writing.
// Returns how many were removed.
int RemoveStaleTemporaries(const char *path);
