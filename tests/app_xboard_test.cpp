// tarnvik under an xboard interface, through pipes while it thinks: analysis,
// ping ordering, move now and pondering. Each dialogue is a list of steps;
// every move the engine shows is checked legal on a board of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/gamerecord.h"
#include "tests/engine_support.h"

namespace {

constexpr int REPLY_MS = 15000;  // the longest any reply may take, even under the sanitizer
constexpr int QUIET_MS = 300;    // long enough to see that no reply comes

using Lines = std::vector<std::string>;

bool StartsWith(const std::string &line, const std::string &prefix) {
    return line.compare(0, prefix.size(), prefix) == 0;
}

// A thinking line: depth, score, time, nodes and the moves of its line.
struct Thinking {
    int depth = 0;
    int score = 0;
    unsigned long long nodes = 0;
    std::vector<std::string> moves;
};

bool ReadThinking(const std::string &line, Thinking *out) {
    int depth, score, used = 0;
    long elapsed;
    unsigned long long nodes;
    if (std::sscanf(line.c_str(), "%d %d %ld %llu %n", &depth, &score, &elapsed, &nodes, &used) != 4 ||
        used == 0)
        return false;
    out->depth = depth;
    out->score = score;
    out->nodes = nodes;
    out->moves.clear();
    char move[8];
    // A bound's line ends in "!" (a lower bound) or "?" (an upper bound).
    for (const char *p = line.c_str() + used; std::sscanf(p, "%7s %n", move, &used) == 1; p += used) {
        std::string text = move;
        if (!text.empty() && (text.back() == '!' || text.back() == '?')) text.pop_back();
        out->moves.push_back(text);
    }
    return true;
}

std::vector<Thinking> ThinkingLines(const Lines &lines) {
    std::vector<Thinking> found;
    Thinking t;
    for (const std::string &line : lines)
        if (ReadThinking(line, &t)) found.push_back(t);
    return found;
}

// The move of the last "move ..." line; "" when there is none.
std::string MoveShown(const Lines &lines) {
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        if (StartsWith(*it, "move ")) return it->substr(5);
    return "";
}

// 1 when every move is legal in turn from the start position.
bool LegalFromStart(const std::vector<std::string> &moves) {
    SetStartPosition();
    for (const std::string &text : moves) {
        Move m;
        if (!TextToMove(text.c_str(), &m) || !InsertMoveInGame(m, 0)) return false;
    }
    return true;
}

// The node count of the last "stat01:" line; 0 when there is none.
unsigned long long StatusNodes(const Lines &lines) {
    unsigned long long nodes = 0;
    long elapsed;
    for (const std::string &line : lines) std::sscanf(line.c_str(), "stat01: %ld %llu", &elapsed, &nodes);
    return nodes;
}

// A legal move after the game that is not the given one.
std::string AnotherMove(const std::vector<std::string> &game, const std::string &notThis) {
    LegalFromStart(game);
    searchPly = 0;
    GenerateLegalMoves();
    for (int i = MoveStack.first[0]; i < MoveStack.first[1]; i++) {
        char text[6];
        MoveToText(MoveStack.moves[i], text);
        if (notThis != text) return text;
    }
    return "";
}

// One step of a dialogue: what is sent, the line that ends the reply (read
// for QUIET_MS when empty), and what the reply must show. The game so far is
// kept by the steps themselves.
struct Step {
    std::function<std::string()> send;
    const char *until;  // null: nothing is read
    std::function<void(const Lines &, long ms)> check;
};

std::function<std::string()> Text(const char *t) {
    return [t] { return std::string(t); };
}

// A step's check that keeps the step's lines for a later step.
std::function<void(const Lines &, long)> KeepLines(Lines *kept) {
    return [kept](const Lines &lines, long) { *kept = lines; };
}

Lines Joined(Lines first, const Lines &second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Lets the analysis run, then asks for its status line.
std::function<std::string()> StatusAfter(useconds_t us) {
    return [us] {
        usleep(us);
        return std::string(".\n");
    };
}

// The last thinking line continues the game legally.
std::function<void(const Lines &, long)> LegalThinking(const std::vector<std::string> &game) {
    return [&game](const Lines &lines, long) {
        std::vector<Thinking> thinking = ThinkingLines(lines);
        ASSERT_FALSE(thinking.empty());
        std::vector<std::string> line = game;
        line.insert(line.end(), thinking.back().moves.begin(), thinking.back().moves.end());
        std::string shown;
        for (const std::string &m : line) shown += m + " ";
        EXPECT_TRUE(LegalFromStart(line)) << shown;
    };
}

// The engine's move, added to the game, and the reply its last line expects.
void EngineMoved(const Lines &lines, std::vector<std::string> *game, std::string *predicted) {
    std::string move = MoveShown(lines);
    game->push_back(move);
    ASSERT_TRUE(LegalFromStart(*game)) << move;
    std::vector<Thinking> thinking = ThinkingLines(lines);
    *predicted = !thinking.empty() && thinking.back().moves.size() > 1 ? thinking.back().moves[1] : "";
}

class Xboard : public EngineFolderTest {
protected:
    void SetUp() override { MakeFolder(TARNVIK_EXE, "tarnvik"); }

    // The steps in turn on a fresh engine, which must then quit cleanly.
    void RunDialogue(const std::vector<Step> &steps) {
        PipedEngine engine(dir + "/tarnvik", dir);
        for (const Step &step : steps) {
            engine.Send(step.send());
            if (step.until == nullptr) continue;
            auto start = std::chrono::steady_clock::now();
            Lines lines =
                step.until[0] ? engine.ReadUntil(step.until, REPLY_MS) : engine.ReadUntil("\x01", QUIET_MS);
            long ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - start)
                               .count());
            if (step.until[0]) {
                ASSERT_FALSE(lines.empty()) << "nothing came before " << step.until;
                ASSERT_TRUE(StartsWith(lines.back(), step.until)) << lines.back();
            }
            if (step.check) step.check(lines, ms);
        }
        engine.Send("quit\n");
        EXPECT_EQ(engine.Wait(REPLY_MS), 0);
    }
};

