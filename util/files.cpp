// Safe file primitives: non-blocking opens of regular files only, bounded
// whole-file reads, and a writer that can neither follow a planted link nor
// leave a half-written file in the target's place.
#include "util/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int FileSystemError = 0;

namespace {

// Enough for any chain of links a person sets up on purpose; a loop ends here.
constexpr int MAX_LINK_HOPS = 40;
constexpr int TEMPORARY_TRIES = 100;
constexpr int KEEP_ASIDE_NAMES = 100;
constexpr char TEMPORARY_MARK[] = ".tmp.";  // followed by six random letters or digits
constexpr int TEMPORARY_RANDOM = 6;
// The longest name a folder entry can have; a temporary of a long name is made
// from the name's first bytes so that it fits.
constexpr size_t NAME_MAX_BYTES = FILE_NAME_BYTES - 1;
constexpr size_t TEMPORARY_PREFIX_MAX = NAME_MAX_BYTES - (sizeof TEMPORARY_MARK - 1) - TEMPORARY_RANDOM;
constexpr char NAME_CHARS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

bool CopyText(char *out, size_t size, const char *text) {
    size_t length = strlen(text);
    if (length >= size) return false;
    memcpy(out, text, length + 1);
    return true;
}

// Length of the directory part of `path`, its last '/' included; 0 without one.
size_t DirectoryLength(const char *path) {
    const char *slash = strrchr(path, '/');
    return slash == nullptr ? 0 : size_t(slash - path) + 1;
}

// Whether the link at `link` may be followed: a link someone else made, or one
// in a folder someone else can write (and so swap), could send a write of this
// program onto any file this user can write.
bool LinkIsTrusted(const char *link, const struct stat &info, FileStatus *status) {
    const uid_t me = geteuid();
    if (info.st_uid != me) {
        SetFileStatus(status, FILE_LINK_NOT_OWNED);
        return false;
    }
    char dir[FILE_PATH_BYTES];
    size_t cut = DirectoryLength(link);
    if (cut == 0) {
        strcpy(dir, ".");
    } else {
        memcpy(dir, link, cut);
        dir[cut] = '\0';
    }
    struct stat folder;
    if (stat(dir, &folder) != 0) {
        SetFileStatus(status, FILE_BAD_PATH);
        return false;
    }
    if ((folder.st_uid != me && folder.st_uid != 0) || (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        SetFileStatus(status, FILE_LINK_SHARED_DIR);
        return false;
    }
    return true;
}

// Follows the links at `path` to the name a write must replace, so that a learn
// file kept elsewhere through a link is updated there and the link stays. Only
// trusted links are followed, and only to a file of this user that exists: a
// link to nowhere would make the program create a file wherever it points. A
// name without a link that does not exist (yet) is where the file will be.
bool ResolveTarget(const char *path, char *out, size_t size, FileStatus *status) {
    if (path == nullptr || path[0] == '\0' || !CopyText(out, size, path)) {
        SetFileStatus(status, FILE_BAD_PATH);
        return false;
    }
    for (int hop = 0; hop < MAX_LINK_HOPS; hop++) {
        struct stat info;
        if (lstat(out, &info) != 0) {
            if (hop == 0) return true;
            SetFileStatus(status, FILE_LINK_DANGLING);
            return false;
        }
        if (!S_ISLNK(info.st_mode)) {
            if (hop == 0) return true;
            if (info.st_uid == geteuid()) return true;
            SetFileStatus(status, FILE_LINK_NOT_OWNED);
            return false;
        }
        if (!LinkIsTrusted(out, info, status)) return false;
        char link[FILE_PATH_BYTES];
        ssize_t length = readlink(out, link, sizeof link - 1);
        if (length < 0) break;
        link[length] = '\0';
        // A relative link is relative to the directory holding the link.
        size_t keep = link[0] == '/' ? 0 : DirectoryLength(out);
        if (keep + size_t(length) >= size) break;
        memcpy(out + keep, link, size_t(length) + 1);
    }
    SetFileStatus(status, FILE_BAD_PATH);
    return false;
}

// Six random letters or digits. The kernel's random bytes make the name hard to
// guess; O_EXCL on creation is what makes it safe even when guessed.
void RandomLetters(char *out) {
    static unsigned counter = 0;
    uint8_t bytes[TEMPORARY_RANDOM];
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != ssize_t(sizeof bytes)) {
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        unsigned long mix = static_cast<unsigned long>(now.tv_nsec) ^
                            (static_cast<unsigned long>(getpid()) << 16) ^ ++counter;
        for (uint8_t &b : bytes) {
            mix = mix * 6364136223846793005ul + 1442695040888963407ul;
            b = uint8_t(mix >> 56);
        }
    }
    for (int i = 0; i < TEMPORARY_RANDOM; i++) out[i] = NAME_CHARS[bytes[i] % (sizeof NAME_CHARS - 1)];
    out[TEMPORARY_RANDOM] = '\0';
}

bool IsNameChar(char c) { return c != '\0' && strchr(NAME_CHARS, c) != nullptr; }

// ".tmp." and six letters or digits, and nothing after them.
bool IsRandomMark(const char *rest) {
    if (strncmp(rest, TEMPORARY_MARK, sizeof TEMPORARY_MARK - 1) != 0) return false;
    const char *letters = rest + sizeof TEMPORARY_MARK - 1;
    int count = 0;
    while (IsNameChar(letters[count])) count++;
    return count == TEMPORARY_RANDOM && letters[count] == '\0';
}

// The names a write of `name` uses or used for its temporary file: this
// writer's "NAME.tmp.XXXXXX" (for a long name, its first bytes stand for it),
// and "NAME.tmp" and "NAME.PID.tmp" of earlier versions of the program.
bool IsTemporaryOf(const char *entry, const char *name) {
    size_t length = strlen(name);
    if (length > TEMPORARY_PREFIX_MAX && strncmp(entry, name, TEMPORARY_PREFIX_MAX) == 0 &&
        IsRandomMark(entry + TEMPORARY_PREFIX_MAX))
        return true;
    if (strncmp(entry, name, length) != 0) return false;
    const char *rest = entry + length;
    if (strcmp(rest, ".tmp") == 0 || IsRandomMark(rest)) return true;
    if (rest[0] != '.') return false;
    const char *digit = rest + 1;
    while (*digit >= '0' && *digit <= '9') digit++;
    return digit > rest + 1 && strcmp(digit, ".tmp") == 0;
}

void CloseWriter(SafeWriter *writer, bool removeTemporary) {
    if (writer->stream != nullptr) std::fclose(writer->stream);
    writer->stream = nullptr;
    if (removeTemporary) unlinkat(writer->directory, writer->temporary, 0);
    if (writer->directory >= 0) close(writer->directory);
    writer->directory = -1;
}

}  // namespace

