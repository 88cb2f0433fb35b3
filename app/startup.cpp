// The frame of one run: where the data files are, whether another engine is
// already running, the console, the banner, building the tables, loading what
// was learnt (or the book) and writing it back at the end.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "config/config.h"
#include "app/startup.h"
#include "board/board.h"
#include "book/book.h"
#include "eval/eval.h"
#include "search/search.h"
#include "util/files.h"
#include "util/text.h"

char ProgramDir[TEXT_BUFFER_BYTES];
char DataDir[TEXT_BUFFER_BYTES];
char LearnDir[TEXT_BUFFER_BYTES];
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

// An installed engine's data relative to its executable: PREFIX/games/ holds
// the programs and PREFIX/share/games/tarnvik/ their data, so any prefix and a
// staged (DESTDIR) installation find their own.
constexpr char INSTALLED_DATA_DIR[] = "../share/games/tarnvik/";
// Under $XDG_DATA_HOME, else under ~/.local/share.
constexpr char USER_DATA_DIR[] = "tarnvik/";
constexpr char DEFAULT_DATA_HOME[] = "/.local/share/";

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
    JoinText(DataDir, sizeof DataDir, ProgramDir);
    JoinText(LearnDir, sizeof LearnDir, ProgramDir);
}

namespace {

bool NameExists(const char *path) {
    struct stat info;
    return lstat(path, &info) == 0;
}

// The directory of the running executable itself, whatever name it was started
// by (a bare name found on the PATH included), with its final '/'.
bool ExecutableDir(char *out, size_t size) {
    char exe[FILE_PATH_BYTES];
    ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0) return false;
    exe[length] = '\0';
    char *slash = strrchr(exe, '/');
    if (slash == nullptr || size_t(slash - exe) + 2 > size) return false;
    slash[1] = '\0';
    JoinText(out, size, exe);
    return true;
}

// Makes every missing directory of `path` (which ends in '/'), private to the
// user as the XDG directories are.
bool MakeDirs(char *path) {
    for (char *slash = strchr(path + 1, '/'); slash != nullptr; slash = strchr(slash + 1, '/')) {
        *slash = '\0';
        bool made = mkdir(path, 0700) == 0 || errno == EEXIST;
        *slash = '/';
        if (!made) return false;
    }
    return true;
}

// $XDG_DATA_HOME/tarnvik/, else $HOME/.local/share/tarnvik/; only absolute
// bases count, as the XDG rules say.
bool UserDataDir(char *out, size_t size) {
    const char *xdg = std::getenv("XDG_DATA_HOME");
    const char *home = std::getenv("HOME");
    char base[FILE_PATH_BYTES];
    if (xdg != nullptr && xdg[0] == '/')
        JoinText(base, sizeof base, xdg, "/");
    else if (home != nullptr && home[0] == '/')
        JoinText(base, sizeof base, home, DEFAULT_DATA_HOME);
    else
        return false;
    char path[FILE_PATH_BYTES];
    JoinText(path, sizeof path, base, USER_DATA_DIR);
    if (strlen(path) + 1 >= size || strlen(path) + 1 >= sizeof path - 1) return false;
    if (!MakeDirs(path)) return false;
    JoinText(out, size, path);
    return true;
}

}  // namespace

