// The console program's commands end to end: the exact replies to every
// command, the engine's moves, the time controls that decide its thinking
// time, hostile budgets and a game longer than the record. The fixture is in
// tests/engine_fixture.h.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/gamerecord.h"
#include "tests/engine_fixture.h"
#include "tests/long_game.h"

namespace {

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
         "feature nps=1\nfeature variants=\"normal,fischerandom\"\n"
         "feature myname=\"tarnvik 3.2.x.s.x\"\n"
         "feature option=\"Play Style -combo attack low /// *attack mid /// attack high /// norm /// min "
         "max\"\n"
         "feature option=\"Learn -check 1\"\nfeature option=\"Own Book -check 1\"\n"
         "feature option=\"Classic Search -check 0\"\nfeature option=\"Clear Hash -button\"\nfeature "
         "option=\"MultiPV -spin 1 1 64\"\n"
         "feature option=\"UCI_LimitStrength -check 0\"\nfeature option=\"UCI_Elo -spin 1900 1000 1900\"\n"
         "feature done=1\nfeature done=1\n",
         ""},
        // The options set show in the next announcement.
        {"option Play Style=norm\noption Own Book=0\noption Classic Search=1\noption MultiPV=3\n"
         "option Clear Hash\n"
         "option UCI_LimitStrength=1\noption UCI_Elo=1450\nprotover 2\n",
         "feature ping=1\nfeature setboard=1\nfeature analyze=1\nfeature memory=1\nfeature exclude=1\n"
         "feature nps=1\nfeature variants=\"normal,fischerandom\"\n"
         "feature myname=\"tarnvik 3.2.x.s.x\"\n"
         "feature option=\"Play Style -combo attack low /// attack mid /// attack high /// *norm /// min "
         "max\"\n"
         "feature option=\"Learn -check 1\"\nfeature option=\"Own Book -check 0\"\n"
         "feature option=\"Classic Search -check 1\"\nfeature option=\"Clear Hash -button\"\nfeature "
         "option=\"MultiPV -spin 3 1 64\"\n"
         "feature option=\"UCI_LimitStrength -check 1\"\nfeature option=\"UCI_Elo -spin 1450 1000 1900\"\n"
         "feature done=1\n",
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
        // Chess960 under xboard: castling arrives as O-O or as the king taking its
        // rook, and is shown that way; "new" returns to standard chess.
        {"force\nvariant fischerandom\nsetboard 1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w GBgb - 0 1\n"
         "O-O\ne8b8\ngetmoves\nvariant chess\nnew\nforce\ne1g1\ngetmoves\n",
         "e1g1 e8b8 \nError (unsupported variant): chess\n\n", "# unknow: e1g1\n"},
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

// The search comes from the configuration's "search" until the option sets
// it: "classic", quoted or not, is the classic search; any other word, or
// none, the default one.
TEST_F(Engine, ClassicSearchFollowsTheConfigurationUntilSet) {
    struct Case {
        const char *setting;
        const char *input;
        int classic;
    } cases[] = {
        {"", "", 0},
        {"search=classic\n", "", 1},
        {"search=\"classic\"\n", "", 1},
        {"search= classic \n", "", 1},
        {"search=classical\n", "", 0},
        {"search=classic x\n", "", 0},
        {"search=classic\n", "option Classic Search=0\n", 0},
        {"", "option Classic Search=1\n", 1},
    };
    for (const Case &c : cases) {
        WriteText(Path("tarnvik.cfg"), std::string("hash size=40\n") + c.setting);
        EngineRun run = RunCommands(std::string(c.input) + "protover 2\n");
        const std::string shown =
            std::string("feature option=\"Classic Search -check ") + (c.classic ? "1" : "0") + "\"\n";
        EXPECT_NE(run.out.find(shown), std::string::npos) << c.setting << c.input << run.out;
    }
}

// The level comes from the configuration until the options or the console's
// "strength" set it; numbers beyond the levels are held to them, the top is
// full strength, and a word that is no level changes nothing.
TEST_F(Engine, StrengthFollowsTheConfigurationUntilSet) {
    const std::string full = "# strength: full (1900 Elo)\n";
    struct Case {
        const char *setting;
        const char *input;
        std::string out, err;
    } cases[] = {
        {"", "strength\n", full, ""},
        {"strength=1400\n", "strength\n", "# strength: 1400 Elo\n", ""},
        {"strength=full\n", "strength\n", full, ""},
        {"strength=300\n", "strength\n", "# strength: 1000 Elo\n", ""},
        {"strength=2500\n", "strength\n", full, ""},
        {"strength=1400\n", "option UCI_LimitStrength=0\nstrength\noption UCI_LimitStrength=1\nstrength\n",
         full + "# strength: 1400 Elo\n", ""},
        {"", "option UCI_Elo=1200\nstrength\noption UCI_LimitStrength=1\noption UCI_Elo=99\nstrength\n",
         full + "# strength: 1000 Elo\n", ""},
        {"", "strength 1700\nstrength\nstrength 1900\nstrength\nstrength 1234\nstrength full\nstrength\n",
         "# strength: 1700 Elo\n" + full + full, ""},
        {"strength=1400\n", "strength -5\nstrength x\nstrength\n", "# strength: 1400 Elo\n",
         "# error: strength wants an Elo from 1000 to 1900 or \"full\"; unchanged \n"
         "# error: strength wants an Elo from 1000 to 1900 or \"full\"; unchanged \n"},
    };
    for (const Case &c : cases) {
        WriteText(Path("tarnvik.cfg"), std::string("hash size=40\n") + c.setting);
        EngineRun run = RunCommands(c.input);
        EXPECT_EQ(run.out, c.out) << c.setting << c.input;
        EXPECT_EQ(run.err, c.err) << c.setting << c.input;
    }
    // A limited level still answers a mate in one with the mate.
    WriteText(Path("tarnvik.cfg"), "hash size=40\nstrength=1000\n");
    EngineRun mate = RunCommands("setboard 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1\nst 0.2\ngo\n");
    EXPECT_NE(mate.out.find("\nmove d1d8\n"), std::string::npos) << mate.out;
}

TEST_F(Engine, HelpIsFoundInsideAnyWord) {
    EngineRun run = RunCommands("help\nxhelp\nhelpful\n");
    const std::string first = "#  move formet(user input):                 \n";
    size_t count = 0;
    for (size_t at = run.out.find(first); at != std::string::npos; at = run.out.find(first, at + 1)) count++;
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 3 * 25);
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
        // Sudden death with a minute left: a budget of (6000 - 20 - 149 * 5) / 30 = 174,
        // which the default search may stretch on a hard move to five times that.
        {"1 minute, sudden death", "level 0 1 0\nnew\n" + middleGame + "time 6000\notim 6000\ngo\n", 0, 870},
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
    // Its 41st, after Black's reply, starts the next period: (300 - 20 - 39 * 5) / 40 = 2,
    // which a hard move may stretch to five times that; far below a period's last move.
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
    EXPECT_LE(*std::max_element(fortyFirst.begin(), fortyFirst.end()), 40);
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

}  // namespace