void SetFileStatus(FileStatus *status, FileStatus value) {
    if (status != nullptr) *status = value;
}

FileStatus FileFailure(FileStatus status) {
    FileSystemError = errno;
    return status;
}

int OpenTargetDirectory(const char *path, bool followLinks, int *directory, char *name, char *resolved,
                        FileStatus *status) {
    if (followLinks) {
        if (!ResolveTarget(path, resolved, FILE_PATH_BYTES, status)) return 0;
    } else if (path == nullptr || path[0] == '\0' || !CopyText(resolved, FILE_PATH_BYTES, path)) {
        SetFileStatus(status, FILE_BAD_PATH);
        return 0;
    }
    size_t cut = DirectoryLength(resolved);
    const char *base = resolved + cut;
    if (base[0] == '\0' || strcmp(base, ".") == 0 || strcmp(base, "..") == 0 ||
        strlen(base) >= FILE_NAME_BYTES) {
        SetFileStatus(status, FILE_BAD_PATH);
        return 0;
    }
    char dir[FILE_PATH_BYTES];
    if (cut == 0) {
        strcpy(dir, ".");
    } else {
        memcpy(dir, resolved, cut);
        dir[cut == 1 ? 1 : cut - 1] = '\0';  // "/" stays "/", "a/b/" becomes "a/b"
    }
    *directory = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (*directory < 0) {
        SetFileStatus(status,
                      FileFailure(errno == ENOENT || errno == ENOTDIR ? FILE_MISSING : FILE_CREATE_FAILED));
        return 0;
    }
    strcpy(name, base);
    return 1;
}

