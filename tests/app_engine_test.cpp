// The engine end to end: the real executable in a temporary directory with its
// data files, driven through standard input; exact standard output, standard
// error and exit status. Other engines may run at the same time (other tests,
// a person at the console). The engines started here get a network namespace of
// their own where the system allows it, so they cannot see the others' marker;
// where it does not, the "(2)" warning is taken out of the output, and tests
// that need the learn file written retry until the engine ran alone.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/gamerecord.h"
#include "book/book.h"
#include "tests/engine_support.h"
#include "tests/long_game.h"
#include "util/files.h"

namespace {

const std::string BANNER = "# Chess, 3.2.x.s.x, Sep 14 2011 \n";
const std::string SECOND_WARNING = "# warning: tarnvik(2): learn file write disable \n";
const std::string HASH_LINES = "# hash table init: \n# get mem 50331648 byte(s) \n";
const std::string PROMPTS = "# <help> - help \n# move: ? \n";
const std::string START_OUTPUT = BANNER + HASH_LINES + PROMPTS;
const std::string NO_LEARN_FILE = "# learn file notfound, load book-file \n";

std::string ReadText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteText(const std::string &path, const std::string &text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

bool Exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

// Older than any write under way: a temporary that old was left by a killed write.
void MakeOld(const std::string &path) {
    timespec old = {time(nullptr) - STALE_TEMPORARY_SECONDS - 60, 0};
    timespec times[2] = {old, old};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

struct EngineRun {
    std::string out;
    std::string err;
    int status = -1;  // exit status, or -1 when the process did not exit normally
    bool secondInstance = false;
};

class Engine : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tarnvik_engine_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        ASSERT_EQ(system(("cp '" TARNVIK_EXE "' '" + dir + "/tarnvik'").c_str()), 0);
        ASSERT_EQ(system(("cp '" TARNVIK_DATA_DIR "/tarnvik.cfg' '" + dir + "/'").c_str()), 0);
        // A small book of its own, so that the tests do not depend on the shipped one.
        WriteText(Path("tarnvik.bk"), "e2e4 e7e5 g1f3 b8c6\nd2d4 d7d5 c2c4 e7e6\n");
    }

    void TearDown() override { ASSERT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0); }

    std::string Path(const std::string &name) const { return dir + "/" + name; }

    // Runs the engine with the given standard input. argv0 is the program path
    // it is told it was started as; it runs in cwd (default: its directory).
    // With marked set, the marker of a running engine is made before it starts.
    EngineRun RunEngine(const std::string &input, std::string argv0 = "", std::string cwd = "",
                        bool marked = false) {
        if (argv0.empty()) argv0 = Path("tarnvik");
        if (cwd.empty()) cwd = dir;
        WriteText(Path("stdin.txt"), input);
        pid_t child = fork();
        if (child == 0) {
            if (unshare(CLONE_NEWNET) != 0) unshare(CLONE_NEWUSER | CLONE_NEWNET);
            alarm(60);                         // an engine that blocks fails its test instead of hanging it
            if (marked) HoldInstanceMarker();  // the socket stays open across exec
            for (std::string &setting : environment) putenv(setting.data());
            if (addressLimit != 0) {
                rlimit limit{addressLimit, addressLimit};
                if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(106);
            }
            if (chdir(cwd.c_str()) != 0) _exit(101);
            if (!freopen(Path("stdin.txt").c_str(), "rb", stdin)) _exit(102);
            if (!freopen(Path("stdout.txt").c_str(), "wb", stdout)) _exit(103);
            if (!freopen(Path("stderr.txt").c_str(), "wb", stderr)) _exit(104);
            std::string exe = Path(program);
            char *const args[] = {argv0.data(), nullptr};
            execv(exe.c_str(), args);
            _exit(105);
        }
        EngineRun run;
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = ReadText(Path("stdout.txt"));
        run.err = ReadText(Path("stderr.txt"));
        size_t warning = run.out.find(SECOND_WARNING);
        if (warning != std::string::npos) {
            EXPECT_EQ(warning, BANNER.size()) << "the warning follows the banner";
            run.out.erase(warning, SECOND_WARNING.size());
            run.secondInstance = true;
        }
        for (const char *name : {"stdin.txt", "stdout.txt", "stderr.txt"}) unlink(Path(name).c_str());
        return run;
    }

    // Runs until no other engine was running at the start, so the end of the
    // run writes the learn file; skips the test if the machine stays busy.
    EngineRun RunAlone(const std::string &input) {
        for (int attempt = 0; attempt < 40; attempt++) {
            EngineRun run = RunEngine(input);
            if (!run.secondInstance) return run;
            unlink(Path("tarnvik.lrn").c_str());
            usleep(250000);
        }
        return EngineRun{};
    }

    // For the command tests: an empty learn file is read instead of the book,
    // so standard error holds only what the commands print.
    EngineRun RunCommands(const std::string &input) {
        WriteText(Path("tarnvik.lrn"), "");
        EngineRun run = RunEngine(input);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out.substr(0, START_OUTPUT.size()), START_OUTPUT);
        run.out.erase(0, START_OUTPUT.size());
        return run;
    }

    std::string dir;
    std::string program = "tarnvik";       // the program RunEngine starts, in dir
    rlim_t addressLimit = 0;               // the memory RunEngine's program may map; 0: no limit
    std::vector<std::string> environment;  // NAME=VALUE settings for RunEngine's program
};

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

