// The engine's start-up and the end of its run, end to end: where it finds its
// data files (beside itself, in the current folder, installed), what ends a
// start, the shipped settings of a bare UCI program, and when the learn file
// is written back (the configuration, a failed write, a second engine, a
// killed one). The fixture is in tests/engine_fixture.h.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/learnfile.h"
#include "board/board.h"
#include "board/gamerecord.h"
#include "tests/engine_fixture.h"

namespace {

TEST_F(Engine, StartsWithTheBookThenWithTheLearnFile) {
    EngineRun first = RunAlone("");
    if (first.status == -1 && first.out.empty()) GTEST_SKIP() << "another engine kept running";
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.out, START_OUTPUT);
    EXPECT_EQ(first.err, NO_LEARN_FILE);
    ASSERT_TRUE(Exists(Path("tarnvik.lrn")));
    EXPECT_GT(ReadText(Path("tarnvik.lrn")).size(), 0u);  // the book positions

    unlink(Path("tarnvik.bk").c_str());  // the learn file is enough now
    EngineRun second = RunEngine("quit\n");
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.out, START_OUTPUT);
    EXPECT_EQ(second.err, "");
}

TEST_F(Engine, StartUpFailuresEndWithStatusOne) {
    struct Case {
        const char *what;
        const char *config;  // null: no configuration file
        bool book;
        const char *out;
        const char *err;
    } cases[] = {
        {"no configuration", nullptr, true, "", "conf.file not found\n"},
        {"empty configuration", "", true, "# hash table init: \n", "# error: \"hash size\"=   \n"},
        {"hash size too small", "hash size=30\n", true, "# hash table init: \n",
         "# error: \"hash size\"=30\n   \n"},
        {"no learn file, no book", "hash size=32\n", false,
         "# hash table init: \n# get mem 3145728 byte(s) \n",
         "# learn file notfound, load book-file \nbook file notfound  \n"},
    };
    for (const Case &c : cases) {
        unlink(Path("tarnvik.cfg").c_str());
        if (c.config != nullptr) WriteText(Path("tarnvik.cfg"), c.config);
        if (!c.book) unlink(Path("tarnvik.bk").c_str());
        EngineRun run = RunEngine("quit\n");
        EXPECT_EQ(run.status, 1) << c.what;
        EXPECT_EQ(run.out, BANNER + c.out) << c.what;
        EXPECT_EQ(run.err, c.err) << c.what;
        EXPECT_FALSE(Exists(Path("tarnvik.lrn"))) << c.what;
    }
}

TEST_F(Engine, BareProgramNameUsesTheCurrentDirectory) {
    WriteText(Path("tarnvik.lrn"), "");
    EngineRun run = RunEngine("force\ne2e4\nsave\n", "tarnvik", dir);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, START_OUTPUT);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadText(Path("tarnvik_save_game.dat")).size(), 17176u);

    // Started by a path from elsewhere, it still finds its files beside itself.
    EngineRun fromRoot = RunEngine("quit\n", Path("tarnvik"), "/");
    EXPECT_EQ(fromRoot.status, 0);
    EXPECT_EQ(fromRoot.out, START_OUTPUT);
}

// The configuration decides, unless xboard's Learn option was set.
TEST_F(Engine, LearnFileWriteFollowsTheConfiguration) {
    struct Case {
        const char *line;
        const char *input;
        bool written;
    } cases[] = {
        {"learn file write=\"disable\"\n", "quit\n", false},
        {"learn file write=disable\n", "quit\n", true},  // the line end stays in the value
        {"learn file write=\"enable\"\n", "quit\n", true},
        {"learn file write=\"enable\"\n", "option Learn=0\nquit\n", false},
        {"learn file write=\"disable\"\n", "option Learn=1\nquit\n", true},
    };
    for (const Case &c : cases) {
        WriteText(Path("tarnvik.cfg"), std::string("hash size=32\n") + c.line);
        unlink(Path("tarnvik.lrn").c_str());
        EngineRun run = RunAlone(c.input);
        if (run.status == -1) GTEST_SKIP() << "another engine kept running";
        EXPECT_EQ(run.status, 0) << c.line;
        EXPECT_EQ(Exists(Path("tarnvik.lrn")), c.written) << c.line;
    }
}