const char *FileStatusText(FileStatus status) {
    switch (status) {
    case FILE_OK: return "ok";
    case FILE_MISSING: return "not found";
    case FILE_NOT_REGULAR: return "not a regular file";
    case FILE_UNREADABLE: return "cannot be read";
    case FILE_TOO_LARGE: return "too large";
    case FILE_CHANGED: return "changed while it was read";
    case FILE_NO_MEMORY: return "no memory to hold it";
    case FILE_BAD_CONTENT: return "damaged";
    case FILE_BAD_PATH: return "bad path or too many links";
    case FILE_CREATE_FAILED: return "no temporary file can be made beside it";
    case FILE_WRITE_FAILED: return "writing failed";
    case FILE_REPLACE_FAILED: return "it cannot be replaced";
    case FILE_NO_FREE_NAME: return "no free name to keep it under";
    case FILE_LINK_NOT_OWNED: return "a link that is another user's or leads to another user's file";
    case FILE_LINK_SHARED_DIR: return "a link in a folder other users can write";
    case FILE_LINK_DANGLING: return "a link to a file that does not exist";
    case FILE_HELD: return "held by another program that writes it";
    case FILE_LOCK_UNSAFE: return "its lock file is a link, not a regular file, or another user's";
    }
    return "unknown failure";
}

int OpenDataFile(const char *path, FileStatus *status) {
    if (path == nullptr || path[0] == '\0') {
        SetFileStatus(status, FILE_MISSING);
        return -1;
    }
    // O_NONBLOCK: opening a FIFO without a writer, or a device, must not wait.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        int error = errno;
        SetFileStatus(status, error == ENOENT || error == ENOTDIR ? FILE_MISSING
                              : error == ENXIO                    ? FILE_NOT_REGULAR  // a socket
                                                                  : FILE_UNREADABLE);
        return -1;
    }
    // The descriptor is checked, not the name, so nothing can be swapped in between.
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        SetFileStatus(status, FILE_NOT_REGULAR);
        return -1;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        SetFileStatus(status, FILE_UNREADABLE);
        return -1;
    }
    SetFileStatus(status, FILE_OK);
    return fd;
}

FILE *OpenDataStream(const char *path, FileStatus *status) {
    int fd = OpenDataFile(path, status);
    if (fd < 0) return nullptr;
    FILE *stream = fdopen(fd, "r");
    if (stream == nullptr) {
        close(fd);
        SetFileStatus(status, FILE_NO_MEMORY);
    }
    return stream;
}

uint8_t *ReadWholeFile(const char *path, size_t limit, size_t *length, FileStatus *status) {
    *length = 0;
    int fd = OpenDataFile(path, status);
    if (fd < 0) return nullptr;
    struct stat info;
    FileStatus result = FILE_OK;
    uint8_t *buffer = nullptr;
    size_t size = 0;
    if (fstat(fd, &info) != 0 || info.st_size < 0) {
        result = FILE_UNREADABLE;
    } else if (uint64_t(info.st_size) > limit) {
        result = FILE_TOO_LARGE;
    } else {
        size = size_t(info.st_size);
        buffer = static_cast<uint8_t *>(malloc(size > 0 ? size : 1));
        if (buffer == nullptr) result = FILE_NO_MEMORY;
    }
    // A file that ends early or runs on past its size was changed while it was
    // read; it is not taken in part.
    for (size_t at = 0; result == FILE_OK && at < size;) {
        ssize_t got = read(fd, buffer + at, size - at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) result = FILE_UNREADABLE;
        if (got == 0) result = FILE_CHANGED;
        if (got > 0) at += size_t(got);
    }
    if (result == FILE_OK) {
        uint8_t extra;
        ssize_t got;
        do got = read(fd, &extra, 1);
        while (got < 0 && errno == EINTR);
        if (got != 0) result = got < 0 ? FILE_UNREADABLE : FILE_CHANGED;
    }
    close(fd);
    SetFileStatus(status, result);
    if (result != FILE_OK) {
        free(buffer);
        return nullptr;
    }
    *length = size;
    return buffer;
}

int LinksAreTrusted(const char *path, FileStatus *status) {
    char resolved[FILE_PATH_BYTES];
    return ResolveTarget(path, resolved, sizeof resolved, status) ? 1 : 0;
}

