// The learn file over one run: the decision whether the run writes it (the
// instance marker tells whether another engine of this user runs), loading
// it (or the book), and writing it back at the end without losing what another
// program (a second engine, the learn tool) wrote while this run went on.
#include "app/learnfile.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <thread>

#include "app/datafiles.h"
#include "book/book.h"
#include "config/config.h"
#include "util/filelock.h"
#include "util/files.h"

namespace {

constexpr const char *LEARN_WRITE_KEY = "learn file write";
constexpr const char *LEARN_WRITE_OFF = "disable";
constexpr const char *LEARN_WRITE_EVEN_WITHOUT_BOOK = "always";

// The run lock is only contended for a moment (the learn tool's check, the
// last holder removing the lock file). The write lock waits for another
// program's whole write, a merge of a large file included, yet not so long
// that an interface gives up on the engine and kills it, losing the run.
constexpr int RUN_LOCK_WAIT_MS = 2000;
constexpr int WRITE_LOCK_WAIT_MS = 10000;
constexpr const char *UNMERGED_SUFFIX = "unmerged";

// Set when a learn file was refused and stays where it was (not kept aside):
// the end of the run then leaves it alone rather than write over it, whatever
// a front end's own learn setting says.
int KeepRefusedLearnFile = 0;

// Set when the book could not be read for a run that loaded no learn file: what
// such a run learns is its searches alone, and written as the learn file it
// would take the book's place at every later start.
int BookUnread = 0;

// The learn file as this run found it, so that the end of the run can tell
// whether another program wrote it in the meantime.
FileIdentity LearnFileAtStart = {};

// The run lock, held by an engine that will write the learn file, from its
// start on; the write lock is added at the end.
FileLock LearnLock = NO_FILE_LOCK;

bool LearnFileIsWritten() { return RunWritesLearnFile(-1) != 0; }

// Refusals the writer at the end repeats on its own (it never replaces a file
// that is not regular, nor writes through a link it does not trust), so the
// file can stay where it is.
bool WriterRefusesToo(FileStatus why) {
    return why == FILE_NOT_REGULAR || why == FILE_LINK_NOT_OWNED || why == FILE_LINK_SHARED_DIR ||
           why == FILE_LINK_DANGLING || why == FILE_BAD_PATH;
}

// A learn file that is there but refused may hold all the engine ever learnt,
// so before this run's write could replace it, it moves to a name of its own.
// A sound file too large for memory is no damage: it stays, and unwritten.
void ReportRefusedLearnFile(const char *path, FileStatus why) {
    const char *reason = FileStatusText(why);
    if (WriterRefusesToo(why) || why == FILE_NO_MEMORY || !LearnFileIsWritten()) {
        std::fprintf(stderr, "# learn file %s refused: %s; left as it is\n", path, reason);
        // Any refused file left here that the writer would replace must
        // outlive a later write this run may make.
        if (!WriterRefusesToo(why)) KeepRefusedLearnFile = 1;
        return;
    }
    char kept[FILE_PATH_BYTES];
    FileStatus keeping = FILE_OK;
    if (KeepFileAside(path, kept, sizeof kept, &keeping)) {
        std::fprintf(stderr, "# learn file %s refused: %s; kept as %s\n", path, reason, kept);
        return;
    }
    KeepRefusedLearnFile = 1;
    std::fprintf(stderr,
                 "# learn file %s refused: %s; it cannot be kept aside (%s), so it will not be written\n",
                 path, reason, FileStatusText(keeping));
}

// A save killed part-way leaves its temporary file behind, as large as the
// file it was to replace. Only the one engine that writes may remove them: any
// other running copy could be in the middle of its own save.
void RemoveTemporariesOfKilledSaves() {
    if (!LearnFileIsWritten()) return;
    RemoveStaleTemporaries(MakeFilePath(LearnDir, LEARN_FILE_NAME));
    RemoveStaleTemporaries(MakeFilePath(LearnDir, GAME_FILE_NAME));
}

// The words of a status for a message, with the system's reason where one
// lies under it; a folder start-up could not make is the reason it names.
const char *ReasonText(FileStatus status, char *out, size_t size) {
    if (LearnDirProblem[0] != '\0' && (status == FILE_MISSING || status == FILE_CREATE_FAILED))
        return LearnDirProblem;
    bool system = status == FILE_CREATE_FAILED || status == FILE_WRITE_FAILED ||
                  status == FILE_REPLACE_FAILED || status == FILE_UNREADABLE;
    if (!system || FileSystemError == 0) return FileStatusText(status);
    std::snprintf(out, size, "%s (%s)", FileStatusText(status), std::strerror(FileSystemError));
    return out;
}

// This run's table beside the learn file as "NAME.unmerged" (or the next free
// name), whatever stands at the learn file's own name. The message starts with
// `what` and says where the table went, or why it could go nowhere.
void KeepTableBeside(const char *path, const char *what) {
    char kept[FILE_PATH_BYTES], reason[FILE_PATH_BYTES];
    FileStatus status = FILE_OK;
    if (LearnSaveBeside(path, UNMERGED_SUFFIX, kept, sizeof kept, &status)) {
        std::fprintf(stderr, "# learn file %s %s; this run's written as %s\n", path, what, kept);
        return;
    }
    std::fprintf(stderr, "# learn file %s %s; this run's not written: %s\n", path, what,
                 ReasonText(status, reason, sizeof reason));
}

// Another program wrote the learn file while this run went on (another
// engine's end, the learn tool's merge): what it wrote is merged into this
// run's table before the table is written, or, when it cannot be, this run's
// table goes to a name of its own beside it. Nothing either wrote is lost. 0
// when the table went beside the file (or nowhere), so the file itself is not
// to be written. Called under the write lock, so no other writer comes between
// this look and the rename.
int KeepChangesOfOthers(const char *path) {
    FileIdentity now = IdentifyFile(path);
    if (!now.present || SameFile(now, LearnFileAtStart)) return 1;
    long added = 0;
    FileStatus merging = FILE_OK;
    if (LearnMerge(path, &added, &merging)) {
        std::fprintf(
            stderr,
            "# learn file %s was changed by another program; merged with this run's (%ld new positions)\n",
            path, added);
        return 1;
    }
    char what[FILE_PATH_BYTES];
    std::snprintf(what, sizeof what, "was changed by another program and cannot be merged (%s)",
                  FileStatusText(merging));
    KeepTableBeside(path, what);
    return 0;
}

// The learn file itself could not take the table: it goes beside it.
void ReportUnwritten(const char *path, FileStatus status, const char *lead) {
    char reason[FILE_PATH_BYTES], what[2 * FILE_PATH_BYTES];
    std::snprintf(what, sizeof what, "not written: %s%s", lead, ReasonText(status, reason, sizeof reason));
    KeepTableBeside(path, what);
    std::fputs("error write learn file\n", stderr);
}

}  // namespace