// Analysis: a move restarts it, "." reports, "exit" ends it and nothing is played.
TEST_F(Xboard, AnalysisRestartsOnAMoveAndExitPlaysNothing) {
    std::vector<std::string> game;
    RunDialogue({
        {Text("xboard\nprotover 2\npost\nanalyze\n"), "feature done=1", nullptr},
        {StatusAfter(400000), "stat01: ", LegalThinking(game)},
        {[&game] {
             game.push_back("e2e4");
             return std::string("e2e4\n");
         },
         nullptr, nullptr},
        {StatusAfter(400000), "stat01: ", LegalThinking(game)},
        {Text("usermove e7e5\nundo\nexit\nping 1\n"), "pong 1", nullptr},
        {Text("getmoves\n"), "e2e4", [](const Lines &lines, long) { EXPECT_EQ(lines.back(), "e2e4 "); }},
        {Text(""), "", [](const Lines &lines, long) { EXPECT_TRUE(lines.empty()) << "thinking after exit"; }},
    });
}

// Analysis goes on through settings, analyses the moves left in and shows
// mates as mates.
TEST_F(Xboard, AnalysisGoesOnThroughSettingsAndShowsMatesAsMates) {
    unsigned long long status = 0;  // nodes of the last status line
    Lines seen;                     // the analysis's lines since the settings
    Lines atPong;                   // the lines up to a "pong"
    RunDialogue({
        {Text("protover 2\npost\nanalyze\n"), "feature done=1",
         [](const Lines &lines, long) {
             bool exclude = false;
             for (const std::string &line : lines) exclude = exclude || line == "feature exclude=1";
             EXPECT_TRUE(exclude);
         }},
        // Settings (the first three restart it) and words it has no use for.
        {[] {
             usleep(300000);
             return std::string(
                 "option MultiPV=2\nmemory 40\ncores 1\nst 5\nlevel 40 5 0\nsd 7\nhint\nbk\nfoo\n"
                 "easy\nping 3\n");
         },
         "pong 3", nullptr},
        {StatusAfter(400000), "stat01: ",
         [&status, &seen](const Lines &lines, long) {
             status = StatusNodes(lines);
             EXPECT_GT(status, 0u);
             seen = lines;
         }},
        {StatusAfter(400000), "stat01: ",
         [&status, &seen](const Lines &lines, long) {
             EXPECT_GT(StatusNodes(lines), status) << "the analysis stopped";
             // Two lines an iteration: two first moves at one depth.
             seen.insert(seen.end(), lines.begin(), lines.end());
             std::map<int, std::set<std::string>> firstMoves;
             for (const Thinking &t : ThinkingLines(seen)) firstMoves[t.depth].insert(t.moves[0]);
             bool two = false;
             for (const auto &depth : firstMoves) two = two || depth.second.size() == 2;
             EXPECT_TRUE(two) << "MultiPV=2 did not take effect";
         }},
        // Only the move included again is analysed.
        // What was printed before "pong" belongs to the analysis before.
        {Text("exclude all\ninclude g1f3\nping 5\n"), "pong 5", nullptr},
        {StatusAfter(300000), "stat01: ",
         [](const Lines &lines, long) {
             std::vector<Thinking> thinking = ThinkingLines(lines);
             ASSERT_FALSE(thinking.empty());
             for (const Thinking &t : thinking) EXPECT_EQ(t.moves[0], "g1f3");
             EXPECT_TRUE(StartsWith(lines.back(), "stat01: ") &&
                         lines.back().substr(lines.back().size() - 2) == " 1")
                 << lines.back();
         }},
        // A new position analyses every move again; mates show their distance.
        // The analysis may start before the reader has queued the "ping" and
        // end (these mates are searched to the last iteration at once) before
        // the "pong": its lines are looked for on both sides of it.
        {Text("setboard k7/8/2K5/8/8/8/8/7R w - - 0 1\nping 6\n"), "pong 6", KeepLines(&atPong)},
        {StatusAfter(500000), "stat01: ",
         [&atPong](const Lines &lines, long) {
             // A line ending in "!" is a lower bound (a fail-high at the mate
             // bound before its re-search), which a slow build may show last.
             Lines exact;
             for (const std::string &line : Joined(atPong, lines))
                 if (line.empty() || line.back() != '!') exact.push_back(line);
             std::vector<Thinking> thinking = ThinkingLines(exact);
             ASSERT_FALSE(thinking.empty());
             EXPECT_EQ(thinking.back().score, 100002) << "mate in 2";
         }},
        // A found mate does not end the analysis: it deepens on (here,
        // where nothing but the mate is left to search, soon to the last
        // iteration) until told to stop.
        {StatusAfter(300000), "stat01: ",
         [](const Lines &lines, long) {
             long elapsed;
             unsigned long long nodes;
             int depth = 0;
             std::sscanf(lines.back().c_str(), "stat01: %ld %llu %d", &elapsed, &nodes, &depth);
             EXPECT_GT(depth, 20) << "the analysis stopped at the mate";
         }},
        {Text("setboard k7/8/1K6/8/8/8/8/7R b - - 0 1\nping 7\n"), "pong 7", KeepLines(&atPong)},
        {StatusAfter(500000), "stat01: ",
         [&atPong](const Lines &lines, long) {
             std::vector<Thinking> thinking = ThinkingLines(Joined(atPong, lines));
             ASSERT_FALSE(thinking.empty());
             EXPECT_EQ(thinking.back().score, -100001) << "mated in 1";
         }},
        {Text("exit\nping 4\n"), "pong 4", nullptr},
        {Text(""), "", [](const Lines &lines, long) { EXPECT_TRUE(lines.empty()) << "thinking after exit"; }},
    });
}