FileIdentity IdentifyFile(const char *path) {
    FileIdentity identity = {};
    struct stat info;
    if (path == nullptr || stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return identity;
    identity.present = 1;
    identity.device = uint64_t(info.st_dev);
    identity.inode = uint64_t(info.st_ino);
    identity.size = uint64_t(info.st_size);
    identity.modifiedSeconds = int64_t(info.st_mtim.tv_sec);
    identity.modifiedNanoseconds = int64_t(info.st_mtim.tv_nsec);
    return identity;
}

int SameFile(const FileIdentity &a, const FileIdentity &b) {
    if (!a.present || !b.present) return a.present == b.present;
    return a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modifiedSeconds == b.modifiedSeconds && a.modifiedNanoseconds == b.modifiedNanoseconds;
}

namespace {

// Opens the target's folder and creates the temporary file there. Replacing,
// the target's links are followed and only a regular file is taken over;
// beside, the name is only where the new file goes next to.
int BeginWriting(SafeWriter *writer, const char *path, bool replacing) {
    writer->directory = -1;
    writer->stream = nullptr;
    writer->temporary[0] = '\0';
    writer->folder[0] = '\0';
    writer->status = FILE_OK;
    char resolved[FILE_PATH_BYTES];
    FileSystemError = 0;
    if (!OpenTargetDirectory(path, replacing, &writer->directory, writer->target, resolved, &writer->status))
        return 0;
    size_t cut = DirectoryLength(resolved);
    memcpy(writer->folder, resolved, cut);
    writer->folder[cut] = '\0';

    // Only a regular file is ever replaced: a directory cannot be, and a FIFO
    // or a device someone linked there is not the program's to remove.
    struct stat info;
    bool exists = replacing && fstatat(writer->directory, writer->target, &info, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && !S_ISREG(info.st_mode)) {
        writer->status = FILE_NOT_REGULAR;
        CloseWriter(writer, false);
        return 0;
    }

    // A new name every try, created only if nothing exists there (O_EXCL) and
    // never through a link (O_NOFOLLOW).
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < TEMPORARY_TRIES; attempt++) {
        char letters[TEMPORARY_RANDOM + 1];
        RandomLetters(letters);
        std::snprintf(writer->temporary, sizeof writer->temporary, "%.*s%s%s", int(TEMPORARY_PREFIX_MAX),
                      writer->target, TEMPORARY_MARK, letters);
        fd = openat(writer->directory, writer->temporary,
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        writer->status = FileFailure(FILE_CREATE_FAILED);
        CloseWriter(writer, false);
        return 0;
    }
    // Held while it is written, so that a sweep for the temporaries of killed
    // writes started by another program meanwhile passes it by.
    (void)flock(fd, LOCK_EX);
    // The replacement keeps the owner (where the system lets this user give
    // it) and the permissions the user gave the old file; the owner first,
    // since changing it may clear permission bits.
    if (exists) {
        (void)fchown(fd, info.st_uid, info.st_gid);
        (void)fchmod(fd, info.st_mode & 07777);
    }
    writer->stream = fdopen(fd, "wb");
    if (writer->stream == nullptr) {
        close(fd);
        writer->status = FILE_CREATE_FAILED;
        CloseWriter(writer, true);
        return 0;
    }
    return 1;
}

// Every byte on the disk and the stream closed; on failure the temporary is
// gone and the writer closed.
bool FinishTemporary(SafeWriter *writer) {
    if (writer->stream == nullptr) {
        if (writer->status == FILE_OK) writer->status = FILE_CREATE_FAILED;
        return false;
    }
    bool written =
        writer->status == FILE_OK && std::fflush(writer->stream) == 0 && fsync(fileno(writer->stream)) == 0;
    if (!written && writer->status == FILE_OK) writer->status = FileFailure(FILE_WRITE_FAILED);
    written = std::fclose(writer->stream) == 0 && written;
    writer->stream = nullptr;
    if (!written) {
        if (writer->status == FILE_OK) writer->status = FileFailure(FILE_WRITE_FAILED);
        CloseWriter(writer, true);
    }
    return written;
}

// Renames `from` in the folder to the first free name of "BASE.SUFFIX",
// "BASE.SUFFIX.1" up to "BASE.SUFFIX.99", written to `chosen`. Never over a
// name that exists: each file kept so may be the only copy of what it holds.
FileStatus RenameToFreeName(int directory, const char *from, const char *base, const char *suffix,
                            char *chosen, size_t size) {
    for (int n = 0; n < KEEP_ASIDE_NAMES; n++) {
        if (n == 0)
            std::snprintf(chosen, size, "%s.%s", base, suffix);
        else
            std::snprintf(chosen, size, "%s.%s.%d", base, suffix, n);
        int moved = renameat2(directory, from, directory, chosen, RENAME_NOREPLACE);
        if (moved != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without the no-replace rename: a hard link fails on
            // an existing name as well.
            moved = linkat(directory, from, directory, chosen, 0);
            if (moved == 0) unlinkat(directory, from, 0);
        }
        if (moved == 0) return FILE_OK;
        if (errno != EEXIST) return errno == ENOENT ? FILE_MISSING : FileFailure(FILE_REPLACE_FAILED);
    }
    return FILE_NO_FREE_NAME;
}

// "FOLDER" followed by "NAME" in out, or the empty text when it does not fit.
void JoinPath(char *out, size_t size, const char *folder, const char *name) {
    if (size == 0) return;
    if (strlen(folder) + strlen(name) >= size) {
        out[0] = '\0';
        return;
    }
    strcpy(out, folder);
    strcat(out, name);
}

}  // namespace

int SafeWriteBegin(SafeWriter *writer, const char *path) { return BeginWriting(writer, path, true); }

int SafeWriteBeginBeside(SafeWriter *writer, const char *path) { return BeginWriting(writer, path, false); }

void SafeWriteBytes(SafeWriter *writer, const void *bytes, size_t count) {
    if (writer->status != FILE_OK || writer->stream == nullptr) return;
    if (std::fwrite(bytes, 1, count, writer->stream) != count)
        writer->status = FileFailure(FILE_WRITE_FAILED);
}

int SafeWriteCommit(SafeWriter *writer) {
    if (!FinishTemporary(writer)) return 0;
    if (renameat(writer->directory, writer->temporary, writer->directory, writer->target) != 0) {
        writer->status = FileFailure(FILE_REPLACE_FAILED);
        CloseWriter(writer, true);
        return 0;
    }
    // The new name survives a power cut only once the directory is synced. The
    // file is in place already, so a file system that cannot sync a directory
    // does not make the write a failure.
    (void)fsync(writer->directory);
    CloseWriter(writer, false);
    return 1;
}

int SafeWriteCommitBeside(SafeWriter *writer, const char *suffix, char *kept, size_t size) {
    if (size > 0) kept[0] = '\0';
    if (!FinishTemporary(writer)) return 0;
    char name[FILE_NAME_BYTES + FILE_SUFFIX_BYTES + FILE_SUFFIX_BYTES];
    writer->status =
        RenameToFreeName(writer->directory, writer->temporary, writer->target, suffix, name, sizeof name);
    if (writer->status != FILE_OK) {
        CloseWriter(writer, true);
        return 0;
    }
    (void)fsync(writer->directory);
    JoinPath(kept, size, writer->folder, name);
    CloseWriter(writer, false);
    return 1;
}

int WriteFileSafely(const char *path, const void *bytes, size_t count, FileStatus *status) {
    SafeWriter writer;
    int ok = SafeWriteBegin(&writer, path);
    if (ok) {
        SafeWriteBytes(&writer, bytes, count);
        ok = SafeWriteCommit(&writer);
    }
    SetFileStatus(status, writer.status);
    return ok;
}

int KeepFileAside(const char *path, char *kept, size_t size, FileStatus *status) {
    int directory = -1;
    char name[FILE_NAME_BYTES], resolved[FILE_PATH_BYTES];
    if (!OpenTargetDirectory(path, false, &directory, name, resolved, status)) return 0;
    char aside[FILE_NAME_BYTES + FILE_SUFFIX_BYTES];
    FileStatus result = RenameToFreeName(directory, name, name, "bad", aside, sizeof aside);
    if (result == FILE_OK) {
        (void)fsync(directory);
        resolved[DirectoryLength(resolved)] = '\0';
        JoinPath(kept, size, resolved, aside);
    }
    close(directory);
    SetFileStatus(status, result);
    return result == FILE_OK;
}

namespace {

// Only regular files: a link or anything else at such a name is left alone. A
// young one, or one its writer holds locked, may be another program's write
// under way (the learn tool's, say), not a killed one.
bool TemporaryIsStale(int directory, const char *name) {
    int fd = openat(directory, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    bool stale = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                 now.tv_sec - info.st_mtim.tv_sec >= STALE_TEMPORARY_SECONDS &&
                 flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return stale;
}

}  // namespace

int RemoveStaleTemporaries(const char *path) {
    int directory = -1;
    char name[FILE_NAME_BYTES], resolved[FILE_PATH_BYTES];
    if (!OpenTargetDirectory(path, false, &directory, name, resolved, nullptr)) return 0;
    int removed = 0;
    int listing = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *entries = listing >= 0 ? fdopendir(listing) : nullptr;
    if (entries == nullptr && listing >= 0) close(listing);
    while (entries != nullptr) {
        const dirent *entry = readdir(entries);
        if (entry == nullptr) break;
        if (!IsTemporaryOf(entry->d_name, name)) continue;
        if (TemporaryIsStale(directory, entry->d_name) && unlinkat(directory, entry->d_name, 0) == 0)
            removed++;
    }
    if (entries != nullptr) closedir(entries);
    close(directory);
    return removed;
}