TEST_F(Engine, CommandsPrintExactlyTheirReplies) {
    const std::string test_line_start = "   ---->(0)40 (1)39 (2)39 (3)38 (4)38 ";
    struct Case {
        const char *input;
        std::string out;
        std::string err;
    } cases[] = {
        // The reply to "xboard" stays; "protover 2" announces the features and
        // options, with the values in force, before its own "done".
        {"xboard\nprotover 2\nprotover 1\n",
         "feature setboard=1\nfeature smp=1\nfeature done=1\nfeature sigint=0\nfeature sigterm=0\n"
         "feature ping=1\nfeature setboard=1\nfeature analyze=1\nfeature memory=1\nfeature exclude=1\n"
         "feature myname=\"tarnvik 3.2.x.s.x\"\n"
         "feature option=\"Play Style -combo attack low /// *attack mid /// attack high /// norm /// min "
         "max\"\n"
         "feature option=\"Learn -check 1\"\nfeature option=\"Own Book -check 1\"\n"
         "feature option=\"Clear Hash -button\"\nfeature option=\"MultiPV -spin 1 1 64\"\n"
         "feature done=1\nfeature done=1\n",
         ""},
        // The options set show in the next announcement.
        {"option Play Style=norm\noption Own Book=0\noption MultiPV=3\noption Clear Hash\nprotover 2\n",
         "feature ping=1\nfeature setboard=1\nfeature analyze=1\nfeature memory=1\nfeature exclude=1\n"
         "feature myname=\"tarnvik 3.2.x.s.x\"\n"
         "feature option=\"Play Style -combo attack low /// attack mid /// attack high /// *norm /// min "
         "max\"\n"
         "feature option=\"Learn -check 1\"\nfeature option=\"Own Book -check 0\"\n"
         "feature option=\"Clear Hash -button\"\nfeature option=\"MultiPV -spin 3 1 64\"\nfeature done=1\n",
         ""},
        // Commands taken silently, and ping answered in its turn.
        {"result 1-0 {x}\ncomputer\nname x\nrating 1 2\nrandom\naccepted ping\nrejected x\n"
         "post\nnopost\nhard\neasy\n.\nexit\nping 7\nmemory 48\nping 8\n",
         "pong 7\npong 8\n", ""},
        {"HELP\nfoo\nsetboard\nsetboard 8/8/8\nE2E4\ne2e5\n\n   \n", "",
         "# unknow: HELP\n# unknow: foo\n# unknow: setboard\n# unknow: setboard\n# unknow: E2E4\n"
         "# unknow: e2e5\n"},
        // A board that would stand a rank off is refused; one with the side not
        // to move in check is taken, and has no move to make.
        {"setboard rnbqkbnr/pppppppp/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n"
         "setboard rnbqkbnr/ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n"
         "setboard 4k3/8/8/8/8/8/8/4K2r b - - 0 1\ngo\n",
         "the end\n", "# unknow: setboard\n# unknow: setboard\n"},
        {"deb 11\ndeb\ndeb x\ndeb 8\npos\n",
         "8  -   -   b   -   \n7    - R -   - B - \n6  -   -   - P -   \n5  p k   -   -   p \n"
         "4  -   p   - r - P \n3  P - K -   -   - \n2  - P -   -   -   \n1    -   -   -   - \n\n"
         "   a b c d e f g h \nmoves: 0\nside:  white\n",
         "#error\n#error\n#error\n"},
        {"time 1000\ntime 30000\ntime 2000000\ntime\nst 7.5\nst\n", "",
         "# warning:  time is < 3 sec \n# warning:  time is > 5 min \n"},
        {"force\ne2e4\ne7e5\ng1f3\nundo\ngetmoves\nredo\ngetmoves\nundo\nundo\nd7d5\nredo\ngetmoves\n",
         "e2e4 e7e5 \ne2e4 e7e5 g1f3 \ne2e4 d7d5 \n", ""},
        {"getmoves\nforce\no-o\ne2e4\nsetboard 8/8/8/8/8/8/8/K6k w\ngetmoves\n", "\n\n", "# unknow: o-o\n"},
        {"force\ne2e4\nsave\nnew\nload\ngetmoves\nsave other.dat\nnew\nload other.dat\nforce\ne7e5\nsave\n"
         "new\nload other.dat\ngetmoves\nload missing.dat\nsave no-such-dir/x.dat\n",
         "e2e4 \ne2e4 e7e5 \n",
         "# error open file missing.dat \n# missing.dat: not found\n# error write file no-such-dir/x.dat \n"
         "# no-such-dir/x.dat: not found\n"},
        {"score\n", "", ""},
        // "level" and "otim" print nothing; a malformed "level" says so.
        {"level 0 1 0\nlevel 40 0:30 0\nlevel 0 2 1.5\notim 6000\nlevel 40 5\nlevel x 5 0\n", "",
         "# error: level wants <moves per period> <minutes>[:<seconds>] <increment seconds>; time control "
         "unchanged \n"
         "# error: level wants <moves per period> <minutes>[:<seconds>] <increment seconds>; time control "
         "unchanged \n"},
        // The warnings hold for the budget of the control in force: under "st 7.5"
        // a clock of 1000 still gives 750, a 40-move control gives 25.
        {"st 7.5\ntime 1000\nlevel 40 1 0\ntime 1000\n", "", "# warning:  time is < 3 sec \n"},
        // Lines ended by "\r\n": the side field and "quit" are still whole words.
        {"setboard 8/8/8/8/8/8/8/K6k b\r\nquit\r\nxboard\n", "", ""},
    };
    for (const Case &c : cases) {
        EngineRun run = RunCommands(c.input);
        EXPECT_EQ(run.out, c.out) << c.input;
        EXPECT_EQ(run.err, c.err) << c.input;
    }
    EXPECT_EQ(ReadText(Path("tarnvik_save_game.dat")).size(), 17176u);

    EngineRun test = RunCommands("test\n");
    EXPECT_EQ(test.out.substr(0, test_line_start.size()), test_line_start);
    EXPECT_NE(test.out.find(" (78)1    ---->(79)40    ---->(80)40 (81)39 "), std::string::npos);
    EXPECT_NE(test.out.find(" (158)1    ---->(159)40    ---->(160)40 (161)39 (162)39 (163)38 \n"),
              std::string::npos);
    EXPECT_EQ(std::count(test.out.begin(), test.out.end(), '\n'), 1);
}