// "ping" waits for the move; "?" moves now.
TEST_F(Xboard, PingWaitsForTheMoveAndQuestionMarkMovesNow) {
    RunDialogue({
        {Text("st 0.3\ne2e4\nping 2\n"), "pong 2",
         [](const Lines &lines, long) {
             ASSERT_GE(lines.size(), 2u);
             EXPECT_TRUE(StartsWith(lines[lines.size() - 2], "move ")) << "pong before the move";
         }},
        {Text("new\nst 100\nd2d4\n"), "", nullptr},
        {Text("?\n"), "move ",
         [](const Lines &lines, long ms) {
             EXPECT_NE(MoveShown(lines), "");
             EXPECT_LT(ms, 3000);
         }},
    });
}

// Pondering: the predicted reply keeps the search, another one starts afresh.
TEST_F(Xboard, PonderingKeepsTheSearchOnThePredictedReplyOnly) {
    std::vector<std::string> game;
    std::string predicted;
    RunDialogue({
        {[&game] {
             game = {"e2e4"};
             return std::string("hard\nst 0.5\ne2e4\n");
         },
         "move ", [&](const Lines &lines, long) { EngineMoved(lines, &game, &predicted); }},
        // The ponder search's lines so far, read until it goes quiet.
        {Text(""), "", nullptr},
        {[&game, &predicted] {
             game.push_back(predicted);
             return "time 5000\notim 5000\n" + predicted + "\n";
         },
         "move ",
         [&](const Lines &lines, long ms) {
             ASSERT_NE(game.back(), "") << "no reply was predicted";
             for (const Thinking &t : ThinkingLines(lines))
                 EXPECT_GT(t.depth, 2) << "a predicted reply must not start a new search";
             EXPECT_LT(ms, 2000);
             EngineMoved(lines, &game, &predicted);
         }},
        {Text(""), "", nullptr},
        {[&game, &predicted] {
             std::string other = AnotherMove(game, predicted);
             game.push_back(other);
             return "time 5000\notim 5000\n" + other + "\n";
         },
         "move ",
         [&](const Lines &lines, long) {
             bool fresh = false;
             for (const Thinking &t : ThinkingLines(lines)) fresh = fresh || t.depth == 2;
             EXPECT_TRUE(fresh) << "another reply is searched afresh";
             EngineMoved(lines, &game, &predicted);
         }},
        {Text("easy\nforce\ngetmoves\n"), "e2e4",
         [&game](const Lines &lines, long) {
             std::string expected;
             for (const std::string &move : game) expected += move + " ";
             EXPECT_EQ(lines.back(), expected) << "the record holds the moves played, nothing pondered";
         }},
    });
}