// A learn file that cannot be written is reported; the run still ends with 0.
TEST_F(Engine, AFailedLearnFileWriteIsReported) {
    ASSERT_EQ(mkdir(Path("tarnvik.lrn").c_str(), 0755), 0);  // a directory cannot be replaced
    WriteText(Path("tarnvik.lrn/keep"), "");
    EngineRun run = RunAlone("quit\n");
    if (run.status == -1 && run.out.empty()) GTEST_SKIP() << "another engine kept running";
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, START_OUTPUT);
    const std::string learn = "# learn file " + Path("tarnvik.lrn");
    EXPECT_EQ(run.err, learn + " refused: not a regular file; left as it is\n" + NO_LEARN_FILE + learn +
                           " not written: not a regular file; this run's written as " +
                           Path("tarnvik.lrn.unmerged") + "\nerror write learn file\n");
    EXPECT_GT(ReadText(Path("tarnvik.lrn.unmerged")).size(), 0u);
}

// The engine finds the marker of a running engine: it warns and leaves the
// learn file alone, whatever the configuration says.
TEST_F(Engine, ASecondInstanceDoesNotWriteTheLearnFile) {
    EngineRun run = RunEngine("quit\n", "", "", true);
    EXPECT_TRUE(run.secondInstance);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, START_OUTPUT);
    EXPECT_EQ(run.err, NO_LEARN_FILE);
    EXPECT_FALSE(Exists(Path("tarnvik.lrn")));
}

// Any local user can bind the marker's name first: a name taken by a socket
// that does not answer as a running engine does is no engine of this user,
// and the learn file is written as usual, with no warning.
TEST_F(Engine, AMarkerNameTakenByAnythingButAnEngineLeavesLearningOn) {
    markerAnswers = false;
    EngineRun run = RunEngine("quit\n", "", "", true);
    // Without a namespace of its own the engine may have met a real one.
    const std::string realName = "tarnvik.instance." + std::to_string(getuid());
    if (run.secondInstance && MarkerHeldByUser(realName.c_str(), getuid()) != 0)
        GTEST_SKIP() << "another engine is running";
    EXPECT_FALSE(run.secondInstance);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, START_OUTPUT);
    EXPECT_TRUE(Exists(Path("tarnvik.lrn")));
}

// Only a socket that answers on the marker's name, and whose user the kernel
// names as this user, counts as a running engine of this user. A name taken
// only, or held by another user, proves nothing; the holder answers however
// many engines ask.
TEST(InstanceMarker, OnlyAnAnsweringSocketOfThisUserCounts) {
    const std::string name = "tarnvik.test.marker." + std::to_string(getpid());
    const unsigned me = getuid();
    EXPECT_EQ(MarkerHeldByUser(name.c_str(), me), 0) << "nobody holds the name";

    int taken = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path + 1, name.data(), name.size());
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr *>(&address), length), 0);
    EXPECT_EQ(MarkerHeldByUser(name.c_str(), me), 0) << "a name taken by a socket that does not answer";
    EXPECT_EQ(TakeInstanceMarker(name.c_str()), 0);
    close(taken);

    ASSERT_EQ(TakeInstanceMarker(name.c_str()), 1);
    EXPECT_EQ(TakeInstanceMarker(name.c_str()), 0);
    EXPECT_EQ(MarkerHeldByUser(name.c_str(), me + 1), 0) << "held by another user";
    // Far more askers than connections may wait at once: each is taken in
    // turn, so none finds the queue full for long.
    for (int asker = 0; asker < 100; asker++) {
        int held = 0;
        for (int attempt = 0; attempt < 1000 && held == 0; attempt++) {
            held = MarkerHeldByUser(name.c_str(), me);
            if (held == 0) usleep(1000);
        }
        ASSERT_EQ(held, 2) << "asker " << asker;
    }
}