TEST_F(Engine, HelpIsFoundInsideAnyWord) {
    EngineRun run = RunCommands("help\nxhelp\nhelpful\n");
    const std::string first = "#  move formet(user input):                 \n";
    size_t count = 0;
    for (size_t at = run.out.find(first); at != std::string::npos; at = run.out.find(first, at + 1)) count++;
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 3 * 24);
    EXPECT_NE(run.out.find("#  <save> [file], <load> [file] - save(load) game in binary format \n"),
              std::string::npos);
    EXPECT_EQ(run.err, "");
}

TEST_F(Engine, LongLinesAreReadInPiecesOf1022) {
    EngineRun run = RunCommands(std::string(3000, 'x') + "\n");
    EXPECT_EQ(run.err, "# unknow: " + std::string(1022, 'x') + "\n# unknow: " + std::string(1022, 'x') +
                           "\n# unknow: " + std::string(956, 'x') + "\n");
    EXPECT_EQ(run.out, "");
}

TEST_F(Engine, TheEngineAnswersMovesAndGo) {
    EngineRun run = RunCommands("st 0.1\ne2e4\nforce\nundo\nundo\ng1f3\ng8f6\ngo\nb8c6\ngetmoves\n");
    EXPECT_EQ(run.err, "");
    // Each answer shows the board, then names the move.
    size_t answers = 0;
    for (size_t at = run.out.find("\nmove "); at != std::string::npos; at = run.out.find("\nmove ", at + 1))
        answers++;
    EXPECT_EQ(answers, 3u);
    EXPECT_NE(run.out.find("side:  black\nmove "), std::string::npos);  // White's answer on "go"
    // "go" ended force mode, so the user's b8c6 was answered as well.
    ASSERT_GE(run.out.size(), 2u);
    std::string moves = run.out.substr(run.out.rfind('\n', run.out.size() - 2) + 1);
    ASSERT_EQ(moves.size(), 26u) << moves;  // five moves of four letters, each with a blank
    EXPECT_EQ(moves.substr(0, 10), "g1f3 g8f6 ");
    EXPECT_EQ(moves.substr(15, 5), "b8c6 ");
}

TEST_F(Engine, NoMoveEndsTheTurnWithTheEnd) {
    struct Case {
        const char *input;
        std::string tail;
    } cases[] = {
        // Stalemate on "go": no greeting.
        {"setboard 7k/5Q2/6K1/8/8/8/8/8 b\ngo\n", "the end\n"},
        // The user mates the engine.
        {"setboard 7k/8/6K1/8/8/8/8/5Q2 w\nf1f8\n", "congratulations!\nthe end\n"},
    };
    for (const Case &c : cases) {
        EngineRun run = RunCommands(c.input);
        EXPECT_EQ(run.out, c.tail) << c.input;
        EXPECT_EQ(run.err, "") << c.input;
    }
}

// The elapsed time of every search report line (its third column).
std::vector<long> ReportTimes(const std::string &out) {
    std::vector<long> times;
    size_t at = 0;
    while (at < out.size()) {
        size_t end = out.find('\n', at);
        if (end == std::string::npos) end = out.size();
        int depth, score, used = 0;
        long elapsed;
        unsigned long long nodes;
        std::string line = out.substr(at, end - at);
        if (std::sscanf(line.c_str(), "%d %d %ld %llu %n", &depth, &score, &elapsed, &nodes, &used) == 4 &&
            used > 0)
            times.push_back(elapsed);
        at = end + 1;
    }
    return times;
}

