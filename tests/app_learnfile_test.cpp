// Writers of one learn file meeting: engines ending together, an engine and
// the learn tool, two tools, and a writer that waits for another's lock; a
// run's table that cannot go into the learn file; engines of two users; and
// the folders a start-up picks for the learn file. Each writer's records must
// end up in the learn file or in the file its message names.
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "board/board.h"
#include "book/book.h"
#include "tests/engine_support.h"
#include "util/filelock.h"

namespace {

constexpr int REPLY_MS = 20000;

std::string ReadText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

// A position of its own for every number: the black king on e8, the white
// king on the first rank and a rook off the e-file on ranks 2 to 6.
std::string PositionFen(int n) {
    const int rookFiles[] = {0, 1, 2, 3, 5, 6, 7};
    char board[8][8];
    for (auto &rank : board)
        for (char &square : rank) square = '.';
    board[7][4] = 'k';
    board[0][n % 8] = 'K';
    board[1 + (n / 56) % 5][rookFiles[(n / 8) % 7]] = 'R';
    std::string fen;
    for (int rank = 7; rank >= 0; rank--) {
        int empty = 0;
        for (char square : board[rank]) {
            if (square == '.') {
                empty++;
                continue;
            }
            if (empty) fen += std::to_string(empty);
            empty = 0;
            fen += square;
        }
        if (empty) fen += std::to_string(empty);
        if (rank) fen += '/';
    }
    return fen + " w - - 0 1";
}

// The position's text as the learn file holds it.
std::string PositionText(const std::string &fen) {
    EXPECT_EQ(ReadFen(fen.c_str()), 1) << fen;
    char text[FEN_BUFFER_BYTES];
    WriteFen(text);
    return text;
}

// The positions of a learn file; empty when it cannot be loaded.
std::set<std::string> Positions(const std::string &path) {
    std::set<std::string> found;
    BookClear();
    if (LearnLoad(path.c_str()))
        for (const BookEntry *head : BookTable)
            for (const BookEntry *e = head; e; e = e->next) found.insert(e->text);
    BookClear();
    return found;
}

// A learn file of the given positions, as a search of depth 5 leaves them.
void MakeLearnFile(const std::string &path, const std::vector<int> &positions) {
    BookClear();
    for (int n : positions) {
        ASSERT_EQ(ReadFen(PositionFen(n).c_str()), 1);
        BookEntry *entry = BookNewEntry();
        ASSERT_NE(entry, nullptr);
        entry->depth = 5;
        BookInsert(entry);
    }
    ASSERT_EQ(LearnSave(path.c_str()), 1);
    BookClear();
}

// The file an end-of-run or tool message says a table was written to instead.
std::string NamedFile(const std::string &messages) {
    const std::string mark = "written as ";
    size_t at = messages.find(mark);
    if (at == std::string::npos) return "";
    size_t end = messages.find('\n', at);
    return messages.substr(at + mark.size(), end - at - mark.size());
}

enum WriterKind { ENGINE, TOOL };

// One program that writes the learn file: an engine that searched positions of
// its own, or the learn tool merging a file of positions into it.
struct Writer {
    WriterKind kind;
    std::vector<std::string> positions;  // texts its success promises
    std::unique_ptr<PipedEngine> engine;
    pid_t tool = -1;
    std::string input;  // the tool's file of positions
    std::string errors;
    int status = -1;
};

class LearnWriters : public EngineFolderTest {
protected:
    void SetUp() override {
        MakeFolder(TARNVIK_EXE, "tarnvik");
        ASSERT_EQ(system(("cp '" TARNVIK_LEARN_EXE "' '" + dir + "/'").c_str()), 0);
    }

    std::string Path(const std::string &name) const { return dir + "/" + name; }

