// The lock of a file that several programs replace (the learn file: engines at
// the end of their runs, the learn tool), beside the file as "NAME.lock".
// Defined in util/filelock.cpp.
#pragma once

#include "util/files.h"

// The lock of a file that several programs replace: "NAME.lock" in the folder
// of the file the name leads to (after trusted links), made when missing, never
// opened through a link, and used only when it is this user's own regular
// file. It carries two locks, which go with their process however it ends:
// - the write lock, exclusive, held from reading the file a program will
//   replace until its replacement is renamed into place, so that no other
//   writer's work falls between the two;
// - the run lock, shared by every engine that will write the file when it
//   ends, for its whole run; a program that replaces the file at once takes it
//   exclusively, briefly, to learn that no such engine runs.
// The last holder to let go removes the lock file.
enum FileLockKind { FILE_LOCK_WRITE, FILE_LOCK_RUN };
constexpr int FILE_LOCK_KINDS = 2;
struct FileLock {
    int file;                    // the lock file, -1 while none is open
    int directory;               // its folder
    char name[FILE_NAME_BYTES];  // its name there
    int held[FILE_LOCK_KINDS];   // 0: not held, 1: shared, 2: exclusive
};
constexpr FileLock NO_FILE_LOCK = {-1, -1, {}, {0, 0}};

// Takes one lock of the file at `path`, waiting up to waitMs while other
// programs hold it; 0 with FILE_HELD when they still do, or with the reason
// the lock file cannot be used.
int TakeFileLock(FileLock *lock, const char *path, FileLockKind kind, int exclusive, int waitMs,
                 FileStatus *status);
void DropFileLock(FileLock *lock, FileLockKind kind);
// Lets go of every lock and closes the lock file, removing it when no other
// program holds or waits for it.
void ReleaseFileLock(FileLock *lock);
