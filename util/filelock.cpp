// The lock file and its two byte-range locks, open-file locks (F_OFD_SETLK)
// that go with their holder however it ends and exclude holders in one process
// as they exclude programs.
#include "util/filelock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

constexpr char LOCK_SUFFIX[] = ".lock";
constexpr int LOCK_POLL_MS = 10;
// How often a lock file removed by its last holder under a waiting program is
// made again before the program gives up: far more than any real race needs.
constexpr int LOCK_REOPENS = 100;

// Whether the lock file is still the one at its name: its last holder may have
// removed it while this program waited, and a lock on a removed file guards nothing.
bool LockStillNamed(const FileLock *lock) {
    struct stat open, named;
    return fstat(lock->file, &open) == 0 &&
           fstatat(lock->directory, lock->name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

void CloseLockFile(FileLock *lock) {
    if (lock->file >= 0) close(lock->file);
    if (lock->directory >= 0) close(lock->directory);
    lock->file = -1;
    lock->directory = -1;
}

// The lock file, made when missing. A link, a FIFO, a device or another user's
// file at its name is refused: none of them can be trusted to be the lock the
// other writers take, and opening some would block or act.
bool OpenLockFile(FileLock *lock, const char *path, FileStatus *status) {
    char target[FILE_NAME_BYTES], resolved[FILE_PATH_BYTES];
    if (!OpenTargetDirectory(path, true, &lock->directory, target, resolved, status)) return false;
    const size_t length = strlen(target);
    if (length + sizeof LOCK_SUFFIX > sizeof lock->name) {
        CloseLockFile(lock);
        SetFileStatus(status, FILE_BAD_PATH);
        return false;
    }
    memcpy(lock->name, target, length);
    memcpy(lock->name + length, LOCK_SUFFIX, sizeof LOCK_SUFFIX);
    struct stat info;
    if (fstatat(lock->directory, lock->name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        (!S_ISREG(info.st_mode) || info.st_uid != geteuid())) {
        CloseLockFile(lock);
        SetFileStatus(status, FILE_LOCK_UNSAFE);
        return false;
    }
    lock->file = openat(lock->directory, lock->name,
                        O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (lock->file < 0) {
        FileStatus why = errno == ELOOP ? FILE_LOCK_UNSAFE : FileFailure(FILE_CREATE_FAILED);
        CloseLockFile(lock);
        SetFileStatus(status, why);
        return false;
    }
    if (fstat(lock->file, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
        CloseLockFile(lock);
        SetFileStatus(status, FILE_LOCK_UNSAFE);
        return false;
    }
    return true;
}

// A lock on bytes of the lock file that belongs to this open file, not to the
// process: two holders in one process (threads, tests) exclude each other too.
bool SetLockRange(int file, int first, int count, short type) {
    struct flock range = {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = first;
    range.l_len = count;
    return fcntl(file, F_OFD_SETLK, &range) == 0;
}

short LockType(int held) { return held == 2 ? F_WRLCK : F_RDLCK; }

// The locks held before the lock file had to be opened again, taken again on the new one.
bool RetakeHeldLocks(FileLock *lock) {
    for (int kind = 0; kind < FILE_LOCK_KINDS; kind++)
        if (lock->held[kind] && !SetLockRange(lock->file, kind, 1, LockType(lock->held[kind]))) return false;
    return true;
}

}  // namespace

int TakeFileLock(FileLock *lock, const char *path, FileLockKind kind, int exclusive, int waitMs,
                 FileStatus *status) {
    timespec start, now;
    clock_gettime(CLOCK_MONOTONIC, &start);
    const int wanted = exclusive ? 2 : 1;
    for (int reopened = 0; reopened < LOCK_REOPENS;) {
        if (lock->file < 0) {
            if (!OpenLockFile(lock, path, status)) return 0;
            if (!RetakeHeldLocks(lock)) {
                // Someone else took the new file first: wait for it below.
                CloseLockFile(lock);
            }
        }
        if (lock->file >= 0 && SetLockRange(lock->file, kind, 1, LockType(wanted))) {
            if (LockStillNamed(lock)) {
                lock->held[kind] = wanted;
                SetFileStatus(status, FILE_OK);
                return 1;
            }
            CloseLockFile(lock);  // removed by its last holder: a fresh one
            reopened++;
            continue;
        }
        if (lock->file >= 0 && errno != EAGAIN && errno != EACCES) {
            FileStatus why = FileFailure(FILE_UNREADABLE);
            SetFileStatus(status, why);
            return 0;
        }
        clock_gettime(CLOCK_MONOTONIC, &now);
        // In nanoseconds: milliseconds cut from a negative nanosecond
        // difference would round the wait up and end it early.
        const int64_t waited =
            int64_t(now.tv_sec - start.tv_sec) * 1000000000 + (now.tv_nsec - start.tv_nsec);
        if (waited >= int64_t(waitMs) * 1000000) {
            SetFileStatus(status, FILE_HELD);
            return 0;
        }
        if (lock->file < 0) reopened++;
        usleep(LOCK_POLL_MS * 1000);
    }
    SetFileStatus(status, FILE_HELD);
    return 0;
}

void DropFileLock(FileLock *lock, FileLockKind kind) {
    if (lock->file >= 0 && lock->held[kind]) SetLockRange(lock->file, kind, 1, F_UNLCK);
    lock->held[kind] = 0;
}

void ReleaseFileLock(FileLock *lock) {
    // Every byte at once, or someone else still holds or is about to hold one:
    // removing the file under them would leave two lock files in turn.
    if (lock->file >= 0 && SetLockRange(lock->file, 0, FILE_LOCK_KINDS, F_WRLCK) && LockStillNamed(lock))
        unlinkat(lock->directory, lock->name, 0);
    CloseLockFile(lock);
    for (int &held : lock->held) held = 0;
}