    // An engine that has searched the positions numbered from `first`.
    void StartEngine(Writer *w, int id, int first, int count) {
        w->kind = ENGINE;
        w->errors = Path("engine" + std::to_string(id) + ".err");
        w->engine = std::make_unique<PipedEngine>(Path("tarnvik"), dir, false, w->errors);
        w->engine->Send("xboard\nprotover 2\nnopost\nst 0.05\n");
        ASSERT_FALSE(w->engine->ReadUntil("feature done=1", REPLY_MS).empty());
        for (int n = first; n < first + count; n++) {
            w->engine->Send("setboard " + PositionFen(n) + "\ngo\n");
            std::vector<std::string> lines = w->engine->ReadUntil("move ", REPLY_MS);
            ASSERT_TRUE(!lines.empty() && lines.back().rfind("move ", 0) == 0) << PositionFen(n);
            w->positions.push_back(PositionText(PositionFen(n)));
        }
    }

    // The tool, ready to merge a file of its own positions into the learn file.
    void PrepareTool(Writer *w, int id, int first, int count) {
        w->kind = TOOL;
        w->input = Path("extra" + std::to_string(id) + ".lrn");
        w->errors = Path("tool" + std::to_string(id) + ".err");
        std::vector<int> numbers;
        for (int n = first; n < first + count; n++) {
            numbers.push_back(n);
            w->positions.push_back(PositionText(PositionFen(n)));
        }
        MakeLearnFile(w->input, numbers);
    }

    // The engine is told to quit; the tool starts.
    void Trigger(Writer *w) {
        if (w->kind == ENGINE) {
            w->engine->Send("quit\n");
            return;
        }
        w->tool = fork();
        if (w->tool == 0) {
            if (chdir(dir.c_str()) != 0 || !freopen("/dev/null", "wb", stdout) ||
                !freopen(w->errors.c_str(), "wb", stderr))
                _exit(101);
            execl("./tarnvik-learn", "tarnvik-learn", "merge", "tarnvik.lrn", "tarnvik.lrn", w->input.c_str(),
                  static_cast<char *>(nullptr));
            _exit(102);
        }
    }