// "sd" limits the depth of the engine's own searches until "new": a long
// fixed time ends at once when the depth is reached.
TEST_F(Xboard, DepthLimitHoldsUntilNewGame) {
    PipedEngine engine(dir + "/tarnvik", dir);
    engine.Send("xboard\nprotover 2\npost\nsd 4\nst 60\ne2e4\n");
    Lines lines = engine.ReadUntil("move ", REPLY_MS);
    ASSERT_FALSE(lines.empty());
    ASSERT_TRUE(StartsWith(lines.back(), "move ")) << lines.back();
    std::vector<Thinking> thinking = ThinkingLines(lines);
    ASSERT_FALSE(thinking.empty());
    for (const Thinking &t : thinking) EXPECT_LE(t.depth, 4);
    EXPECT_EQ(thinking.back().depth, 4);
    engine.Send("new\nst 0.5\nd2d4\n");
    thinking = ThinkingLines(engine.ReadUntil("move ", REPLY_MS));
    ASSERT_FALSE(thinking.empty());
    EXPECT_GT(thinking.back().depth, 4) << "the limit holds only until new";
    engine.Send("quit\n");
    EXPECT_EQ(engine.Wait(REPLY_MS), 0);
}

// "nps" counts the engine's time in nodes until "new": a minute at 100 nodes
// a second is 6,000 nodes, however fast the machine; a second of the wall
// clock is many more, even under the sanitizer.
TEST_F(Xboard, NodeRateCountsTimeInNodesUntilNewGame) {
    PipedEngine engine(dir + "/tarnvik", dir);
    engine.Send("xboard\nprotover 2\npost\nst 60\nnps 100\ne2e4\n");
    Lines lines = engine.ReadUntil("move ", REPLY_MS);
    ASSERT_TRUE(StartsWith(lines.back(), "move ")) << lines.back();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "feature nps=1"), lines.end());
    std::vector<Thinking> thinking = ThinkingLines(lines);
    ASSERT_FALSE(thinking.empty());
    for (const Thinking &t : thinking) EXPECT_LE(t.nodes, 6001u);
    engine.Send("new\nst 1\nd2d4\n");
    thinking = ThinkingLines(engine.ReadUntil("move ", REPLY_MS));
    ASSERT_FALSE(thinking.empty());
    EXPECT_GT(thinking.back().nodes, 6001u) << "the node rate holds only until new";
    engine.Send("quit\n");
    EXPECT_EQ(engine.Wait(REPLY_MS), 0);
}