// The control in force decides how long the engine thinks, and survives
// "new" and "setboard"; the report's time column shows it.
TEST_F(Engine, TheClockControlSetsTheThinkingTime) {
    const std::string middleGame =
        "setboard r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ -\n";
    struct Case {
        const char *what;
        std::string input;
        long least;  // the last report line comes at least this late...
        long most;   // ...and no line later than this
    } cases[] = {
        // Without the control, "time 200" would give 5 centiseconds.
        {"st 2 and time 200", "st 2\nnew\n" + middleGame + "time 200\notim 200\ngo\n", 21, 190},
        // Sudden death with a minute left: (6000 - 20 - 149 * 5) / 30 = 174.
        {"1 minute, sudden death", "level 0 1 0\nnew\n" + middleGame + "time 6000\notim 6000\ngo\n", 0, 174},
        // An increment larger than a nearly empty clock: (50 - 20) at most.
        {"clock below the increment", "level 0 2 3\n" + middleGame + "time 50\ngo\n", 0, 30},
    };
    for (const Case &c : cases) {
        EngineRun run = RunCommands(c.input);
        EXPECT_NE(run.out.find("\nmove "), std::string::npos) << c.what;
        std::vector<long> times = ReportTimes(run.out);
        ASSERT_FALSE(times.empty()) << c.what;
        EXPECT_GE(times.back(), c.least) << c.what;
        EXPECT_LE(*std::max_element(times.begin(), times.end()), c.most) << c.what;
    }
}

// "time" comes before the opponent's move: under 40 moves per period the move
// after a period's last is the first of a new period, not another last one.
TEST_F(Engine, APeriodEndsAfterTheEnginesOwnFortiethMove) {
    std::string input = "level 40 0:30 0\nforce\n";
    const char *shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (int i = 0; i < 78; i++) input += std::string(shuffle[i % 4]) + "\n";
    // White's 40th move takes what the period has left, less the reserve: 280.
    input += "time 300\notim 300\ngo\n";
    // Its 41st, after Black's reply, starts the next period: (300 - 20 - 39 * 5) / 40 = 2.
    input += "time 300\notim 300\nf6g8\n";
    EngineRun run = RunCommands(input);
    size_t first = run.out.find("\nmove ");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(run.out.find("\nmove ", first + 1), std::string::npos);
    std::vector<long> fortieth = ReportTimes(run.out.substr(0, first));
    std::vector<long> fortyFirst = ReportTimes(run.out.substr(first));
    ASSERT_FALSE(fortieth.empty());
    ASSERT_FALSE(fortyFirst.empty());
    EXPECT_LE(*std::max_element(fortieth.begin(), fortieth.end()), 280);
    EXPECT_GT(fortieth.back(), 20);
    EXPECT_LE(*std::max_element(fortyFirst.begin(), fortyFirst.end()), 10);
}

// However small the budget, a position with legal moves gets one of them:
// in this pile-up the first 4096 nodes are spent before any root move is scored.
TEST_F(Engine, HostileBudgetsStillGiveAMove) {
    const std::string pileUp = "setboard 3qk3/2nnn3/2bbb3/2rrr3/2RRR3/2BBB3/2NNN3/3QK3 w\n";
    for (const char *budget : {"st 0\n", "st 0.01\n", "time -5\n", "st -3\n", "level 0 0 0\ntime 0\n"}) {
        EngineRun run = RunCommands(pileUp + budget + "go\ngo\n");
        EXPECT_EQ(run.out.find("the end"), std::string::npos) << budget;
        EXPECT_NE(run.out.find("side:  black\nmove "), std::string::npos) << budget;
        EXPECT_NE(run.out.find("side:  white\nmove "), std::string::npos) << budget;
    }
}

// A game longer than the record goes on: every move is taken, the engine
// answers with a legal move, "getmoves" lists the record's last 400 plies, and
// the saved game loads and is played on.
TEST_F(Engine, AGameLongerThanTheRecordGoesOn) {
    InitAttackTables();
    FillPieceKeys();
    const std::vector<std::string> game = LongLegalGame(461);
    ASSERT_EQ(game.size(), 461u);
    std::string input = "st 0.05\nforce\n";
    for (const std::string &move : game) input += move + "\n";
    input += "getmoves\nsave long.dat\nnew\nload long.dat\ngo\n";
    EngineRun run = RunCommands(input);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1), JoinMoves(game, 61) + " \n");
    size_t at = run.out.rfind("\nmove ");
    ASSERT_NE(at, std::string::npos) << run.out.substr(run.out.size() - 200);
    std::string reply = run.out.substr(at + 6, run.out.find('\n', at + 1) - at - 6);
    // The board shown before the move counts the game's moves, not the record's.
    EXPECT_NE(run.out.find("moves: 231\n"), std::string::npos);

    searchPly = 0;
    ASSERT_TRUE(SetStartPosition());
    Move m;
    for (const std::string &move : game) ASSERT_TRUE(TextToMove(move.c_str(), &m) && InsertMoveInGame(m, 0));
    EXPECT_TRUE(TextToMove(reply.c_str(), &m)) << reply;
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
                           " not written: not a regular file\nerror write learn file\n");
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