int SecondInstance = 0;

namespace {

// The instance marker is a socket bound in the abstract namespace: the kernel
// drops the name when the process ends in any way, a crash or a kill included,
// so a dead engine can never leave learning disabled behind it. The name ends
// in the user's number: each user learns in a learn file of their own, so one
// user's engine must not keep another's from writing. Any local user can bind
// any abstract name, though, so the name alone proves nothing: the holder must
// answer a connection, and the kernel then vouches for its user.
constexpr char INSTANCE_NAME[] = "tarnvik.instance.";
// Connections of engines asking who holds the marker that may wait at once;
// the holder's thread takes each as it comes.
constexpr int MARKER_BACKLOG = 16;

// The address of a name in the abstract namespace; its length, 0 when the name does not fit.
socklen_t AbstractAddress(const char *name, sockaddr_un *address) {
    memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    const size_t length = strlen(name);
    if (length + 1 > sizeof address->sun_path) return 0;
    // sun_path[0] stays 0: that selects the abstract namespace.
    memcpy(address->sun_path + 1, name, length);
    return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + length);
}

// Takes every connection to the marker and closes it at once: the asker has
// learnt who holds the marker when its connection was made, and taken
// connections cannot fill the queue, however many engines start. A failure
// other than an interruption ends the thread; askers then find the queue full
// and, unable to tell, write their learn file too, which its lock keeps safe.
void AnswerMarkerAskers(int marker) {
    for (;;) {
        int asker = accept4(marker, nullptr, nullptr, SOCK_CLOEXEC);
        if (asker >= 0)
            close(asker);
        else if (errno != EINTR && errno != ECONNABORTED)
            return;
    }
}

}  // namespace

int TakeInstanceMarker(const char *name) {
    sockaddr_un address;
    const socklen_t length = AbstractAddress(name, &address);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (length == 0 || fd < 0) {
        if (fd >= 0) close(fd);
        return 0;
    }
    if (bind(fd, reinterpret_cast<const sockaddr *>(&address), length) != 0) {
        close(fd);
        return 0;
    }
    // Held from here on, kept open until the process ends; answering askers is
    // a courtesy that only a full queue would miss.
    if (listen(fd, MARKER_BACKLOG) == 0) {
        try {
            std::thread(AnswerMarkerAskers, fd).detach();
        } catch (...) {
        }
    }
    return 1;
}

int MarkerHeldByUser(const char *name, unsigned user) {
    sockaddr_un address;
    const socklen_t length = AbstractAddress(name, &address);
    // Non-blocking: a holder whose queue is full refuses at once instead of keeping this engine waiting.
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (length == 0 || fd < 0) {
        if (fd >= 0) close(fd);
        return 0;
    }
    // The kernel records the holder's user when it starts listening, and
    // hands it to whoever connects: that user cannot be forged.
    ucred holder{};
    socklen_t size = sizeof holder;
    const int held = connect(fd, reinterpret_cast<const sockaddr *>(&address), length) == 0 &&
                     getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &holder, &size) == 0 && size == sizeof holder &&
                     holder.uid == user;
    close(fd);
    return held ? 2 : 0;
}