// As the system's administrator the test can play the other user itself: a
// socket of another user answering on this user's name is no engine of this user.
TEST(InstanceMarker, AnotherUsersAnsweringSocketIsNoEngineOfThisUser) {
    if (geteuid() != 0) GTEST_SKIP() << "only the administrator can run a process as another user";
    const std::string name = "tarnvik.test.other." + std::to_string(getpid());
    constexpr uid_t OTHER = 65534;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t other = fork();
    if (other == 0) {
        if (setgid(OTHER) != 0 || setuid(OTHER) != 0) _exit(1);
        int marker = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        memcpy(address.sun_path + 1, name.data(), name.size());
        if (bind(marker, reinterpret_cast<sockaddr *>(&address),
                 socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size())) != 0 ||
            listen(marker, 4) != 0)
            _exit(2);
        char byte = 1;
        if (write(ready[1], &byte, 1) != 1) _exit(3);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the other user's process did not take the name";
    EXPECT_EQ(MarkerHeldByUser(name.c_str(), getuid()), 0);
    EXPECT_EQ(MarkerHeldByUser(name.c_str(), OTHER), 2);
    EXPECT_EQ(TakeInstanceMarker(name.c_str()), 0);
    kill(other, SIGKILL);
    waitpid(other, nullptr, 0);
    close(ready[0]);
}

// The marker must go with the process however it ends, or a crashed engine
// would leave every later one unable to write its learn file. Both engines
// run in one namespace of their own, so no other engine can interfere.
TEST_F(Engine, AKilledEngineLeavesNoMarkerBehind) {
    WriteText(Path("tarnvik.lrn"), "");
    const std::string out = Path("second-out.txt");
    pid_t outer = fork();
    if (outer == 0) {
        if (unshare(CLONE_NEWNET) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) _exit(77);
        int keepOpen[2];
        if (pipe(keepOpen) != 0) _exit(90);
        std::string exe = Path("tarnvik");
        char *const args[] = {exe.data(), nullptr};
        pid_t first = fork();
        if (first == 0) {  // waits for input that never comes
            dup2(keepOpen[0], 0);
            if (!freopen(Path("first-out.txt").c_str(), "wb", stdout)) _exit(91);
            execv(exe.c_str(), args);
            _exit(92);
        }
        for (int i = 0; i < 500 && ReadText(Path("first-out.txt")).find(PROMPTS) == std::string::npos; i++)
            usleep(20000);
        kill(first, SIGKILL);
        waitpid(first, nullptr, 0);
        pid_t second = fork();
        if (second == 0) {
            if (!freopen("/dev/null", "rb", stdin) || !freopen(out.c_str(), "wb", stdout)) _exit(93);
            execv(exe.c_str(), args);
            _exit(94);
        }
        int status = 0;
        waitpid(second, &status, 0);
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 95);
    }
    int status = 0;
    ASSERT_EQ(waitpid(outer, &status, 0), outer);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no namespace of its own for the engines";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadText(out), START_OUTPUT);  // no "(2)" warning
}