    void Finish(Writer *w) {
        if (w->kind == ENGINE) {
            w->status = w->engine->Wait(REPLY_MS);
        } else {
            int status = 0;
            EXPECT_EQ(waitpid(w->tool, &status, 0), w->tool);
            w->status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        w->errors = ReadText(w->errors);
    }

    // Every record a writer reported as written is in the learn file or in the
    // file its message names; a refused tool said why and kept its input.
    void ExpectNothingLost(const Writer &w, const std::set<std::string> &final, const std::string &what) {
        if (w.kind == TOOL && w.status != 0) {
            EXPECT_NE(w.errors.find("tarnvik-learn: "), std::string::npos) << what;
            for (const std::string &p : w.positions) EXPECT_TRUE(Positions(w.input).count(p)) << what;
            return;
        }
        EXPECT_EQ(w.status, 0) << what << ": " << w.errors;
        std::string named = NamedFile(w.errors);
        std::set<std::string> beside = named.empty() ? std::set<std::string>{} : Positions(named);
        for (const std::string &p : w.positions)
            EXPECT_TRUE(final.count(p) || beside.count(p))
                << what << ": " << (w.kind == ENGINE ? "an engine's " : "the tool's ") << p << " lost\n"
                << w.errors;
    }
};

// Two writers end at nearly the same moment, in every pairing: whatever the
// order they reach the file in, the later takes in what the earlier wrote.
TEST_F(LearnWriters, WritersEndingTogetherLoseNothing) {
    struct Case {
        const char *what;
        WriterKind first, second;
        int gapMs;  // between the first's trigger and the second's
    } cases[] = {
        {"two engines quit together", ENGINE, ENGINE, 0},
        {"two engines quit 20 ms apart", ENGINE, ENGINE, 20},
        {"the tool as an engine quits", ENGINE, TOOL, 0},
        {"the tool 20 ms after an engine quits", ENGINE, TOOL, 20},
        {"an engine quits as the tool starts", TOOL, ENGINE, 0},
        {"two tools together", TOOL, TOOL, 0},
    };
    const std::vector<int> start = {300, 301, 302};
    int next = 0;
    for (const Case &c : cases) {
        for (int round = 0; round < 2; round++) {
            std::string what = std::string(c.what) + ", round " + std::to_string(round);
            MakeLearnFile(Path("tarnvik.lrn"), start);
            Writer writers[2];
            WriterKind kinds[2] = {c.first, c.second};
            for (int i = 0; i < 2; i++) {
                if (kinds[i] == ENGINE)
                    StartEngine(&writers[i], i, next, 2);
                else
                    PrepareTool(&writers[i], i, next, 2);
                next += 2;
            }
            Trigger(&writers[0]);
            if (c.gapMs) std::this_thread::sleep_for(std::chrono::milliseconds(c.gapMs));
            Trigger(&writers[1]);
            for (Writer &w : writers) Finish(&w);

            std::set<std::string> final = Positions(Path("tarnvik.lrn"));
            for (int n : start) EXPECT_TRUE(final.count(PositionText(PositionFen(n)))) << what;
            for (const Writer &w : writers) ExpectNothingLost(w, final, what);
            EXPECT_FALSE(Exists(Path("tarnvik.lrn.lock"))) << what << ": the last holder removes it";
            ASSERT_EQ(system(("rm -f '" + dir + "'/*.unmerged* '" + dir + "'/*.err").c_str()), 0);
        }
    }
}

// A writer that finds the lock held waits, and then reads the file the holder
// wrote, not the one it would have read before: the learn tool's inputs and
// an engine's merge at its end both come after the lock.
TEST_F(LearnWriters, AWriterWaitingForTheLockTakesInWhatTheHolderWrote) {
    for (WriterKind kind : {ENGINE, TOOL}) {
        const char *what = kind == ENGINE ? "an engine" : "the tool";
        MakeLearnFile(Path("tarnvik.lrn"), {300});
        Writer w;
        if (kind == ENGINE)
            StartEngine(&w, 0, 0, 1);
        else
            PrepareTool(&w, 0, 10, 1);
        FileLock held = NO_FILE_LOCK;
        ASSERT_EQ(TakeFileLock(&held, Path("tarnvik.lrn").c_str(), FILE_LOCK_WRITE, 1, 0, nullptr), 1);
        Trigger(&w);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // The holder's write: a position the waiting writer never saw.
        MakeLearnFile(Path("tarnvik.lrn"), {300, 400});
        ReleaseFileLock(&held);
        Finish(&w);
        EXPECT_EQ(w.status, 0) << what << ": " << w.errors;
        std::set<std::string> final = Positions(Path("tarnvik.lrn"));
        EXPECT_TRUE(final.count(PositionText(PositionFen(400)))) << what << ": the holder's record lost";
        for (const std::string &p : w.positions) EXPECT_TRUE(final.count(p)) << what;
    }
}

// The learn tool refuses to replace a learn file that a running engine will
// write at its end, and says so; the engine's end then writes both its own
// records and those already in the file.
TEST_F(LearnWriters, TheToolRefusesAFileARunningEngineWillWrite) {
    MakeLearnFile(Path("tarnvik.lrn"), {300});
    Writer engine, tool;
    StartEngine(&engine, 0, 0, 1);
    PrepareTool(&tool, 1, 10, 1);
    Trigger(&tool);
    Finish(&tool);
    EXPECT_EQ(tool.status, 1);
    EXPECT_NE(tool.errors.find("held by a running engine"), std::string::npos) << tool.errors;
    Trigger(&engine);
    Finish(&engine);
    std::set<std::string> final = Positions(Path("tarnvik.lrn"));
    ExpectNothingLost(engine, final, "the engine");
    EXPECT_TRUE(final.count(PositionText(PositionFen(300))));
}

// Whatever is put at the learn file's name while an engine runs, the run's
// table goes beside it, and the message names the file and why.
TEST_F(LearnWriters, ATableTheLearnFileCannotTakeGoesBesideIt) {
    struct Case {
        const char *what;
        const char *put;  // shell command run in the folder
        const char *reason;
    } cases[] = {
        {"a directory", "rm tarnvik.lrn && mkdir tarnvik.lrn", "not a regular file"},
        {"a FIFO", "rm tarnvik.lrn && mkfifo tarnvik.lrn", "not a regular file"},
        {"a damaged file", "printf x >> tarnvik.lrn", nullptr},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(system(("rm -rf '" + Path("tarnvik.lrn") + "'*").c_str()), 0);
        MakeLearnFile(Path("tarnvik.lrn"), {300});
        Writer w;
        StartEngine(&w, 0, 0, 1);
        ASSERT_EQ(system(("cd '" + dir + "' && " + c.put).c_str()), 0) << c.what;
        Trigger(&w);
        Finish(&w);
        EXPECT_EQ(w.status, 0) << c.what;
        EXPECT_EQ(NamedFile(w.errors), Path("tarnvik.lrn.unmerged")) << c.what << ": " << w.errors;
        if (c.reason != nullptr) {
            EXPECT_NE(w.errors.find("# learn file " + Path("tarnvik.lrn") + " not written: " + c.reason),
                      std::string::npos)
                << w.errors;
        }
        std::set<std::string> beside = Positions(Path("tarnvik.lrn.unmerged"));
        for (const std::string &p : w.positions) EXPECT_TRUE(beside.count(p)) << c.what;
    }
}

// Started with its own environment, arguments and folder, in a network
// namespace of its own; standard error is returned, the status in *status.
std::string RunProgram(const std::string &exe, const std::string &argv0, const std::string &cwd,
                       const std::string &input, std::vector<std::string> environment, int *status) {
    const std::string err = cwd + "/../run.err", in = cwd + "/../run.in";
    std::ofstream(in) << input;
    pid_t child = fork();
    if (child == 0) {
        if (unshare(CLONE_NEWNET) != 0) unshare(CLONE_NEWUSER | CLONE_NEWNET);
        for (std::string &setting : environment) putenv(setting.data());
        if (chdir(cwd.c_str()) != 0 || !freopen(in.c_str(), "rb", stdin) ||
            !freopen("/dev/null", "wb", stdout) || !freopen(err.c_str(), "wb", stderr))
            _exit(101);
        std::string name = argv0;
        char *const args[] = {name.data(), nullptr};
        execv(exe.c_str(), args);
        _exit(102);
    }
    int raw = 0;
    waitpid(child, &raw, 0);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return ReadText(err);
}

// Started as "sub\tarnvik" (a name with a backslash and no slash), the engine
// reads "sub\tarnvik.cfg" and "sub\tarnvik.bk" in the working folder and
// writes "sub\tarnvik.lrn" beside them.
TEST_F(LearnWriters, ABackslashNameKeepsItsFilesInTheWorkingFolder) {
    ASSERT_EQ(mkdir(Path("work").c_str(), 0700), 0);
    ASSERT_EQ(rename(Path("tarnvik.cfg").c_str(), Path("work/sub\\tarnvik.cfg").c_str()), 0);
    ASSERT_EQ(rename(Path("tarnvik.bk").c_str(), Path("work/sub\\tarnvik.bk").c_str()), 0);
    const std::string home = Path("home");
    int status = -1;
    std::string err = RunProgram(Path("tarnvik"), "sub\\tarnvik", Path("work"), "quit\n",
                                 {"HOME=" + home, "XDG_DATA_HOME=" + home}, &status);
    EXPECT_EQ(status, 0) << err;
    EXPECT_GT(Positions(Path("work/sub\\tarnvik.lrn")).size(), 0u) << err;
    EXPECT_FALSE(Exists(home)) << "nothing in the user's data folder";
}

// An installed engine whose user data folder cannot be made names that folder
// and the reason at the end, not the program's folder.
TEST_F(LearnWriters, AnUnusableUserFolderIsNamedAtTheEnd) {
    for (const char *sub : {"usr", "usr/games", "usr/share", "usr/share/games", "usr/share/games/tarnvik"})
        ASSERT_EQ(mkdir(Path(sub).c_str(), 0755), 0) << sub;
    ASSERT_EQ(rename(Path("tarnvik").c_str(), Path("usr/games/tarnvik").c_str()), 0);
    ASSERT_EQ(rename(Path("tarnvik.cfg").c_str(), Path("usr/share/games/tarnvik/tarnvik.cfg").c_str()), 0);
    ASSERT_EQ(rename(Path("tarnvik.bk").c_str(), Path("usr/share/games/tarnvik/tarnvik.bk").c_str()), 0);
    std::ofstream(Path("file")) << "not a folder";
    ASSERT_EQ(mkdir(Path("elsewhere").c_str(), 0700), 0);
    int status = -1;
    std::string err = RunProgram(Path("usr/games/tarnvik"), "tarnvik", Path("elsewhere"), "quit\n",
                                 {"XDG_DATA_HOME=" + Path("file")}, &status);
    EXPECT_EQ(status, 0);
    const std::string folder = Path("file/tarnvik/");
    EXPECT_NE(err.find("# learn file " + folder + "tarnvik.lrn not written: the folder " + folder +
                       " cannot be made (Not a directory)"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("error write learn file\n"), std::string::npos) << err;
}

// One user's running engine keeps that user's second engine from writing the
// learn file, and no other user's: each user's engine in a folder of its own,
// all in one network namespace, where they see each other's markers.
TEST_F(LearnWriters, EachUsersEngineLearnsBesideAnotherUsers) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can run an engine as a second user";
    const uid_t other = 54321;  // a user made for the test: a number no account holds
    std::string folders[2];
    for (std::string &folder : folders) {
        char pattern[] = "/tmp/tarnvik_user_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        ASSERT_EQ(system(("cp '" + Path("tarnvik") + "' '" + Path("tarnvik.cfg") + "' '" +
                          Path("tarnvik.bk") + "' '" + folder + "/'")
                             .c_str()),
                  0);
        ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    }
    ASSERT_EQ(chown(folders[1].c_str(), other, other), 0);
    const std::string out = Path("users.out");
    pid_t outer = fork();
    if (outer == 0) {
        if (unshare(CLONE_NEWNET) != 0) _exit(77);
        auto start = [&](const std::string &folder, bool asOther, int input, const std::string &log) {
            pid_t child = fork();
            if (child == 0) {
                if (asOther && (setgroups(0, nullptr) != 0 || setgid(other) != 0 || setuid(other) != 0))
                    _exit(77);
                if (chdir(folder.c_str()) != 0) _exit(90);
                dup2(input, 0);
                if (!freopen(log.c_str(), "wb", stdout) || !freopen("/dev/null", "wb", stderr)) _exit(91);
                execl("./tarnvik", "./tarnvik", static_cast<char *>(nullptr));
                _exit(92);
            }
            return child;
        };
        auto finish = [](pid_t child) {
            int status = 0;
            waitpid(child, &status, 0);
            return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
        };
        int first[2];
        if (pipe2(first, O_CLOEXEC) != 0) _exit(93);  // only the first engine holds its input open
        int nothing = open("/dev/null", O_RDONLY);    // the end of input ends a run as "quit" does
        pid_t mine = start(folders[0], false, first[0], folders[0] + "/first.out");
        for (int i = 0; i < 500 && ReadText(folders[0] + "/first.out").find("move: ?") == std::string::npos;
             i++)
            usleep(20000);
        int theirs = finish(start(folders[1], true, nothing, folders[1] + "/other.out"));
        if (theirs == 77) _exit(77);
        int again = finish(start(folders[0], false, nothing, folders[0] + "/again.out"));
        close(first[1]);
        int firstStatus = finish(mine);
        _exit(theirs == 0 && again == 0 && firstStatus == 0 ? 0 : 95);
    }
    int status = 0;
    ASSERT_EQ(waitpid(outer, &status, 0), outer);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no second user or namespace for the test";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string warning = "learn file write disable";
    EXPECT_EQ(ReadText(folders[1] + "/other.out").find(warning), std::string::npos)
        << "another user's engine";
    EXPECT_NE(ReadText(folders[0] + "/again.out").find(warning), std::string::npos) << "the same user's";
    EXPECT_GT(Positions(folders[1] + "/tarnvik.lrn").size(), 0u) << "the second user's engine wrote";
    EXPECT_GT(Positions(folders[0] + "/tarnvik.lrn").size(), 0u) << "the first user's engine wrote";
    struct stat info;
    ASSERT_EQ(stat((folders[1] + "/tarnvik.lrn").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, other);
    for (const std::string &folder : folders) ASSERT_EQ(system(("rm -rf '" + folder + "'").c_str()), 0);
}

}  // namespace