int CheckSecondInstance() {
    char name[sizeof INSTANCE_NAME + 16];
    std::snprintf(name, sizeof name, "%s%u", INSTANCE_NAME, unsigned(getuid()));
    if (TakeInstanceMarker(name)) return 0;
    // Only a marker held by an engine of this user turns learning off: a name
    // taken by another user, or by anything that does not answer, proves
    // nothing, and this engine writes its learn file under the file's lock,
    // which keeps any other writer's work.
    return MarkerHeldByUser(name, unsigned(getuid()));
}

LearnWrite ConfiguredLearnWrite() {
    const char *value = GetConfigValue(LEARN_WRITE_KEY);
    if (strcmp(value, LEARN_WRITE_OFF) == 0) return LEARN_WRITE_DISABLED;
    if (strcmp(value, LEARN_WRITE_EVEN_WITHOUT_BOOK) == 0) return LEARN_WRITE_ALWAYS;
    return LEARN_WRITE_ENABLED;
}

int RunWritesLearnFile(int frontEndChoice) {
    if (SecondInstance != 0) return 0;
    if (frontEndChoice >= 0) return frontEndChoice != 0;
    return ConfiguredLearnWrite() != LEARN_WRITE_DISABLED;
}

int LoadLearnedOrBook(FILE *messages, int builtInSettings) {
    RemoveTemporariesOfKilledSaves();
    const char *learnPath = MakeFilePath(LearnDir, LEARN_FILE_NAME);
    FileStatus learn = FILE_OK;
    if (LinksAreTrusted(learnPath, &learn)) {
        // Held from before the read, so the learn tool refuses to replace the
        // file under this run; a lock that cannot be taken now is tried again
        // at the end, and its failure said then.
        if (LearnFileIsWritten() && LearnLock.file < 0)
            TakeFileLock(&LearnLock, learnPath, FILE_LOCK_RUN, 0, RUN_LOCK_WAIT_MS, nullptr);
        LearnFileAtStart = IdentifyFile(learnPath);
        if (LearnLoad(learnPath, &learn)) return 1;
    }
    BookClear();
    if (learn != FILE_MISSING) ReportRefusedLearnFile(learnPath, learn);
    LearnFileAtStart = IdentifyFile(learnPath);  // gone when it was kept aside
    std::fputs("# learn file notfound, load book-file \n", stderr);

    // The learn file written at the end takes the book's place for good, so a
    // book that gives no positions is reported before that happens.
    const char *bookPath = MakeFilePath(DataDir, BOOK_FILE_NAME);
    FileStatus book = FILE_OK;
    if (BookLoad(bookPath, &book, messages)) {
        BookUnread = book != FILE_OK || BookCount() == 0;
        if (book != FILE_OK)
            std::fprintf(stderr, "# book file %s refused: %s; no book positions\n", bookPath,
                         FileStatusText(book));
        else if (BookCount() == 0)
            std::fprintf(stderr, "# book file %s holds no usable line; no book positions\n", bookPath);
        return 1;
    }
    if (book != FILE_MISSING)
        std::fprintf(stderr, "# book file %s refused: %s\n", bookPath, FileStatusText(book));
    if (builtInSettings && book == FILE_MISSING) {
        // A bare program plays on without a book; what it learns from its
        // searches alone is not written unless asked, as for any unread book.
        BookUnread = 1;
        std::fprintf(stderr, "# no book file %s: no book positions\n", bookPath);
        return 1;
    }
    std::fputs("book file notfound  \n", stderr);
    ReleaseFileLock(&LearnLock);  // the run ends here, writing nothing
    return 0;
}

void WriteLearned() {
    // Only the engine that found no other one of this user running writes the
    // learn file. A refused learn file still in its place is never written over.
    if (SecondInstance != 0 || KeepRefusedLearnFile) return;
    const char *path = MakeFilePath(LearnDir, LEARN_FILE_NAME);
    if (BookUnread && ConfiguredLearnWrite() != LEARN_WRITE_ALWAYS) {
        std::fprintf(stderr,
                     "# learn file %s not written: the book was not read, and this run's searches alone "
                     "would take its place (learn file write=\"%s\" writes them)\n",
                     path, LEARN_WRITE_EVEN_WITHOUT_BOOK);
        return;
    }
    // One writer at a time from the look at the file to the rename: another
    // engine ending now, or the learn tool, waits for this write or this one
    // for theirs, and the later merges what the earlier wrote.
    FileStatus status = FILE_OK;
    if (!TakeFileLock(&LearnLock, path, FILE_LOCK_WRITE, 1, WRITE_LOCK_WAIT_MS, &status)) {
        // A planted link or a missing folder stops the lock as it would stop
        // the write: the message names the file's own trouble.
        bool lockItself = status == FILE_HELD || status == FILE_LOCK_UNSAFE || status == FILE_CREATE_FAILED;
        ReportUnwritten(path, status, lockItself ? "its lock cannot be taken: " : "");
    } else if (KeepChangesOfOthers(path) && !LearnSave(path, &status)) {
        ReportUnwritten(path, status, "");
    }
    ReleaseFileLock(&LearnLock);
}

void EndRun(int frontEndChoice) {
    if (RunWritesLearnFile(frontEndChoice)) WriteLearned();
    ReleaseFileLock(&LearnLock);  // a run that writes nothing still held it
}