// A learn file damaged at any place is refused whole, as before, but what it
// held is never written over: it is kept aside under a name of its own, and
// start-up says so.
TEST_F(Engine, ARefusedLearnFileIsKeptAsideAndNeverOverwritten) {
    EngineRun first = RunEngine("quit\n");
    if (first.secondInstance) GTEST_SKIP() << "another engine is running";
    const std::string good = ReadText(Path("tarnvik.lrn"));  // the book positions
    ASSERT_GT(good.size(), 40u);
    std::string flipped = good;
    flipped[29] ^= 4;  // inside the first record's position text
    struct Case {
        const char *what;
        std::string learn;
        const char *kept;
    } cases[] = {
        {"a byte appended", good + "x", "tarnvik.lrn.bad"},
        {"a byte cut", good.substr(0, good.size() - 1), "tarnvik.lrn.bad.1"},
        {"a bit flipped in a text", flipped, "tarnvik.lrn.bad.2"},
    };
    for (const Case &c : cases) {
        WriteText(Path("tarnvik.lrn"), c.learn);
        EngineRun run = RunEngine("quit\n");
        ASSERT_FALSE(run.secondInstance);
        EXPECT_EQ(run.status, 0) << c.what;
        EXPECT_EQ(run.out, START_OUTPUT) << c.what;
        EXPECT_EQ(run.err, "# learn file " + Path("tarnvik.lrn") + " refused: damaged; kept as " +
                               Path(c.kept) + "\n" + NO_LEARN_FILE)
            << c.what;
        EXPECT_EQ(ReadText(Path(c.kept)), c.learn) << c.what;
        EXPECT_EQ(ReadText(Path("tarnvik.lrn")), good) << c.what;  // written again from the book
    }
    EXPECT_EQ(ReadText(Path("tarnvik.lrn.bad")), good + "x");  // the first one kept is still there

    // An engine that will not write leaves the refused file where it is.
    WriteText(Path("tarnvik.lrn"), flipped);
    EngineRun second = RunEngine("quit\n", "", "", true);
    EXPECT_EQ(second.err,
              "# learn file " + Path("tarnvik.lrn") + " refused: damaged; left as it is\n" + NO_LEARN_FILE);
    EXPECT_EQ(ReadText(Path("tarnvik.lrn")), flipped);
    EXPECT_FALSE(Exists(Path("tarnvik.lrn.bad.3")));
}

// The temporary names the learn file and the game file were once written
// under; a link planted there by someone else must not redirect a write.
TEST_F(Engine, LinksPlantedAtTemporaryNamesAreNotFollowed) {
    WriteText(Path("victim"), "precious");
    const char *planted[] = {"tarnvik.lrn.tmp", "tarnvik_save_game.dat.tmp", "other.dat.tmp"};
    for (const char *name : planted) ASSERT_EQ(symlink(Path("victim").c_str(), Path(name).c_str()), 0);
    EngineRun run = RunEngine("force\ne2e4\nsave\nsave other.dat\nquit\n");
    if (run.secondInstance) GTEST_SKIP() << "another engine is running";
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, NO_LEARN_FILE);
    EXPECT_EQ(ReadText(Path("victim")), "precious");
    EXPECT_GT(ReadText(Path("tarnvik.lrn")).size(), 0u);
    EXPECT_EQ(ReadText(Path("tarnvik_save_game.dat")).size(), 17176u);
    EXPECT_EQ(ReadText(Path("other.dat")).size(), 17176u);
}

// Data files that are not regular files: opening must not block on a FIFO, a
// device must not be read without end, and each refusal is said.
TEST_F(Engine, SpecialDataFilesNeitherFreezeNorPassSilently) {
    const std::string conf = "# conf.file " + Path("tarnvik.cfg") +
                             " refused: not a regular file\n"
                             "conf.file not found\n";
    const std::string book = NO_LEARN_FILE + "# book file " + Path("tarnvik.bk");
    const std::string learn = "# learn file " + Path("tarnvik.lrn");
    const std::string learnErr = learn + " refused: not a regular file; left as it is\n" + NO_LEARN_FILE;
    const std::string learnEnd = learn + " not written: not a regular file\nerror write learn file\n";
    const std::string noBook =
        learn +
        " not written: the book was not read, and this run's searches alone would take "
        "its place (learn file write=\"always\" writes them)\n";
    enum Kind { FIFO, ZERO, DIRECTORY, EMPTY, COMMENTS };
    struct Case {
        const char *file;
        Kind kind;
        int status;
        std::string err;
    } cases[] = {
        {"tarnvik.cfg", FIFO, 1, conf},
        {"tarnvik.cfg", ZERO, 1, conf},
        {"tarnvik.cfg", DIRECTORY, 1, conf},
        {"tarnvik.bk", FIFO, 0, book + " refused: not a regular file; no book positions\n" + noBook},
        {"tarnvik.bk", ZERO, 0, book + " refused: not a regular file; no book positions\n" + noBook},
        {"tarnvik.bk", DIRECTORY, 0, book + " refused: not a regular file; no book positions\n" + noBook},
        {"tarnvik.bk", EMPTY, 0, book + " holds no usable line; no book positions\n" + noBook},
        {"tarnvik.bk", COMMENTS, 0, book + " holds no usable line; no book positions\n" + noBook},
        {"tarnvik.lrn", FIFO, 0, learnErr + learnEnd},
        {"tarnvik.lrn", ZERO, 0, learnErr + learnEnd},
    };
    // A small table keeps each start-up short, even on a loaded machine.
    const std::string config = "hash size=32\n";
    const std::string started = BANNER + "# hash table init: \n# get mem 3145728 byte(s) \n" + PROMPTS;
    const std::string bookText = ReadText(Path("tarnvik.bk"));
    WriteText(Path("tarnvik.cfg"), config);
    for (const Case &c : cases) {
        const std::string path = Path(c.file);
        ASSERT_EQ(system(("rm -rf '" + path + "' '" + Path("tarnvik.lrn") + "'").c_str()), 0);
        if (c.kind == FIFO) {
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        }
        if (c.kind == ZERO) {
            ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0);
        }
        if (c.kind == DIRECTORY) {
            ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
        }
        if (c.kind == EMPTY) WriteText(path, "");
        if (c.kind == COMMENTS) WriteText(path, "# nothing but a comment\n\n   \n");

        auto start = std::chrono::steady_clock::now();
        EngineRun run = RunEngine("quit\n");
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const std::string what = std::string(c.file) + " kind " + std::to_string(c.kind);
        // A start-up that blocks never returns (the watchdog ends it); the
        // bound only has to tell that from a slow machine.
        EXPECT_LT(seconds, 3.0) << what;
        EXPECT_EQ(run.status, c.status) << what;
        EXPECT_EQ(run.out, c.status == 0 ? started : BANNER) << what;
        std::string err = c.err;
        for (const std::string &end : {learnEnd, noBook})
            if (run.secondInstance && err.size() > end.size() &&
                err.compare(err.size() - end.size(), end.size(), end) == 0)
                err.erase(err.size() - end.size());
        EXPECT_EQ(run.err, err) << what;

        ASSERT_EQ(system(("rm -rf '" + path + "'").c_str()), 0);
        WriteText(Path("tarnvik.cfg"), config);
        WriteText(Path("tarnvik.bk"), bookText);
    }
}

