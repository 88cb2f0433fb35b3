// The data files' folders: the program's directory from the name it was
// started by, the executable's own directory, the installed data directory and
// the user's data directory (made when missing), and the paths made from them.
#include "app/datafiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "util/text.h"

char ProgramDir[TEXT_BUFFER_BYTES];
char DataDir[TEXT_BUFFER_BYTES];
char LearnDir[TEXT_BUFFER_BYTES];
char LearnDirProblem[FILE_PATH_BYTES + 128] = "";

namespace {

// A returned path stays valid for eight further calls, which is enough for
// every caller to use it before it is overwritten.
constexpr int PATH_BUFFERS = 8;
char PathBuffer[PATH_BUFFERS][TEXT_BUFFER_BYTES];
int LastPathBuffer = PATH_BUFFERS - 1;

// An installed engine's data relative to its executable: PREFIX/games/ holds
// the programs and PREFIX/share/games/tarnvik/ their data, so any prefix and a
// staged (DESTDIR) installation find their own.
constexpr char INSTALLED_DATA_DIR[] = "../share/games/tarnvik/";
// Under $XDG_DATA_HOME, else under ~/.local/share.
constexpr char USER_DATA_DIR[] = "tarnvik/";
constexpr char DEFAULT_DATA_HOME[] = "/.local/share/";

}  // namespace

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

int NameExists(const char *path) {
    struct stat info;
    return lstat(path, &info) == 0;
}

int ExecutableDir(char *out, size_t size) {
    char exe[FILE_PATH_BYTES];
    ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0) return 0;
    exe[length] = '\0';
    char *slash = strrchr(exe, '/');
    if (slash == nullptr || size_t(slash - exe) + 2 > size) return 0;
    slash[1] = '\0';
    JoinText(out, size, exe);
    return 1;
}

namespace {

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

void NoteLearnDirProblem(const char *folder, int error) {
    std::snprintf(LearnDirProblem, sizeof LearnDirProblem, "the folder %s cannot be made (%s)", folder,
                  std::strerror(error));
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
    // The files beside the program, in a directory the user can write: the
    // learn file and the game file go beside them.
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