// Installed as a package installs it: the programs in PREFIX/games, which no
// user can write, and their data in PREFIX/share/games/tarnvik. Started by a
// bare name from any folder, the engine reads its configuration and book
// there and keeps its learn file and game file in the user's data folder, made
// from the book on the first run; start-up names the files it uses.
TEST_F(Engine, AnInstalledEngineKeepsWhatItLearnsInTheUsersFolder) {
    for (const char *sub : {"usr", "usr/games", "usr/share", "usr/share/games", "usr/share/games/tarnvik",
                            "home", "xdg", "elsewhere"})
        ASSERT_EQ(mkdir(Path(sub).c_str(), 0755), 0) << sub;
    ASSERT_EQ(rename(Path("tarnvik").c_str(), Path("usr/games/tarnvik").c_str()), 0);
    WriteText(Path("usr/share/games/tarnvik/tarnvik.cfg"), "hash size=32\n");
    ASSERT_EQ(rename(Path("tarnvik.bk").c_str(), Path("usr/share/games/tarnvik/tarnvik.bk").c_str()), 0);
    unlink(Path("tarnvik.cfg").c_str());
    ASSERT_EQ(chmod(Path("usr/games").c_str(), 0555), 0);
    program = "usr/games/tarnvik";
    const std::string started = BANNER + "# hash table init: \n# get mem 3145728 byte(s) \n" + PROMPTS;
    struct Case {
        const char *what;
        std::string argv0;
        std::string setting;  // the user's data folder comes from it
        std::string folder;   // where the learn file and the game file go
    } cases[] = {
        {"a bare name, HOME", "tarnvik", "HOME=" + Path("home"), Path("home/.local/share/tarnvik/")},
        {"the full path, XDG_DATA_HOME", Path("usr/games/tarnvik"), "XDG_DATA_HOME=" + Path("xdg"),
         Path("xdg/tarnvik/")},
    };
    for (const Case &c : cases) {
        environment = {c.setting};
        EngineRun first = RunEngine("force\ne2e4\nsave\nquit\n", c.argv0, Path("elsewhere"));
        if (first.secondInstance) GTEST_SKIP() << "another engine is running";
        EXPECT_EQ(first.status, 0) << c.what;
        EXPECT_EQ(first.out, started) << c.what;
        EXPECT_EQ(first.err, NO_LEARN_FILE) << c.what;  // the book from the data folder
        EXPECT_GT(ReadText(c.folder + "tarnvik.lrn").size(), 500u) << c.what;
        EXPECT_EQ(ReadText(c.folder + "tarnvik_save_game.dat").size(), 17176u) << c.what;

        // Every line naming a file names the one used.
        WriteText(c.folder + "tarnvik.lrn", "damaged");
        EngineRun second = RunEngine("quit\n", c.argv0, Path("elsewhere"));
        EXPECT_EQ(second.err, "# learn file " + c.folder + "tarnvik.lrn refused: damaged; kept as " +
                                  c.folder + "tarnvik.lrn.bad\n" + NO_LEARN_FILE)
            << c.what;
        EXPECT_EQ(ReadText(c.folder + "tarnvik.lrn.bad"), "damaged") << c.what;
    }
    // Nothing was written beside the program or in the folder it was started from.
    EXPECT_EQ(system(("test -z \"$(ls -A '" + Path("elsewhere") + "')\"").c_str()), 0);
    EXPECT_EQ(system(("test \"$(ls -A '" + Path("usr/games") + "')\" = tarnvik").c_str()), 0);
    chmod(Path("usr/games").c_str(), 0755);
}

// A book line with a move that cannot be played is reported where each program
// says things for a person: the console program on standard output, after the
// hash lines; the UCI program on standard error, leaving its output to UCI.
TEST_F(Engine, BookComplaintsGoWhereTheProgramTalksToAPerson) {
    ASSERT_EQ(system(("cp '" TARNVIK_UCI_EXE "' '" + dir + "/'").c_str()), 0);
    WriteText(Path("tarnvik.bk"), "e2e4 e7e5\ne2e5\n");
    const std::string complaint = "#error: line 2, lexem e2e5\n";
    program = "tarnvik";
    EngineRun console = RunEngine("quit\n");
    EXPECT_EQ(console.status, 0);
    EXPECT_EQ(console.out, BANNER + HASH_LINES + complaint + PROMPTS);
    EXPECT_EQ(console.err, NO_LEARN_FILE);

    unlink(Path("tarnvik.lrn").c_str());
    program = "tarnvik-uci";
    EngineRun uci = RunEngine("uci\nquit\n", Path("tarnvik-uci"));
    EXPECT_EQ(uci.status, 0);
    EXPECT_EQ(uci.out.substr(0, 13), "id name tarnv") << uci.out;
    EXPECT_EQ(uci.out.find("#error"), std::string::npos) << uci.out;
    EXPECT_EQ(uci.err, BANNER + HASH_LINES + NO_LEARN_FILE + complaint);
}