// A learn file kept elsewhere through a link is read and written there; the
// link stays a link.
TEST_F(Engine, ALearnFileBehindALinkIsUpdatedWhereItIs) {
    ASSERT_EQ(mkdir(Path("elsewhere").c_str(), 0700), 0);
    WriteText(Path("elsewhere/learn.lrn"), "");  // an empty table: what is learnt is searched
    struct Case {
        const char *what;
        std::string link;
        std::string target;
        const char *move;  // out of the book: the answer is searched and its result learnt
    } cases[] = {
        {"relative link", "elsewhere/learn.lrn", Path("elsewhere/learn.lrn"), "d2d3"},
        {"absolute link", Path("elsewhere/learn.lrn"), Path("elsewhere/learn.lrn"), "g2g3"},
    };
    size_t before = 0;
    for (const Case &c : cases) {
        unlink(Path("tarnvik.lrn").c_str());
        ASSERT_EQ(symlink(c.link.c_str(), Path("tarnvik.lrn").c_str()), 0);
        EngineRun run = RunEngine("st 0.1\n" + std::string(c.move) + "\nquit\n");
        if (run.secondInstance) GTEST_SKIP() << "another engine is running";
        EXPECT_EQ(run.status, 0) << c.what;
        struct stat info;
        ASSERT_EQ(lstat(Path("tarnvik.lrn").c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << c.what;
        size_t size = ReadText(c.target).size();
        EXPECT_GT(size, before) << c.what;  // the second run learnt more than the first
        before = size;
    }
    EXPECT_EQ(system(("test $(ls -A '" + Path("elsewhere") + "' | wc -l) -eq 1").c_str()),
              0);  // no temporary
}

// A save killed part-way leaves its temporary file; the next engine that
// writes removes it, and one that finds another engine running does not. The
// temporary of a write under way (the learn tool's, say: young, or held by
// its writer) is never taken for one.
TEST_F(Engine, StaleTemporariesAreRemovedByTheNextEngineThatWrites) {
    const char *stale[] = {"tarnvik.lrn.tmp", "tarnvik.lrn.tmp.Q1w2E3", "tarnvik_save_game.dat.tmp",
                           "tarnvik_save_game.dat.4321.tmp"};
    const char *others[] = {"tarnvik.lrn.tmpx", "notes.tmp", "tarnvik.lrn.bak", "tarnvik.lrn.tmp.Young1",
                            "tarnvik.lrn.tmp.Held99"};
    for (const char *name : others) WriteText(Path(name), "keep");
    MakeOld(Path("tarnvik.lrn.tmp.Held99"));
    int held = open(Path("tarnvik.lrn.tmp.Held99").c_str(), O_RDONLY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    for (bool marked : {true, false}) {
        for (const char *name : stale) {
            WriteText(Path(name), std::string(4096, 'x'));
            MakeOld(Path(name));
        }
        EngineRun run = RunEngine("quit\n", "", "", marked);
        if (!marked && run.secondInstance) GTEST_SKIP() << "another engine is running";
        EXPECT_EQ(run.status, 0);
        for (const char *name : stale) EXPECT_EQ(Exists(Path(name)), marked) << name;
        for (const char *name : others) EXPECT_EQ(ReadText(Path(name)), "keep") << name;
    }
    close(held);
}

// A link at the learn file's or the game file's name that someone else could
// have planted is neither read nor written through by either program, and
// one to nowhere makes no file; each refusal names its reason and the file
// behind the link is untouched. A trusted link is followed, and temporaries
// beside its target are not the engine's to sweep.
TEST_F(Engine, PlantedLinksAreRefusedByBothProgramsAndSave) {
    ASSERT_EQ(system(("cp '" TARNVIK_UCI_EXE "' '" + dir + "/tarnvik-uci'").c_str()), 0);
    WriteText(Path("tarnvik.cfg"), "hash size=32\n");
    const bool root = geteuid() == 0;
    ASSERT_EQ(mkdir(Path("elsewhere").c_str(), 0700), 0);
    WriteText(Path("victim"), "precious");
    WriteText(Path("theirs"), "precious");
    if (root) {
        ASSERT_EQ(chown(Path("theirs").c_str(), 65534, 65534), 0);
    }
    enum Setup { THEIRS, OPEN_FOLDER, DANGLING, TRUSTED };
    struct Case {
        const char *what;
        Setup setup;
        FileStatus reason;  // FILE_OK: the link is followed
    } cases[] = {
        {"to another user's file", THEIRS, FILE_LINK_NOT_OWNED},
        {"in a folder anyone can write", OPEN_FOLDER, FILE_LINK_SHARED_DIR},
        {"to nothing", DANGLING, FILE_LINK_DANGLING},
        {"trusted, temporaries beside the target", TRUSTED, FILE_OK},
    };
    for (const Case &c : cases) {
        if (c.setup == THEIRS && !root) continue;  // only root can give a file to another user
        for (const char *program : {"tarnvik", "tarnvik-uci"}) {
            const std::string what = std::string(c.what) + ", " + program;
            for (const char *name : {"tarnvik.lrn", "game.dat"}) {
                unlink(Path(name).c_str());
                std::string target = c.setup == THEIRS     ? Path("theirs")
                                     : c.setup == DANGLING ? Path("nowhere")
                                     : c.setup == TRUSTED  ? Path("elsewhere/") + name
                                                           : Path("victim");
                if (c.setup == TRUSTED) {
                    WriteText(target, "");
                    WriteText(target + ".tmp", "someone's");
                    MakeOld(target + ".tmp");
                }
                ASSERT_EQ(symlink(target.c_str(), Path(name).c_str()), 0);
            }
            chmod(dir.c_str(), c.setup == OPEN_FOLDER ? 0777 : 0700);
            this->program = program;
            EngineRun run = RunEngine(std::string(program) == "tarnvik" ? "save game.dat\nquit\n" : "quit\n");
            chmod(dir.c_str(), 0700);
            if (run.secondInstance) GTEST_SKIP() << "another engine is running";
            EXPECT_EQ(run.status, 0) << what;
            const std::string learn = "# learn file " + Path("tarnvik.lrn");
            if (c.reason != FILE_OK) {
                const std::string reason = FileStatusText(c.reason);
                EXPECT_NE(run.err.find(learn + " refused: " + reason + "; left as it is\n"),
                          std::string::npos)
                    << what << ": " << run.err;
                EXPECT_NE(run.err.find(learn + " not written: " + reason + "\n"), std::string::npos)
                    << what << ": " << run.err;
                if (std::string(program) == "tarnvik") {
                    EXPECT_NE(run.err.find("# game.dat: " + reason + "\n"), std::string::npos) << what;
                }
            } else {
                const size_t saved = std::string(program) == "tarnvik" ? 17176u : 0u;
                EXPECT_EQ(ReadText(Path("elsewhere/game.dat")).size(), saved) << what;
                EXPECT_EQ(ReadText(Path("elsewhere/tarnvik.lrn.tmp")), "someone's") << what;
                EXPECT_EQ(ReadText(Path("elsewhere/game.dat.tmp")), "someone's") << what;
            }
            EXPECT_EQ(ReadText(Path("victim")), "precious") << what;
            EXPECT_EQ(ReadText(Path("theirs")), "precious") << what;
            EXPECT_FALSE(Exists(Path("nowhere"))) << what;
            EXPECT_FALSE(Exists(Path("tarnvik.lrn.bad"))) << what;
            EXPECT_FALSE(Exists(Path("victim.bad"))) << what;
        }
    }
}

// The learn tool and a running engine: the tool refuses to write the learn
// file the engine will write at its end; a file another program replaced or
// changed anyway is merged at the end, or, damaged, kept beside this run's.
TEST_F(Engine, ALearnFileChangedWhileTheEngineRunsLosesNoRecords) {
    InitAttackTables();
    FillPieceKeys();
    // Positions the book does not hold.
    BookClear();
    for (const char *fen : {"8/8/8/4k3/8/8/4K3/4R3 w", "8/5k2/8/8/8/8/1K6/7Q b", "4k3/8/8/8/8/8/8/R3K2R w"}) {
        ASSERT_EQ(ReadFen(fen), 1);
        BookEntry *e = BookNewEntry();
        ASSERT_NE(e, nullptr);
        e->depth = 5;
        BookInsert(e);
    }
    ASSERT_EQ(LearnSave(Path("extra.lrn").c_str()), 1);
    BookClear();
    ASSERT_EQ(system(("cp '" TARNVIK_LEARN_EXE "' '" + dir + "/'").c_str()), 0);
    WriteText(Path("tarnvik.cfg"), "hash size=32\n");
    EngineRun first = RunEngine("quit\n");  // the learn file from the book
    if (first.secondInstance) GTEST_SKIP() << "another engine is running";
    ASSERT_EQ(LearnLoad(Path("tarnvik.lrn").c_str()), 1);
    const int bookPositions = BookCount();
    BookClear();
    const std::string learn = ReadText(Path("tarnvik.lrn"));

    struct Case {
        const char *what;
        const char *change;  // what another program does while the engine runs
        int positions;       // in tarnvik.lrn afterwards
        bool unmerged;       // this run's table written beside it
    } cases[] = {
        {"merged by the tool into a new file moved over it",
         "./tarnvik-learn merge new.lrn tarnvik.lrn extra.lrn >/dev/null && mv new.lrn tarnvik.lrn",
         bookPositions + 3, false},
        {"copied over in place", "cp extra.lrn tarnvik.lrn", bookPositions + 3, false},
        {"damaged", "printf x >> tarnvik.lrn", -1, true},
    };
    for (const Case &c : cases) {
        WriteText(Path("tarnvik.lrn"), learn);
        unlink(Path("tarnvik.lrn.unmerged").c_str());
        PipedEngine engine(Path("tarnvik"), dir);
        engine.Send("xboard\nprotover 2\n");
        ASSERT_FALSE(engine.ReadUntil("feature done=1", 20000).empty()) << c.what;

        // The tool refuses the learn file the engine holds, and says why.
        const std::string tool =
            "cd '" + dir + "' && ./tarnvik-learn merge tarnvik.lrn tarnvik.lrn extra.lrn";
        EXPECT_NE(system((tool + " >/dev/null 2>tool.err").c_str()), 0) << c.what;
        EXPECT_NE(ReadText(Path("tool.err")).find("held by a running engine"), std::string::npos)
            << ReadText(Path("tool.err"));
        EXPECT_EQ(ReadText(Path("tarnvik.lrn")), learn) << c.what;

        ASSERT_EQ(system(("cd '" + dir + "' && " + c.change).c_str()), 0) << c.what;
        engine.Send("quit\n");
        ASSERT_EQ(engine.Wait(20000), 0) << c.what;
        EXPECT_EQ(Exists(Path("tarnvik.lrn.unmerged")), c.unmerged) << c.what;
        if (c.unmerged) {
            EXPECT_EQ(ReadText(Path("tarnvik.lrn.unmerged")), learn) << c.what;
            EXPECT_EQ(ReadText(Path("tarnvik.lrn")), learn + "x") << c.what;
            continue;
        }
        BookClear();
        ASSERT_EQ(LearnLoad(Path("tarnvik.lrn").c_str()), 1) << c.what;
        EXPECT_EQ(BookCount(), c.positions) << c.what;
        BookClear();
    }
}

// A run that could not read its book and loaded no learn file writes none
// (unless told to), so the next run with a good book reads the book.
TEST_F(Engine, ARunWithoutItsBookLeavesTheBookToTheNextRun) {
    const std::string bookText = ReadText(Path("tarnvik.bk"));
    struct Case {
        const char *config;
        bool written;
    } cases[] = {
        {"hash size=32\n", false},
        {"hash size=32\nlearn file write=\"always\"\n", true},
    };
    for (const Case &c : cases) {
        WriteText(Path("tarnvik.cfg"), c.config);
        unlink(Path("tarnvik.lrn").c_str());
        unlink(Path("tarnvik.bk").c_str());
        ASSERT_EQ(mkdir(Path("tarnvik.bk").c_str(), 0700), 0);
        EngineRun without = RunEngine("st 0.1\nd2d3\nquit\n");
        if (without.secondInstance) GTEST_SKIP() << "another engine is running";
        EXPECT_EQ(without.status, 0) << c.config;
        EXPECT_EQ(Exists(Path("tarnvik.lrn")), c.written) << c.config;
        EXPECT_EQ(without.err.find("not written: the book was not read") != std::string::npos, !c.written)
            << without.err;

        rmdir(Path("tarnvik.bk").c_str());
        WriteText(Path("tarnvik.bk"), bookText);
        EngineRun with = RunEngine("quit\n");
        EXPECT_EQ(with.err, c.written ? "" : NO_LEARN_FILE) << c.config;  // the book read, or the file loaded
        EXPECT_TRUE(Exists(Path("tarnvik.lrn"))) << c.config;
    }
}

// A sound learn file that does not fit in the memory the engine may use is
// said to be that, left where it is, and not written over at the end.
TEST_F(Engine, ALearnFileTooLargeForMemoryIsLeftAlone) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer needs more address space than the limit leaves";
#endif
    WriteText(Path("tarnvik.cfg"), "hash size=32\n");
    EngineRun first = RunEngine("quit\n");
    if (first.secondInstance) GTEST_SKIP() << "another engine is running";
    const std::string one = ReadText(Path("tarnvik.lrn"));
    const size_t recordSize = size_t(uint8_t(one[22])) | size_t(uint8_t(one[23])) << 8;
    std::string large;
    while (large.size() < (size_t(24) << 20)) large += one.substr(0, recordSize);
    WriteText(Path("tarnvik.lrn"), large);
    addressLimit = rlim_t(40) << 20;  // room for the program and the file, not for its records as well
    EngineRun run = RunEngine("quit\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "# learn file " + Path("tarnvik.lrn") +
                           " refused: no memory to hold it; left as it is\n" + NO_LEARN_FILE);
    EXPECT_EQ(ReadText(Path("tarnvik.lrn")).size(), large.size());
    EXPECT_FALSE(Exists(Path("tarnvik.lrn.bad")));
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
