// Reading and writing the program's files safely. Every data file is untrusted:
// opening one never blocks (a FIFO or a device answers at once and is refused),
// only regular files are read, and a whole-file read has a byte bound. Every
// file the program writes goes through one crash-safe writer: a temporary file
// with a name nobody can have planted, beside the real target (a link at the
// target's name is written through only when this user owns it and its target
// and no other user can write the folder holding it), synced, renamed over the
// target, and the directory synced; a failed write leaves the old file as it was.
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
    FILE_BAD_CONTENT,      // read whole, then refused by the reader of its format
    FILE_BAD_PATH,         // too long a name, or too many links
    FILE_CREATE_FAILED,    // the temporary file could not be made
    FILE_WRITE_FAILED,     // writing or syncing the temporary file failed
    FILE_REPLACE_FAILED,   // the rename over the target failed
    FILE_NO_FREE_NAME,     // every name to keep a file aside under is taken
    FILE_LINK_NOT_OWNED,   // a link at the name, or the file it leads to, belongs to another user
    FILE_LINK_SHARED_DIR,  // a link at the name lies in a folder other users can write
    FILE_LINK_DANGLING,    // a link at the name leads to no file
    FILE_HELD,             // another program holds the file to write it
    FILE_LOCK_UNSAFE,      // the lock file beside it is a link, not a regular file, or another user's
};

// The system's error number behind the last failed open, write, sync or rename
// of these functions (0 when none): the reason under a FileStatus for messages.
extern int FileSystemError;

// A few words for messages: "not a regular file", "not found", ...
const char *FileStatusText(FileStatus status);

// For the primitives built on these (the file lock, util/filelock.h):
// SetFileStatus sets *status when status is not null; FileFailure remembers
// the system's reason (errno) in FileSystemError and gives the status to report.
void SetFileStatus(FileStatus *status, FileStatus value);
FileStatus FileFailure(FileStatus status);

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
constexpr int STALE_TEMPORARY_SECONDS = 600;
struct SafeWriter {
    int directory;                                        // descriptor of the target's directory
    FILE *stream;                                         // the temporary file
    char target[FILE_NAME_BYTES];                         // name of the target inside the directory
    char temporary[FILE_NAME_BYTES + FILE_SUFFIX_BYTES];  // name of the temporary file there
    char folder[FILE_PATH_BYTES];                         // the target's folder as the path gave it
    FileStatus status;
};

// 1 when the links at `path` (if any) may be followed: each link belongs to
// this user and lies in a folder no other user can write, and the file at the
// end exists and belongs to this user. A path without a link passes, whether
// or not the file exists. 0 with the reason in *status otherwise.
int LinksAreTrusted(const char *path, FileStatus *status);

// Opens the directory of the target (the name `path` leads to after its trusted
// links when followLinks, else the name's own) into *directory, with the
// target's own name in it in name (FILE_NAME_BYTES) and the path followed in
// resolved (FILE_PATH_BYTES); every later step works relative to that
// descriptor, so a directory swapped in the meantime cannot redirect a write.
// 0 with the reason in *status when it cannot be opened or the name is no
// file's name.
int OpenTargetDirectory(const char *path, bool followLinks, int *directory, char *name, char *resolved,
                        FileStatus *status);

// Which file a name leads to, and its size and modification time, so that a
// program can tell whether someone replaced or changed it since it looked.
struct FileIdentity {
    int present;  // 0: nothing at the name (or not a regular file)
    uint64_t device, inode, size;
    int64_t modifiedSeconds, modifiedNanoseconds;
};
FileIdentity IdentifyFile(const char *path);
int SameFile(const FileIdentity &a, const FileIdentity &b);

// Starts writing the file `path` would name after following its trusted links.
// Refuses an untrusted or dangling link, and a target that exists and is not a
// regular file. 0 (with writer->status) on failure.
int SafeWriteBegin(SafeWriter *writer, const char *path);
void SafeWriteBytes(SafeWriter *writer, const void *bytes, size_t count);
// Syncs, renames over the target and syncs the directory; on any failure the
// temporary file is removed and the target stays as it was.
int SafeWriteCommit(SafeWriter *writer);
// The whole file from one buffer.
int WriteFileSafely(const char *path, const void *bytes, size_t count, FileStatus *status);

// Starts writing a new file beside the name `path` itself: its links are not
// followed, and whatever stands at the name (a directory or a FIFO included)
// is left alone. The commit gives the file the first free name of
// "NAME.SUFFIX", "NAME.SUFFIX.1" up to "NAME.SUFFIX.99", never replacing any,
// and puts its path in `kept`.
int SafeWriteBeginBeside(SafeWriter *writer, const char *path);
int SafeWriteCommitBeside(SafeWriter *writer, const char *suffix, char *kept, size_t size);

// Renames the name `path` to a free name in the same folder, "NAME.bad", else
// "NAME.bad.1" up to "NAME.bad.99"; never replaces anything. A link is moved
// itself: nothing outside the folder is renamed. `kept` receives the new path.
int KeepFileAside(const char *path, char *kept, size_t size, FileStatus *status);

// Removes the temporary files a write of `path` killed part-way left behind:
// regular files named "NAME.tmp", "NAME.tmp.XXXXXX" or "NAME.DIGITS.tmp" in the
// folder of the name itself (never beside a link's target). A temporary that is
// younger than STALE_TEMPORARY_SECONDS or locked by the program writing it is
// spared. Returns how many were removed.
int RemoveStaleTemporaries(const char *path);