void FindDataDirs() {
    const char *here = ProgramDir[0] != '\0' ? ProgramDir : ".";
    // The files beside the program, in a directory the user can write: today's
    // layout, used as it always was.
    if (NameExists(MakeFilePath(ProgramDir, CONFIG_FILE_NAME))) {
        if (access(here, W_OK) == 0) return;
    } else {
        // Started by a name that does not lead to the program (a bare name
        // found on the PATH): the files beside the executable itself, else the
        // installed data directory.
        char exeDir[TEXT_BUFFER_BYTES], installed[TEXT_BUFFER_BYTES];
        if (!ExecutableDir(exeDir, sizeof exeDir)) return;
        JoinText(installed, sizeof installed, exeDir, INSTALLED_DATA_DIR);
        if (NameExists(MakeFilePath(exeDir, CONFIG_FILE_NAME))) {
            JoinText(DataDir, sizeof DataDir, exeDir);
            if (access(exeDir, W_OK) == 0) {
                JoinText(LearnDir, sizeof LearnDir, exeDir);
                return;
            }
        } else if (NameExists(MakeFilePath(installed, CONFIG_FILE_NAME))) {
            JoinText(DataDir, sizeof DataDir, installed);
        } else {
            return;  // nothing anywhere: start-up says the configuration is missing
        }
    }
    // An installed program's directory is the system's, shared by every user
    // and left to the package manager: what a user learns is theirs.
    char user[TEXT_BUFFER_BYTES];
    if (UserDataDir(user, sizeof user)) JoinText(LearnDir, sizeof LearnDir, user);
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

const char *EngineVersion() { return VERSION_TEXT; }

void PrintBanner(FILE *messages) {
    std::fprintf(messages, "# Chess, %s, %s \n", VERSION_TEXT, BUILD_DATE_TEXT);
    if (SecondInstance == 2) std::fprintf(messages, "# warning: tarnvik(2): learn file write disable \n");
}

namespace {

// Set when the run found no configuration and took the front end's built-in
// settings: a missing book then means no book positions rather than no start.
int BuiltInSettings = 0;

// The configuration file, else, when there is none anywhere and the front end
// has settings of its own, those. A name that is there but refused (a
// directory, a device, a dangling link) stays an error: the user put it there.
int LoadSettings(const char *builtInConfig) {
    const char *path = MakeFilePath(DataDir, CONFIG_FILE_NAME);
    if (ReadConfig(path)) return 1;
    if (builtInConfig == nullptr || NameExists(path) || !ReadConfigText(builtInConfig)) {
        std::fputs("conf.file not found\n", stderr);
        return 0;
    }
    BuiltInSettings = 1;
    char exeDir[TEXT_BUFFER_BYTES];
    const char *looked = ExecutableDir(exeDir, sizeof exeDir) ? exeDir : DataDir[0] != '\0' ? DataDir : "./";
    std::fprintf(stderr,
                 "# %s not found in %s nor in the installed data folder: built-in settings as shipped\n",
                 CONFIG_FILE_NAME, looked);
    return 1;
}

}  // namespace

int LoadEngine(FILE *messages, const char *builtInConfig) {
    FindDataDirs();
    if (!LoadSettings(builtInConfig)) return 0;
    return InitEngine(messages) && SetStartPosition() && LoadLearnedOrBook();
}

namespace {

// Set when a learn file was refused and stays where it was (not kept aside):
// the end of the run then leaves it alone rather than write over it, whatever
// a front end's own learn setting says.
int KeepRefusedLearnFile = 0;

// Set when the book could not be read for a run that loaded no learn file: what
// such a run learns is its searches alone, and written as the learn file it
// would take the book's place at every later start.
int BookUnread = 0;

// The learn file as this run found it, so that the end of the run can tell
// whether another program (the learn tool, say) wrote it in the meantime.
FileIdentity LearnFileAtStart = {};

// Held open with a shared lock by the engine that will write the learn file at
// its end; the learn tool refuses to write a file locked so.
int LearnFileLock = -1;

// The value of "learn file write" that writes the learn file even from a run
// whose book could not be read.
constexpr const char *LEARN_WRITE_ALWAYS = "always";

bool LearnFileIsWritten() {
    return SecondInstance == 0 && strcmp(GetConfigValue("learn file write"), "disable") != 0;
}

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

}  // namespace

int LoadLearnedOrBook() {
    RemoveTemporariesOfKilledSaves();
    const char *learnPath = MakeFilePath(LearnDir, LEARN_FILE_NAME);
    FileStatus learn = FILE_OK;
    if (LinksAreTrusted(learnPath, &learn)) {
        if (LearnFileIsWritten() && LearnFileLock < 0) LearnFileLock = LockFile(learnPath, 0, nullptr);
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
    if (BookLoad(bookPath, &book)) {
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
    if (BuiltInSettings && book == FILE_MISSING) {
        // A bare program plays on without a book; what it learns from its
        // searches alone is not written unless asked, as for any unread book.
        BookUnread = 1;
        std::fprintf(stderr, "# no book file %s: no book positions\n", bookPath);
        return 1;
    }
    std::fputs("book file notfound  \n", stderr);
    return 0;
}

void PrintPrompts() {
    std::printf("# <help> - help \n");
    std::printf("# move: ? \n");
}

namespace {

// Another program wrote the learn file while this run went on (the learn
// tool's merge, say): what it wrote is merged into this run's table before the
// table is written, or, when it cannot be, this run's table goes to a name of
// its own beside it. Nothing either wrote is lost. 0 when the table went
// beside the file (or nowhere), so the file itself is not to be written.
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
    char beside[FILE_PATH_BYTES];
    struct stat info;
    int n = 0;
    for (; n < 100; n++) {
        if (n == 0)
            std::snprintf(beside, sizeof beside, "%s.unmerged", path);
        else
            std::snprintf(beside, sizeof beside, "%s.unmerged.%d", path, n);
        if (lstat(beside, &info) != 0) break;
    }
    FileStatus status = n < 100 ? FILE_OK : FILE_NO_FREE_NAME;
    if (status == FILE_OK && LearnSave(beside, &status)) {
        std::fprintf(stderr,
                     "# learn file %s was changed by another program and cannot be merged (%s); this run's "
                     "written as %s\n",
                     path, FileStatusText(merging), beside);
        return 0;
    }
    std::fprintf(stderr,
                 "# learn file %s was changed by another program and cannot be merged (%s); this run's "
                 "not written: %s\n",
                 path, FileStatusText(merging), FileStatusText(status));
    return 0;
}

}  // namespace

void WriteLearned() {
    // Only the engine that found no other one running writes the learn file,
    // so two engines never overwrite each other's knowledge.
    // A refused learn file still in its place is never written over.
    if (SecondInstance != 0 || KeepRefusedLearnFile) return;
    const char *path = MakeFilePath(LearnDir, LEARN_FILE_NAME);
    if (BookUnread && strcmp(GetConfigValue("learn file write"), LEARN_WRITE_ALWAYS) != 0) {
        std::fprintf(stderr,
                     "# learn file %s not written: the book was not read, and this run's searches alone "
                     "would take its place (learn file write=\"%s\" writes them)\n",
                     path, LEARN_WRITE_ALWAYS);
        return;
    }
    if (!KeepChangesOfOthers(path)) return;
    FileStatus status = FILE_OK;
    if (LearnSave(path, &status)) return;
    std::fprintf(stderr, "# learn file %s not written: %s\n", path, FileStatusText(status));
    std::fputs("error write learn file\n", stderr);
}

void EndRun() {
    if (strcmp(GetConfigValue("learn file write"), "disable") == 0) return;
    WriteLearned();
}