// Sudden death down to a few hundredths of a second, with and without an
// increment: every clock buys a search, which finds the mate in one (a1a8,
// among some forty moves), and the longer clocks are answered well within themselves.
TEST_F(Xboard, ShortClocksStillSearchAndFindAMateInOne) {
    PipedEngine engine(dir + "/tarnvik", dir);
    engine.Send("xboard\nprotover 2\n");
    ASSERT_TRUE(StartsWith(engine.ReadUntil("feature done=1", REPLY_MS).back(), "feature done=1"));
    for (int centiseconds : {3, 10, 50, 100, 150}) {
        for (const char *increment : {"0", "1"}) {
            const std::string clock = std::to_string(centiseconds);
            SCOPED_TRACE(clock + " cs, increment " + increment);
            engine.Send(std::string("new\nlevel 0 1 ") + increment +
                        "\nsetboard 6k1/5ppp/8/8/8/1N1N1N2/1PP2PPP/R3K1N1 w - - 0 30\ntime " + clock +
                        "\notim " + clock + "\ngo\n");
            auto start = std::chrono::steady_clock::now();
            Lines lines = engine.ReadUntil("move ", REPLY_MS);
            auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();
            EXPECT_EQ(MoveShown(lines), "a1a8");
            if (centiseconds >= 50) {
                EXPECT_LT(took, centiseconds * 10 / 2);
            }
        }
    }
    engine.Send("quit\n");
    EXPECT_EQ(engine.Wait(REPLY_MS), 0);
}

// A limited level's ponder search that the opponent's other move abandons
// shows nothing more: the first thinking line after that move is the new
// search's first iteration, not the abandoned search's choice.
TEST_F(Xboard, ALimitedLevelShowsNoLineOfAnAbandonedPonderSearch) {
    PipedEngine engine(dir + "/tarnvik", dir);
    engine.Send("xboard\nprotover 2\npost\nstrength 1400\nhard\nlevel 0 1 0\ntime 6000\notim 6000\ne2e4\n");
    Lines lines = engine.ReadUntil("move ", REPLY_MS);
    ASSERT_FALSE(lines.empty());
    std::vector<std::string> game = {"e2e4", MoveShown(lines)};
    ASSERT_TRUE(LegalFromStart(game)) << game[1];
    std::vector<Thinking> thinking = ThinkingLines(lines);
    ASSERT_FALSE(thinking.empty());
    const std::string predicted = thinking.back().moves.size() > 1 ? thinking.back().moves[1] : "";
    usleep(200000);  // the ponder search runs on the predicted reply
    engine.ReadUntil("\x01", QUIET_MS);
    const std::string other = AnotherMove(game, predicted);
    engine.Send("time 6000\notim 6000\n" + other + "\n");
    lines = engine.ReadUntil("move ", REPLY_MS);
    thinking = ThinkingLines(lines);
    ASSERT_FALSE(thinking.empty());
    EXPECT_EQ(thinking.front().depth, 2) << "a line of the abandoned search came first";
    engine.Send("quit\n");
    EXPECT_EQ(engine.Wait(REPLY_MS), 0);
}

