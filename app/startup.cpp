// The frame of one run: where the data files are, whether another engine is
// already running, the console, the banner, building the tables, loading what
// was learnt (or the book) and writing it back at the end.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "config/config.h"
#include "app/engine.h"
#include "board/board.h"
#include "book/book.h"
#include "eval/eval.h"
#include "search/search.h"
#include "util/files.h"
#include "util/text.h"

char ProgramDir[TEXT_BUFFER_BYTES];
int SecondInstance = 0;

namespace {

constexpr const char *VERSION_TEXT = "3.2.x.s.x";
constexpr const char *BUILD_DATE_TEXT = "Sep 14 2011";

// A returned path stays valid for eight further calls, which is enough for
// every caller to use it before it is overwritten.
constexpr int PATH_BUFFERS = 8;
char PathBuffer[PATH_BUFFERS][TEXT_BUFFER_BYTES];
int LastPathBuffer = PATH_BUFFERS - 1;

// The instance marker is a socket bound in the abstract namespace: the kernel
// drops the name when the process ends in any way, a crash or a kill included,
// so a dead engine can never leave learning disabled behind it.
constexpr char INSTANCE_NAME[] = "tarnvik.instance";

}  // namespace

void JoinText(char *out, size_t size, const char *first, const char *second) {
    if (size == 0) return;
    size_t at = 0;
    for (const char *text : {first, second}) {
        for (; text != nullptr && *text != '\0' && at + 1 < size; text++) out[at++] = *text;
    }
    out[at] = '\0';
}

const char *MakeFilePath(const char *dir, const char *name) {
    LastPathBuffer = (LastPathBuffer + 1) % PATH_BUFFERS;
    char *path = PathBuffer[LastPathBuffer];
    JoinText(path, TEXT_BUFFER_BYTES, dir, name);
    return path;
}

// The directory is everything up to and including the last '/'; only a path
// without any '/' is cut at its last '\\'. No separator means the current
// directory, written as the empty text.
void SetProgramDir(const char *argv0) {
    JoinText(ProgramDir, sizeof ProgramDir, argv0);
    char *separator = strrchr(ProgramDir, '/');
    if (separator == nullptr) separator = strrchr(ProgramDir, '\\');
    if (separator != nullptr)
        separator[1] = '\0';
    else
        ProgramDir[0] = '\0';
}

int CheckSecondInstance() {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_un address;
    memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // sun_path[0] stays 0: that selects the abstract namespace.
    memcpy(address.sun_path + 1, INSTANCE_NAME, sizeof INSTANCE_NAME - 1);
    socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + sizeof INSTANCE_NAME - 1);
    if (bind(fd, reinterpret_cast<const sockaddr *>(&address), length) == 0) return 0;  // kept open
    int error = errno;
    close(fd);
    return error == EADDRINUSE ? 2 : 0;
}

int InitEngine(FILE *messages) {
    InitAttackTables();
    if (!HashInit(GetConfigValue("hash size"), messages)) return 0;
    BuildEvalTables();
    return 1;
}

SearchInput PlayInput(int64_t budget) {
    SearchInput input = {};
    input.budget = budget;
    input.useBook = strcmp(GetConfigValue("book move"), "auto") == 0;
    input.playStyle = GetConfigValue("play style");
    input.lastIteration = LAST_ITERATION;
    input.threads = ConfiguredThreads();
    return input;
}

int ConfiguredThreads() {
    int64_t threads = 1;
    ReadInteger(GetConfigValue("threads"), WHITE_SPACE, MAX_SEARCH_THREADS, &threads);
    return threads < 1 ? 1 : int(threads);
}

void MakeConsoleUnbuffered() {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stdin, nullptr, _IONBF, 0);
}

void PrintBanner(FILE *messages) {
    std::fprintf(messages, "# Chess, %s, %s \n", VERSION_TEXT, BUILD_DATE_TEXT);
    if (SecondInstance == 2) std::fprintf(messages, "# warning: tarnvik(2): learn file write disable \n");
}

int LoadEngine(FILE *messages) {
    if (!ReadConfig(MakeFilePath(ProgramDir, CONFIG_FILE_NAME))) {
        std::fputs("conf.file not found\n", stderr);
        return 0;
    }
    return InitEngine(messages) && SetStartPosition() && LoadLearnedOrBook();
}

namespace {

// Set when a learn file was refused and stays where it was (not kept aside):
// the end of the run then leaves it alone rather than write over it, whatever
// a front end's own learn setting says.
int KeepRefusedLearnFile = 0;

bool LearnFileIsWritten() {
    return SecondInstance == 0 && strcmp(GetConfigValue("learn file write"), "disable") != 0;
}

// A learn file that is there but refused may hold all the engine ever learnt,
// so before this run's write could replace it, it moves to a name of its own.
// A directory, FIFO or device is never replaced by the writer, so it stays put.
void ReportRefusedLearnFile(const char *path, FileStatus why) {
    const char *reason = FileStatusText(why);
    if (why == FILE_NOT_REGULAR || !LearnFileIsWritten()) {
        std::fprintf(stderr, "# learn file %s refused: %s; left as it is\n", path, reason);
        // The writer never replaces a file that is not regular; any other
        // refused file left here must outlive a later write this run may make.
        if (why != FILE_NOT_REGULAR) KeepRefusedLearnFile = 1;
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
    RemoveStaleTemporaries(MakeFilePath(ProgramDir, LEARN_FILE_NAME));
    RemoveStaleTemporaries(MakeFilePath(ProgramDir, GAME_FILE_NAME));
}

}  // namespace

int LoadLearnedOrBook() {
    RemoveTemporariesOfKilledSaves();
    const char *learnPath = MakeFilePath(ProgramDir, LEARN_FILE_NAME);
    FileStatus learn = FILE_OK;
    if (LearnLoad(learnPath, &learn)) return 1;
    BookClear();
    if (learn != FILE_MISSING) ReportRefusedLearnFile(learnPath, learn);
    std::fputs("# learn file notfound, load book-file \n", stderr);

    // The learn file written at the end takes the book's place for good, so a
    // book that gives no positions is reported before that happens.
    const char *bookPath = MakeFilePath(ProgramDir, BOOK_FILE_NAME);
    FileStatus book = FILE_OK;
    if (BookLoad(bookPath, &book)) {
        if (book != FILE_OK)
            std::fprintf(stderr, "# book file %s refused: %s; no book positions\n", bookPath,
                         FileStatusText(book));
        else if (BookCount() == 0)
            std::fprintf(stderr, "# book file %s holds no usable line; no book positions\n", bookPath);
        return 1;
    }
    if (book != FILE_MISSING)
        std::fprintf(stderr, "# book file %s refused: %s\n", bookPath, FileStatusText(book));
    std::fputs("book file notfound  \n", stderr);
    return 0;
}

void PrintPrompts() {
    std::printf("# <help> - help \n");
    std::printf("# move: ? \n");
}

void WriteLearned() {
    // Only the engine that found no other one running writes the learn file,
    // so two engines never overwrite each other's knowledge.
    // A refused learn file still in its place is never written over.
    if (SecondInstance != 0 || KeepRefusedLearnFile) return;
    const char *path = MakeFilePath(ProgramDir, LEARN_FILE_NAME);
    FileStatus status = FILE_OK;
    if (LearnSave(path, &status)) return;
    std::fprintf(stderr, "# learn file %s not written: %s\n", path, FileStatusText(status));
    std::fputs("error write learn file\n", stderr);
}

void EndRun() {
    if (strcmp(GetConfigValue("learn file write"), "disable") == 0) return;
    WriteLearned();
}