// A distributed-testing worker runs the UCI program alone, with no data file
// beside it: it plays with the settings of the shipped configuration, says so
// on standard error, uses no book and leaves nothing behind. A name that is
// there but no file stays an error, and the console program still refuses.
TEST_F(Engine, TheUciProgramAloneStartsWithTheShippedSettings) {
    ASSERT_EQ(mkdir(Path("bare").c_str(), 0700), 0);
    ASSERT_EQ(system(("cp '" TARNVIK_UCI_EXE "' '" + Path("bare") + "/'").c_str()), 0);
    ASSERT_EQ(system(("cp '" TARNVIK_UCI_EXE "' '" + dir + "/'").c_str()), 0);
    char folder[PATH_MAX];
    ASSERT_NE(realpath(Path("bare").c_str(), folder), nullptr);
    program = "bare/tarnvik-uci";
    EngineRun bare = RunEngine("uci\nisready\nposition startpos moves e2e4\ngo depth 3\nquit\n",
                               Path("bare/tarnvik-uci"), Path("bare"));
    EXPECT_EQ(bare.status, 0) << bare.err;
    EXPECT_NE(bare.err.find("# tarnvik.cfg not found in " + std::string(folder) +
                            "/ nor in the installed data folder: built-in settings as shipped\n"),
              std::string::npos)
        << bare.err;
    EXPECT_NE(bare.out.find("\nreadyok\n"), std::string::npos) << bare.out;
    size_t best = bare.out.rfind("bestmove ");
    ASSERT_NE(best, std::string::npos) << bare.out;
    std::string move = bare.out.substr(best + 9, bare.out.find_first_of(" \n", best + 9) - best - 9);
    InitAttackTables();
    FillPieceKeys();
    ASSERT_EQ(ReadFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"), 1);
    Move m;
    ASSERT_TRUE(TextToMove("e2e4", &m) && InsertMoveInGame(m, 0));
    EXPECT_TRUE(TextToMove(move.c_str(), &m)) << "not a legal move: " << move;
    EXPECT_EQ(system(("test \"$(ls -A '" + Path("bare") + "')\" = tarnvik-uci").c_str()), 0)
        << "no learn file, nothing but the program";

    // The options it announces are those of the program beside the shipped file.
    auto options = [](const std::string &out) {
        std::string lines;
        for (size_t at = out.find("option "); at != std::string::npos; at = out.find("\noption ", at + 1))
            lines += out.substr(at, out.find('\n', at + 1) - at) + "\n";
        return lines;
    };
    program = "tarnvik-uci";
    EngineRun shipped = RunEngine("uci\nquit\n", Path("tarnvik-uci"));
    EXPECT_EQ(shipped.status, 0) << shipped.err;
    EXPECT_NE(options(shipped.out), "");
    EXPECT_EQ(options(bare.out), options(shipped.out));

    ASSERT_EQ(mkdir(Path("bare/tarnvik.cfg").c_str(), 0700), 0);
    program = "bare/tarnvik-uci";
    EngineRun refused = RunEngine("quit\n", Path("bare/tarnvik-uci"), Path("bare"));
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("conf.file not found\n"), std::string::npos) << refused.err;
    ASSERT_EQ(rmdir(Path("bare/tarnvik.cfg").c_str()), 0);

    ASSERT_EQ(system(("cp '" TARNVIK_EXE "' '" + Path("bare") + "/'").c_str()), 0);
    program = "bare/tarnvik";
    EngineRun console = RunEngine("quit\n", Path("bare/tarnvik"), Path("bare"));
    EXPECT_EQ(console.status, 1);
    EXPECT_EQ(console.err, "conf.file not found\n");
}

}  // namespace