// An interface may resize the tables the moment it reads the engine's move,
// pondering or not: the "pong" that follows must come once the new tables
// are made, which write their "# get mem" line to standard error first.
TEST_F(Xboard, MemoryRightAfterAMoveIsInForceBeforeThePong) {
    const std::string errors = dir + "/errors.txt";
    PipedEngine engine(dir + "/tarnvik", dir, false, errors);
    engine.Send("xboard\nprotover 2\n");
    ASSERT_TRUE(StartsWith(engine.ReadUntil("feature done=1", REPLY_MS).back(), "feature done=1"));
    for (int round = 0; round < 6; round++) {
        SCOPED_TRACE(round);
        const int64_t mib = round % 2 == 0 ? 48 : 24;
        engine.Send(std::string("new\nst 0.05\n") + (round < 3 ? "easy" : "hard") + "\ne2e4\n");
        ASSERT_NE(MoveShown(engine.ReadUntil("move ", REPLY_MS)), "");
        const std::string pong = "pong " + std::to_string(round);
        engine.Send("memory " + std::to_string(mib) + "\nping " + std::to_string(round) + "\n");
        ASSERT_EQ(engine.ReadUntil(pong, REPLY_MS).back(), pong);
        EXPECT_EQ(TablesMade(errors, mib), round / 2 + 1)
            << "pong came before the tables of " << mib << " MB";
    }
    engine.Send("quit\n");
    EXPECT_EQ(engine.Wait(REPLY_MS), 0);
}

// xboard's "remove" takes back the user's last move and the engine's reply, in
// a game and in force mode alike, and nothing when fewer than two plies were
// played; a move the engine refuses after "xboard" is answered as the
// protocol says, so the interface is not left waiting.
TEST_F(Xboard, RemoveTakesBackTwoPliesAndARefusedMoveIsIllegal) {
    PipedEngine engine(dir + "/tarnvik", dir);
    int pings = 0;
    // Every line up to the pong that follows the input.
    auto reply = [&](const std::string &input) {
        std::string pong = "pong " + std::to_string(++pings);
        engine.Send(input + "ping " + std::to_string(pings) + "\n");
        Lines lines = engine.ReadUntil(pong, REPLY_MS);
        EXPECT_FALSE(lines.empty() || lines.back() != pong) << input;
        if (!lines.empty()) lines.pop_back();
        return lines;
    };
    reply("xboard\nprotover 2\nst 0.05\n");
    struct Case {
        const char *what;
        std::string input;
        Lines expected;
    } cases[] = {
        {"force mode", "new\nforce\ne2e4\ne7e5\ng1f3\nremove\ngetmoves\n", {"e2e4 "}},
        {"fewer than two plies", "new\nforce\ne2e4\nremove\ngetmoves\n", {"e2e4 "}},
        {"nothing played", "new\nforce\nremove\ngetmoves\n", {""}},
        {"a move of the wrong side after remove",
         "new\nforce\ne2e4\ne7e5\ng1f3\nremove\ng1f3\n",
         {"Illegal move: g1f3"}},
        {"refused moves, bare and with usermove",
         "new\nforce\ne2e5\nusermove a1a8\ne7e8q\n",
         {"Illegal move: e2e5", "Illegal move: a1a8", "Illegal move: e7e8q"}},
    };
    for (const Case &c : cases) EXPECT_EQ(reply(c.input), c.expected) << c.what;

    // In a game: the engine's reply goes with the user's move, and the game
    // goes on from the position before them.
    Lines first = reply("new\ne2e4\n");
    ASSERT_NE(MoveShown(first), "");
    EXPECT_EQ(reply("remove\ngetmoves\n"), Lines{""});
    Lines second = reply("d2d4\n");
    EXPECT_TRUE(LegalFromStart({"d2d4", MoveShown(second)})) << MoveShown(second);
    engine.Send("quit\n");
    EXPECT_EQ(engine.Wait(REPLY_MS), 0);
}

}  // namespace
