// The frame of one run: where the data files are, whether another engine of
// this user is already running, the console, the banner, building the tables
// and loading the data files (the learn file's part is app/learnfile.cpp).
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
#include <thread>

#include "config/config.h"
#include "app/learnfile.h"
#include "app/startup.h"
#include "app/hashsize.h"
#include "board/board.h"
#include "book/book.h"
#include "eval/eval.h"
#include "search/search.h"
#include "search/strength.h"
#include "search/trans.h"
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
// so a dead engine can never leave learning disabled behind it. The name ends
// in the user's number: each user learns in a learn file of their own, so one
// user's engine must not keep another's from writing. Any local user can bind
// any abstract name, though, so the name alone proves nothing: the holder must
// answer a connection, and the kernel then vouches for its user.
constexpr char INSTANCE_NAME[] = "tarnvik.instance.";
// Connections of engines asking who holds the marker that may wait at once;
// the holder's thread takes each as it comes.
constexpr int MARKER_BACKLOG = 16;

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
// bases count, as the XDG rules say. Made when missing; when it cannot be, it
// is still the learn file's folder, and the end of the run names it and why.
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
    if (!MakeDirs(path)) NoteLearnDirProblem(path, errno);
    JoinText(out, size, path);
    return true;
}

// The folder that holds the program's files: the program's directory, or the
// working folder when the program's name has no '/' (a name cut at a '\\'
// names files in the working folder, as the data files are found).
const char *ProgramFolder() { return strchr(ProgramDir, '/') != nullptr ? ProgramDir : "."; }

}  // namespace

void FindDataDirs() {
    // The files beside the program, in a directory the user can write: today's
    // layout, used as it always was.
    if (NameExists(MakeFilePath(ProgramDir, CONFIG_FILE_NAME))) {
        if (access(ProgramFolder(), W_OK) == 0) return;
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

namespace {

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

int InitEngine(FILE *messages) {
    InitAttackTables();
    int hashSize = 0;
    if (!ReadHashSize(GetConfigValue("hash size"), &hashSize, messages)) return 0;
    // Tables larger than the machine can give would not let the engine start:
    // the largest that fit are made instead, and the setting's fate is told.
    int fitting = hashSize;
    while (fitting >= HASH_SIZE_MIN && !HashSizeFits(fitting)) fitting -= 2;
    if (fitting < HASH_SIZE_MIN) fitting = hashSize;  // HashInit reports why not
    if (fitting != hashSize)
        std::fprintf(stderr, "# error: \"hash size\"=%d needs more memory than the machine has; %d in use \n",
                     hashSize, fitting);
    if (!HashInit(fitting, ConfiguredThreads(), messages)) return 0;
    BuildEvalTables();
    return 1;
}

SearchInput PlayInput(int64_t budget) {
    SearchInput input = {};
    input.budget = budget;
    input.useBook = strcmp(GetConfigValue("book move"), "auto") == 0;
    input.playStyle = FindPlayStyle(GetConfigValue("play style"));
    input.lastIteration = LAST_ITERATION;
    input.threads = ConfiguredThreads();
    input.strengthElo = ConfiguredStrength();
    input.paceLimited = 1;
    return input;
}

int ReportUnknownPlayStyle() {
    const int style = PlayStyle >= 0 && PlayStyle < PLAY_STYLES ? PlayStyle : AttackMid;
    std::fprintf(stderr, "# error: play style unknow \n");
    std::fprintf(stderr, "#        use default play style - <%s> \n", PlayStyleName[style]);
    return style;
}

int ConfiguredStrength() {
    int64_t elo = 0;
    ReadInteger(GetConfigValue("strength"), WHITE_SPACE, STRENGTH_FULL_ELO, &elo);
    return StrengthLevelOf(elo);
}

int ConfiguredThreads() {
    int64_t threads = 1;
    ReadInteger(GetConfigValue("threads"), WHITE_SPACE, MAX_SEARCH_THREADS, &threads);
    return SearchThreadsFor(int(threads));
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
    return InitEngine(messages) && SetStartPosition() && LoadLearnedOrBook(messages, BuiltInSettings);
}

void PrintPrompts() {
    std::printf("# <help> - help \n");
    std::printf("# move: ? \n");
}
