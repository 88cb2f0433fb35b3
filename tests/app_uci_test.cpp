// tarnvik-uci end to end: the real program in a temporary directory with its
// data files, talked to through pipes while it runs, as a GUI would. Searches
// are kept short; waits are generous, so that the sanitizer build passes too.
// Every bestmove is checked for legality on a board of the test's own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/gamerecord.h"
#include "search/search.h"
#include "tests/engine_support.h"
#include "tests/long_game.h"
#include "util/machine.h"

namespace {

constexpr int REPLY_MS = 10000;  // the longest any reply may take, even under the sanitizer
constexpr int QUIET_MS = 300;    // long enough to see that no reply comes

const char *const UCI_WORDS[] = {"id ", "option ", "uciok", "readyok", "info ", "bestmove "};

class Uci : public EngineFolderTest {
protected:
    void SetUp() override { MakeFolder(TARNVIK_UCI_EXE, "tarnvik-uci"); }

    std::string Exe() const { return dir + "/tarnvik-uci"; }
    bool LearnFileWritten() const { return access((dir + "/tarnvik.lrn").c_str(), F_OK) == 0; }
};

bool StartsWith(const std::string &line, const std::string &prefix) {
    return line.compare(0, prefix.size(), prefix) == 0;
}

bool Contains(const std::vector<std::string> &lines, const std::string &part) {
    for (const std::string &line : lines)
        if (line.find(part) != std::string::npos) return true;
    return false;
}

// Every line is UCI: nothing meant for a person reaches standard output.
void ExpectOnlyUci(const std::vector<std::string> &lines) {
    for (const std::string &line : lines) {
        bool known = false;
        for (const char *word : UCI_WORDS) known = known || StartsWith(line, word);
        EXPECT_TRUE(known) << "not a UCI line: " << line;
    }
}

// The move of the bestmove line, checked legal after the FEN and moves; "" when it is not.
std::string LegalBestMove(const std::vector<std::string> &lines, const char *fen,
                          const std::vector<const char *> &moves) {
    if (lines.empty() || !StartsWith(lines.back(), "bestmove ")) return "";
    std::string move = lines.back().substr(9, lines.back().find(' ', 9) - 9);
    EXPECT_EQ(ReadFen(fen), 1);
    Move m;
    for (const char *text : moves) EXPECT_TRUE(TextToMove(text, &m) && InsertMoveInGame(m, 0));
    return TextToMove(move.c_str(), &m) ? move : "";
}

const char *const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// White mates at once (Qxf7#); other moves are worth far less.
const char *const SCHOLAR = "r1bqkbnr/pppp1ppp/2n5/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 2 3";

TEST_F(Uci, HandshakeAnnouncesTheOptionsAndWritesTheLearnFileAtTheEndOfInput) {
    PipedEngine engine(Exe(), dir);
    engine.Send("uci\n");
    std::vector<std::string> lines = engine.ReadUntil("uciok", REPLY_MS);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "id name tarnvik");
    EXPECT_EQ(lines.back(), "uciok");
    for (const char *option :
         {"option name Hash type spin default 3 min 3 max 49152",
          "option name OwnBook type check default false", "option name Learn type check default true",
          "option name Clear Hash type button", "option name Classic Search type check default false",
          "option name Move Overhead type spin default 200 min 0 max 5000",
          "option name Play Style type combo default attack-mid var attack-low"})
        EXPECT_TRUE(Contains(lines, option)) << option;
    ExpectOnlyUci(lines);
    engine.Send("isready\n");
    EXPECT_EQ(engine.ReadUntil("readyok", REPLY_MS).back(), "readyok");
    engine.Send("position startpos moves e2e4 e7e5\ngo depth 3\n");
    lines = engine.ReadUntil("bestmove", REPLY_MS);
    ExpectOnlyUci(lines);
    EXPECT_TRUE(StartsWith(lines.front(), "info depth 2 seldepth ")) << lines.front();
    EXPECT_NE(LegalBestMove(lines, START, {"e2e4", "e7e5"}), "");
    EXPECT_FALSE(LearnFileWritten());
    engine.CloseInput();
    EXPECT_EQ(engine.Wait(REPLY_MS), 0);
    EXPECT_TRUE(LearnFileWritten()) << "what the search learnt is kept at the end of input";
}

// UCI_LimitStrength with UCI_Elo: announced, an Elo beyond the levels refused,
// and a limited game still mates in one, within its clock.
TEST_F(Uci, LimitedStrengthIsAnOptionPairAndStillMates) {
    PipedEngine engine(Exe(), dir);
    engine.Send("uci\n");
    std::vector<std::string> lines = engine.ReadUntil("uciok", REPLY_MS);
    EXPECT_TRUE(Contains(lines, "option name UCI_LimitStrength type check default false"));
    EXPECT_TRUE(Contains(lines, "option name UCI_Elo type spin default 1900 min 1000 max 1900"));
    engine.Send("setoption name UCI_Elo value 999\nsetoption name UCI_Elo value 1901\nisready\n");
    lines = engine.ReadUntil("readyok", REPLY_MS);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "info string UCI_Elo: value \"999\" refused, it stays as it was");
    EXPECT_EQ(lines[1], "info string UCI_Elo: value \"1901\" refused, it stays as it was");
    engine.Send("setoption name UCI_LimitStrength value true\nsetoption name UCI_Elo value 1000\n");
    for (int game = 0; game < 3; game++) {
        engine.Send(std::string("position fen ") + SCHOLAR + "\ngo wtime 2000 btime 2000 winc 20 binc 20\n");
        auto start = std::chrono::steady_clock::now();
        lines = engine.ReadUntil("bestmove", REPLY_MS);
        auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                .count();
        EXPECT_EQ(LegalBestMove(lines, SCHOLAR, {}), "h5f7");
        EXPECT_LT(ms, 2000);
    }
}

TEST_F(Uci, ClockedSearchAnswersInTimeWithALegalMove) {
    PipedEngine engine(Exe(), dir);
    engine.Send("position startpos moves d2d4 d7d5 c2c4\ngo wtime 1000 btime 1000 winc 10 binc 10\n");
    auto start = std::chrono::steady_clock::now();
    std::vector<std::string> lines = engine.ReadUntil("bestmove", REPLY_MS);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                  .count();
    EXPECT_NE(LegalBestMove(lines, START, {"d2d4", "d7d5", "c2c4"}), "");
    EXPECT_LT(ms, 1000) << "one second on the clock, and the move took longer";
}

// White mates at once with a1a8 among some forty moves: a search stopped a
// few dozen nodes in rarely reaches it.
const char *const ROOK_MATE = "6k1/5ppp/8/8/8/1N1N1N2/1PP2PPP/R3K1N1 w - - 0 30";

// Sudden death down to a few hundredths of a second, with and without an
// increment: every clock buys a search, which finds the mate in one, and the
// longer clocks are answered well within themselves.
TEST_F(Uci, ShortClocksStillSearchAndFindAMateInOne) {
    PipedEngine engine(Exe(), dir);
    for (int ms : {30, 100, 500, 1000, 1500}) {
        for (int increment : {0, 100}) {
            const std::string clock = "wtime " + std::to_string(ms) + " btime " + std::to_string(ms) +
                                      " winc " + std::to_string(increment) + " binc " +
                                      std::to_string(increment);
            SCOPED_TRACE(clock);
            engine.Send(std::string("position fen ") + ROOK_MATE + "\ngo " + clock + "\n");
            auto start = std::chrono::steady_clock::now();
            std::vector<std::string> lines = engine.ReadUntil("bestmove", REPLY_MS);
            auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();
            EXPECT_FALSE(Contains(lines, "no time to search"));
            EXPECT_TRUE(Contains(lines, "score mate 1 "));
            EXPECT_EQ(LegalBestMove(lines, ROOK_MATE, {}), "a1a8");
            if (ms >= 500) {
                EXPECT_LT(took, ms / 2);
            }
        }
    }
}

// Play Style takes a name as the GUI is shown it (hyphens) or as the
// configuration spells it (blanks), in any case; anything else is refused.
TEST_F(Uci, PlayStyleTakesEitherSpellingInAnyCase) {
    struct Case {
        const char *value;
        bool taken;
    } cases[] = {
        {"attack-high", true}, {"Min Max", true},   {"NORM", true},
        {"attack low", true},  {"fast", false},     {"attack", false},
        {"attack_mid", false}, {"min-max-", false}, {"attack-mid-attack-mid-attack-mid", false},
    };
    PipedEngine engine(Exe(), dir);
    for (const Case &c : cases) {
        engine.Send(std::string("setoption name Play Style value ") + c.value + "\nisready\n");
        std::vector<std::string> lines = engine.ReadUntil("readyok", REPLY_MS);
        if (c.taken)
            EXPECT_EQ(lines, std::vector<std::string>{"readyok"}) << c.value;
        else
            EXPECT_TRUE(Contains(lines, std::string("Play Style: value \"") + c.value + "\" refused"))
                << c.value;
    }
}

// "movetime" is the GUI's measure of the search: spent whole (at least 90 %
// of it; the upper bound here is generous for the sanitizer build), and a
// clock sent with it may only shorten it.
TEST_F(Uci, MoveTimeIsSpentUnlessTheClockIsShorter) {
    struct Case {
        const char *go;
        int atLeastMs, belowMs;
    } cases[] = {
        {"go movetime 800\n", 720, 3000},
        {"go movetime 200\n", 180, 2000},
        // The shortest time asked to be kept to 90 %, twice: read in whole
        // centiseconds, its end could come up to 10 ms early, at some phases
        // of the clock only.
        {"go movetime 50\n", 45, 2000},
        {"go movetime 50\n", 45, 2000},
        {"go wtime 60000 btime 400 movetime 5000\n", 0, 400},
    };
    PipedEngine engine(Exe(), dir);
    for (const Case &c : cases) {
        engine.Send("position startpos moves d2d4 d7d5 c2c4\n");
        // The clock starts before the "go" is sent: the engine may have read
        // it before this thread runs again.
        auto start = std::chrono::steady_clock::now();
        engine.Send(c.go);
        std::vector<std::string> lines = engine.ReadUntil("bestmove", REPLY_MS);
        auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                .count();
        EXPECT_NE(LegalBestMove(lines, START, {"d2d4", "d7d5", "c2c4"}), "") << c.go;
        EXPECT_GE(ms, c.atLeastMs) << c.go;
        EXPECT_LT(ms, c.belowMs) << c.go;
    }
}

// The figure after "nodes" in an info line; -1 without one.
long long NodesOf(const std::string &line) {
    size_t at = line.find(" nodes ");
    return at == std::string::npos ? -1 : std::atoll(line.c_str() + at + 7);
}

// "go nodes N" stops within a node of N, even before the first root move has
// a score (Kiwipete's first root move alone takes more than a thousand), and
// the last info line says how many were searched.
TEST_F(Uci, NodeLimitsAreKeptFromTheFirstNode) {
    const char *kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    PipedEngine engine(Exe(), dir);
    for (const char *fen : {START, kiwipete}) {
        for (long long limit : {1LL, 100LL, 1000LL, 20000LL}) {
            SCOPED_TRACE(std::string(fen) + " nodes " + std::to_string(limit));
            engine.Send("position fen " + std::string(fen) + "\ngo nodes " + std::to_string(limit) + "\n");
            std::vector<std::string> lines = engine.ReadUntil("bestmove", REPLY_MS);
            ASSERT_GE(lines.size(), 2u);
            EXPECT_NE(LegalBestMove(lines, fen, {}), "");
            const long long nodes = NodesOf(lines[lines.size() - 2]);
            EXPECT_GE(nodes, limit);
            EXPECT_LE(nodes, limit + 2);
        }
    }
}

// Analysis and pondering answer only when released, answer isready meanwhile,
// and the move comes promptly after the release.
TEST_F(Uci, HeldSearchesAnswerOnlyWhenReleased) {
    struct Case {
        const char *go;
        const char *release;
    } cases[] = {
        {"go infinite", "stop"}, {"go ponder wtime 500 btime 500", "ponderhit"}, {"go ponder", "stop"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.go);
        PipedEngine engine(Exe(), dir);
        engine.Send("position startpos moves g1f3\n" + std::string(c.go) + "\n");
        std::vector<std::string> lines = engine.ReadUntil("bestmove", QUIET_MS);
        EXPECT_FALSE(Contains(lines, "bestmove")) << "answered before " << c.release;
        engine.Send("isready\n");
        EXPECT_EQ(engine.ReadUntil("readyok", REPLY_MS).back(), "readyok");
        engine.Send(std::string(c.release) + "\n");
        lines = engine.ReadUntil("bestmove", REPLY_MS);
        EXPECT_NE(LegalBestMove(lines, START, {"g1f3"}), "");
        engine.Send("isready\n");
        lines = engine.ReadUntil("readyok", REPLY_MS);
        EXPECT_FALSE(Contains(lines, "bestmove")) << "one bestmove per go";
    }
}

TEST_F(Uci, StopEndsAnInfiniteSearchAtOnce) {
    PipedEngine engine(Exe(), dir);
    engine.Send("go infinite\n");
    usleep(100000);
    auto start = std::chrono::steady_clock::now();
    engine.Send("stop\n");
    std::vector<std::string> lines = engine.ReadUntil("bestmove", REPLY_MS);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                  .count();
    EXPECT_NE(LegalBestMove(lines, START, {}), "");
    EXPECT_LT(ms, 1000);
}

// Each bad line gets its info string (or none, when empty) and the engine goes on.
TEST_F(Uci, BadInputIsRefusedAndTheEngineKeepsWorking) {
    std::string manyMoves = "position startpos moves";
    for (int i = 0; i < 2500; i++) manyMoves += " g1f3 g8f6 f3g1 f6g8";
    struct Case {
        std::string line;
        std::string reply;  // a part of the info string, or "" for none
    };
    std::vector<Case> cases = {
        {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1", "FEN \"rnbqkbnr/"},
        {"position fen", "FEN \"\" refused"},
        {"position", "expected \"startpos\" or \"fen\""},
        {"position startpos moves e2e4 e7e5 g1f3 b8c6 e1g1 f8c5", "move 5 \"e1g1\" is not legal"},
        {"position startpos moves e7e8q", "move 1 \"e7e8q\" is not legal"},
        {"position startpos moves e2e5", "move 1 \"e2e5\" is not legal"},
        {manyMoves, ""},  // a game of any length is played on
        {"setoption name Hash value 2", "Hash: value \"2\" refused"},
        {"setoption name Hash value 99999999999999999999", "Hash: value \"99999999999999999999\" refused"},
        {"setoption name Hash value 7", "Hash: 6 MB in use"},
        {"setoption name Learn value maybe", "Learn: value \"maybe\" refused"},
        {"setoption name Nothing value 1", "no option named \"Nothing\""},
        {"setoption", "expected \"setoption name"},
        {"go wtime depth 2", "wtime needs a number"},
        {"go depth -3 nodes 5000", "depth -3 is taken as depth 1"},
        {std::string("\x01\xff\x80 ab\0cd", 9), ""},
        {std::string(300 * 1024, 'x'), "longer than"},
        {"frobnicate 1 2 3", ""},
    };
    // More threads than CPUs are kept to the CPUs; tables larger than the
    // machine's memory are refused and the tables in force stay.
    if (UsableCpus() < MAX_SEARCH_THREADS)
        cases.push_back(
            {"setoption name Threads value 256", "Threads: " + std::to_string(UsableCpus()) + " in use"});
    if (AvailableMemoryBytes() != 0 && AvailableMemoryBytes() < (uint64_t(48) << 30))
        cases.push_back({"setoption name Hash value 49152", "Hash: no memory for 49152 MB, 6 MB in use"});
    PipedEngine engine(Exe(), dir);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.substr(0, 60));
        // A "go" answers with its bestmove; the rest are followed by isready.
        bool go = StartsWith(c.line, "go ");
        engine.Send(c.line + (go ? "\n" : "\nisready\n"));
        std::vector<std::string> lines = engine.ReadUntil(go ? "bestmove" : "readyok", REPLY_MS);
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(StartsWith(lines.back(), go ? "bestmove" : "readyok")) << lines.back();
        if (!c.reply.empty()) {
            EXPECT_TRUE(Contains(lines, c.reply.c_str())) << (lines.size() > 1 ? lines[0] : "");
        }
        ExpectOnlyUci(lines);
    }
    // The position set up to the last legal move, then a move from it.
    engine.Send("position startpos moves e2e4 e7e5 g1f3 b8c6 e1g1 f8c5\n");
    engine.Send("go wtime -20 btime 100000 winc 99999999999999999999 depth 3 nodes 20000\n");
    std::vector<std::string> lines = engine.ReadUntil("bestmove", REPLY_MS);
    EXPECT_NE(LegalBestMove(lines, START, {"e2e4", "e7e5", "g1f3", "b8c6"}), "");
    // A refused FEN leaves the position as it was.
    engine.Send("position fen 8/8/8/8/8/8/8/8 w - - 0 1\ngo depth 2\n");
    lines = engine.ReadUntil("bestmove", REPLY_MS);
    EXPECT_NE(LegalBestMove(lines, START, {"e2e4", "e7e5", "g1f3", "b8c6"}), "");
    engine.Send("quit\n");
    EXPECT_EQ(engine.Wait(REPLY_MS), 0);
}

// A GUI sends the whole game before every move, however long it is; the
// answer is a legal move of the position after the last of them.
TEST_F(Uci, AGameLongerThanTheRecordIsAnsweredFromItsLastPosition) {
    const std::vector<std::string> game = LongLegalGame(461);
    ASSERT_EQ(game.size(), 461u);
    std::vector<const char *> moves;
    for (const std::string &move : game) moves.push_back(move.c_str());
    PipedEngine engine(Exe(), dir);
    for (size_t plies : {size_t(460), game.size()}) {
        engine.Send("position startpos moves " + JoinMoves({game.begin(), game.begin() + long(plies)}) +
                    "\ngo depth 3\n");
        std::vector<std::string> lines = engine.ReadUntil("bestmove", REPLY_MS);
        ExpectOnlyUci(lines);
        EXPECT_FALSE(Contains(lines, "info string")) << plies;
        EXPECT_NE(LegalBestMove(lines, START, {moves.begin(), moves.begin() + long(plies)}), "") << plies;
    }
}

// Positions that a FEN can describe but no game reaches, or that a FEN cannot
// describe at all, are refused with the reason; the position stays as it was.
TEST_F(Uci, MalformedPositionsAreRefused) {
    const struct {
        const char *fen;
        const char *reason;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "not eight ranks of eight squares"},
        {"rnbqkbnr/pppppppp/8/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "not eight ranks of eight squares"},
        {"rnbqkbnr/ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "not eight ranks of eight squares"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN1R w KQkq - 0 1", "not eight ranks of eight squares"},
        {"4k3/8/8/8/8/8/8/4K2r b - - 0 1", "the side not to move is in check"},
    };
    PipedEngine engine(Exe(), dir);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fen);
        engine.Send("position startpos moves e2e4\nposition fen " + std::string(c.fen) + "\ngo depth 2\n");
        std::vector<std::string> lines = engine.ReadUntil("bestmove", REPLY_MS);
        EXPECT_TRUE(Contains(lines, c.reason));
        EXPECT_NE(LegalBestMove(lines, START, {"e2e4"}), "");
    }
    // The same board with the check on the side to move is a position to play.
    engine.Send("position fen 4k3/8/8/8/8/8/8/4K2r w - - 0 1\ngo depth 2\n");
    std::vector<std::string> lines = engine.ReadUntil("bestmove", REPLY_MS);
    EXPECT_FALSE(Contains(lines, "info string"));
    EXPECT_NE(LegalBestMove(lines, "4k3/8/8/8/8/8/8/4K2r w - - 0 1", {}), "");
}

// "go perft" lists each root move with its leaves, every promotion counted,
// then the total; with UCI_Chess960 castling is the king taking its rook.
TEST_F(Uci, PerftListsRootMovesInBothCastlingNotations) {
    PipedEngine engine(Exe(), dir);
    engine.Send("uci\n");
    EXPECT_TRUE(
        Contains(engine.ReadUntil("uciok", REPLY_MS), "option name UCI_Chess960 type check default false"));
    engine.Send("position fen 4k3/1P6/8/8/8/8/8/4K2R w K - 0 1\ngo perft 2\n");
    std::vector<std::string> lines = engine.ReadUntil("Nodes searched", REPLY_MS);
    EXPECT_TRUE(Contains(lines, "e1g1: ")) << "standard castling";
    EXPECT_TRUE(Contains(lines, "b7b8r: ")) << "rook promotions are counted";
    EXPECT_EQ(lines.back(), "Nodes searched: 81");
    engine.Send(
        "setoption name UCI_Chess960 value true\n"
        "position fen 1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w GBgb - 0 1 moves e1g1 e8b8\n"
        "go perft 1\n");
    lines = engine.ReadUntil("Nodes searched", REPLY_MS);
    EXPECT_FALSE(Contains(lines, "info string")) << "both castlings were taken";
    EXPECT_TRUE(Contains(lines, "g1h1: 1"));
    EXPECT_EQ(lines.back(), "Nodes searched: 24");
    engine.Send("go perft 0\ngo perft 1\n");
    EXPECT_TRUE(
        Contains(engine.ReadUntil("Nodes searched", REPLY_MS), "info string go perft: expected a depth"));
}

TEST_F(Uci, MateScoresAndTheLastMove) {
    PipedEngine engine(Exe(), dir);
    // White mates in one; then Black is mated and has no move.
    engine.Send("position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\ngo depth 4\n");
    std::vector<std::string> lines = engine.ReadUntil("bestmove", REPLY_MS);
    EXPECT_TRUE(Contains(lines, "score mate 1 ")) << lines.front();
    EXPECT_EQ(lines.back(), "bestmove a1a8");
    // "depth 1" still searches: the mate is found, not a first legal move.
    engine.Send("position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\ngo depth 1\n");
    EXPECT_EQ(engine.ReadUntil("bestmove", REPLY_MS).back(), "bestmove a1a8");
    engine.Send("position fen R5k1/5ppp/8/8/8/8/8/6K1 b - - 1 1\ngo depth 4\n");
    EXPECT_EQ(engine.ReadUntil("bestmove", REPLY_MS).back(), "bestmove 0000");
}

// A mate in five whose defence (2...Qe7, interposing) a mate counted from the
// wrong ply once cut off, so that a mate in four was shown and the search stopped.
const char *const MATE_IN_FIVE = "2q1nk1r/4Rp2/1ppp1P2/6Pp/3p1B2/3P3P/PPP1Q3/6K1 w - - 0 1";

// After a line that only bounds a mate ("lowerbound"), no exact line may name
// a move that is not a mate: the first search's window ends at the mate bound.
void ExpectNoPlainLineAfterAMateBound(const std::vector<std::string> &lines) {
    bool bounded = false;
    for (const std::string &line : lines) {
        if (line.find(" pv ") == std::string::npos) continue;
        if (line.find(" lowerbound") != std::string::npos && line.find("score mate ") != std::string::npos) {
            bounded = true;
        } else if (bounded) {
            EXPECT_NE(line.find("score mate "), std::string::npos) << line;
        }
    }
}

// Mates as an analyst sees them: the true distance, searches that go on past
// a found mate until their own limit or "stop", and "go mate N" that answers
// only with a mate in N moves or fewer, however long that takes.
TEST_F(Uci, MatesAreShownAtTheirDistanceAndSearchesGoOnPastThem) {
    const std::string mateInFive = "position fen " + std::string(MATE_IN_FIVE) + "\n";
    const std::string mateInTwo =
        "position fen 2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1\n";
    PipedEngine engine(Exe(), dir);

    // A depth search reaches its depth, with the mate at its distance.
    engine.Send(mateInFive + "go depth 14\n");
    std::vector<std::string> lines = engine.ReadUntil("bestmove", REPLY_MS);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(StartsWith(lines[lines.size() - 2], "info depth 14 ")) << lines[lines.size() - 2];
    EXPECT_NE(lines[lines.size() - 2].find(" score mate 5 "), std::string::npos) << lines[lines.size() - 2];
    EXPECT_FALSE(Contains(lines, "score mate 4 "));
    EXPECT_EQ(lines.back(), "bestmove e7e8 ponder c8e8");
    ExpectNoPlainLineAfterAMateBound(lines);

    // Analysis goes on after the mate until stopped, deepening all the while
    // (the mate is proven by depth 6, where a timed search would stop).
    engine.Send(mateInFive + "go infinite\n");
    lines = engine.ReadUntil("info depth 20 ", REPLY_MS);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(StartsWith(lines.back(), "info depth 20 ")) << lines.back();
    EXPECT_FALSE(Contains(lines, "bestmove"));
    engine.Send("stop\n");
    std::vector<std::string> rest = engine.ReadUntil("bestmove", REPLY_MS);
    lines.insert(lines.end(), rest.begin(), rest.end());
    EXPECT_EQ(lines.back(), "bestmove e7e8 ponder c8e8");
    ExpectNoPlainLineAfterAMateBound(lines);

    // A mate search never answers with a move that is not the mate asked for,
    // nor with a longer one while a shorter may be found.
    engine.Send(mateInFive + "go mate 5\n");
    lines = engine.ReadUntil("bestmove", REPLY_MS);
    EXPECT_TRUE(Contains(lines, " score mate 5 "));
    EXPECT_EQ(lines.back(), "bestmove e7e8 ponder c8e8");
    engine.Send(mateInTwo + "go mate 1\n");
    lines = engine.ReadUntil("bestmove", REPLY_MS);
    EXPECT_NE(lines[lines.size() - 2].find(" score mate 2 "), std::string::npos) << lines[lines.size() - 2];
    EXPECT_EQ(lines.back(), "bestmove g3g6 ponder f7g6");
}

// Analysis as GUIs drive it: each "go" with what is sent while it runs; the
// reply must hold every expected part, the bestmove comes only after the
// release (when there is one) and follows one last info line with the figures
// at the end.
struct AnalysisStep {
    std::string setup;
    const char *go;
    const char *during;  // sent while the search runs; it must not end the search
    const char *release;
    std::vector<const char *> parts;
    const char *best;  // the expected bestmove, or null for any legal one
    std::function<void(const std::vector<std::string> &)> check;
};

// The steps in turn on one engine.
void RunAnalysis(PipedEngine &engine, const std::vector<AnalysisStep> &steps) {
    for (const AnalysisStep &step : steps) {
        SCOPED_TRACE(step.go);
        engine.Send(step.setup + step.go + "\n" + step.during);
        std::vector<std::string> lines;
        if (step.release[0] != '\0') {
            lines = engine.ReadUntil("bestmove", QUIET_MS);
            EXPECT_FALSE(Contains(lines, "bestmove")) << "answered before " << step.release;
            engine.Send(std::string(step.release) + "\n");
        }
        std::vector<std::string> rest = engine.ReadUntil("bestmove", REPLY_MS);
        lines.insert(lines.end(), rest.begin(), rest.end());
        ExpectOnlyUci(lines);
        for (const char *part : step.parts) EXPECT_TRUE(Contains(lines, part)) << part;
        ASSERT_GE(lines.size(), 2u);
        EXPECT_TRUE(StartsWith(lines[lines.size() - 2], "info ") &&
                    lines[lines.size() - 2].find(" nodes ") != std::string::npos)
            << "the last info line before bestmove";
        if (step.check) step.check(lines);
        if (step.best != nullptr)
            EXPECT_TRUE(StartsWith(lines.back(), std::string("bestmove ") + step.best)) << lines.back();
        else
            EXPECT_NE(LegalBestMove(lines, START, {}), "");
    }
}

// A mate asked for answers with that mate, and a mate that the first search
// only bounds at its distance.
TEST_F(Uci, AnalysisOfAMateShowsItsDistance) {
    const std::vector<AnalysisStep> steps = {
        {"position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\n",
         "go mate 1",
         "",
         "",
         {"score mate 1 "},
         "a1a8",
         nullptr},
        // The first search only bounds this mate; the re-search proves its distance.
        {"position fen 2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1\n",
         "go depth 6",
         "",
         "",
         {"score mate 2 "},
         "g3g6 ponder f7g6",
         nullptr},
    };
    PipedEngine engine(Exe(), dir);
    RunAnalysis(engine, steps);
}

// A limit of nothing, or below it, still gets the smallest search, and says so.
TEST_F(Uci, AnalysisLimitsOfNothingAreTakenAsTheSmallest) {
    const std::vector<AnalysisStep> steps = {
        {"position startpos\n", "go depth 0", "", "", {"go: depth 0 is taken as depth 1"}, nullptr, nullptr},
        {"position startpos\n", "go nodes 0", "", "", {"go: nodes 0 is taken as nodes 1"}, nullptr, nullptr},
        {"position startpos\n",
         "go depth -2 nodes -5 movetime -1",
         "",
         "",
         {"depth -2 is taken as depth 1", "nodes -5 is taken as nodes 1",
          "movetime -1 is taken as movetime 0"},
         nullptr,
         nullptr},
    };
    PipedEngine engine(Exe(), dir);
    RunAnalysis(engine, steps);
}

// A held search (analysis, pondering) goes on through lines it has no use for
// and answers "isready" while it runs.
TEST_F(Uci, AnalysisHeldUntilItsReleaseAnswersWhatComesMeanwhile) {
    const std::vector<AnalysisStep> steps = {
        {"position startpos\n",
         "go infinite",
         "debug on\nfrobnicate 1 2\n",
         "stop",
         {" hashfull "},
         nullptr,
         nullptr},
        {"setoption name Move Overhead value 5000\nposition startpos\n",
         "go ponder wtime 60000 btime 60000",
         "isready\n",
         "ponderhit",
         {"readyok"},
         nullptr,
         nullptr},
    };
    PipedEngine engine(Exe(), dir);
    RunAnalysis(engine, steps);
}

// Only the moves named are searched.
TEST_F(Uci, AnalysisOfSearchMovesShowsOnlyThoseMoves) {
    const std::vector<AnalysisStep> steps = {
        {"position startpos\n",
         "go depth 4 searchmoves a2a3 h2h3 nodes 1000000",
         "",
         "",
         {},
         nullptr,
         [](const std::vector<std::string> &lines) {
             for (const std::string &line : lines) {
                 if (line.find(" pv ") == std::string::npos) continue;
                 EXPECT_TRUE(line.find(" pv a2a3") != std::string::npos ||
                             line.find(" pv h2h3") != std::string::npos)
                     << line;
             }
             EXPECT_TRUE(StartsWith(lines.back(), "bestmove a2a3") ||
                         StartsWith(lines.back(), "bestmove h2h3"))
                 << lines.back();
         }},
    };
    PipedEngine engine(Exe(), dir);
    RunAnalysis(engine, steps);
}

// Three lines, best first: the mate, then two more moves in order of score.
TEST_F(Uci, AnalysisOfThreeLinesShowsTheMateFirst) {
    const std::vector<AnalysisStep> steps = {
        {"setoption name MultiPV value 3\nposition fen " + std::string(SCHOLAR) + "\n",
         "go depth 4",
         "",
         "",
         {"multipv 2", "multipv 3"},
         "h5f7",
         [](const std::vector<std::string> &lines) {
             std::map<int, std::pair<int, std::string>> last;  // line number: score, first move
             for (const std::string &line : lines) {
                 int number = 0, score = 0;
                 char kind[8], move[8];
                 size_t at = line.find(" multipv ");
                 if (at == std::string::npos ||
                     std::sscanf(line.c_str() + at, " multipv %d score %7s %d", &number, kind, &score) != 3)
                     continue;
                 if (std::string(kind) == "mate") score = 100000 - score;
                 size_t pv = line.find(" pv ");
                 ASSERT_NE(pv, std::string::npos);
                 ASSERT_EQ(std::sscanf(line.c_str() + pv, " pv %7s", move), 1);
                 last[number] = {score, move};
             }
             ASSERT_EQ(last.size(), 3u);
             EXPECT_EQ(last[1].second, "h5f7");
             EXPECT_NE(last[2].second, last[3].second);
             EXPECT_NE(last[2].second, "h5f7");
             EXPECT_GE(last[1].first, last[2].first);
             EXPECT_GE(last[2].first, last[3].first);
             EXPECT_TRUE(ReadFen(SCHOLAR));
             Move m;
             for (int k = 1; k <= 3; k++)
                 EXPECT_TRUE(TextToMove(last[k].second.c_str(), &m)) << last[k].second;
         }},
    };
    PipedEngine engine(Exe(), dir);
    RunAnalysis(engine, steps);
}

// Every line the engine sends in the next ms milliseconds.
std::vector<std::string> ReadFor(PipedEngine &engine, int ms) {
    std::vector<std::string> lines;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::string line;
    for (;;) {
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !engine.ReadLine(&line, int(left.count()))) return lines;
        lines.push_back(line);
    }
}

// What a person watching a long search sees: the selective depth on every
// line with a depth, the root move being searched after the first second, and
// at a ponder hit the line so far at once, not when the iteration ends.
TEST_F(Uci, LongSearchesShowSelectiveDepthCurrentMoveAndTheLineAtAPonderHit) {
    PipedEngine engine(Exe(), dir);
    engine.Send("position startpos\ngo infinite\n");
    std::vector<std::string> lines = ReadFor(engine, 1500);
    engine.Send("stop\n");
    std::vector<std::string> rest = engine.ReadUntil("bestmove", REPLY_MS);
    lines.insert(lines.end(), rest.begin(), rest.end());
    ExpectOnlyUci(lines);
    bool current = false;
    for (const std::string &line : lines) {
        if (StartsWith(line, "info depth ")) {
            EXPECT_NE(line.find(" seldepth "), std::string::npos) << line;
        }
        current = current || (line.find(" currmove ") != std::string::npos &&
                              line.find(" currmovenumber ") != std::string::npos);
    }
    EXPECT_TRUE(current) << "no currmove after the first second";
    EXPECT_NE(LegalBestMove(lines, START, {}), "");

    engine.Send("position startpos moves e2e4\ngo ponder wtime 600000 btime 600000\n");
    ReadFor(engine, 500);  // the ponder search's lines so far
    engine.Send("ponderhit\n");
    std::string line;
    ASSERT_TRUE(engine.ReadLine(&line, QUIET_MS)) << "nothing after the ponder hit";
    EXPECT_TRUE(StartsWith(line, "info depth ")) << line;
    engine.Send("stop\n");
    EXPECT_NE(LegalBestMove(engine.ReadUntil("bestmove", REPLY_MS), START, {"e2e4"}), "");
}

// A GUI may resize the tables the moment it reads a bestmove and ask at once
// whether the engine is ready: "readyok" must follow the new tables, as it
// does between searches, or the next search pays for making them. The resize
// writes its "# get mem" line to standard error before it returns.
TEST_F(Uci, ReadyokRightAfterABestmoveFollowsTheResizedTables) {
    const std::string errors = dir + "/errors.txt";
    PipedEngine engine(Exe(), dir, false, errors);
    // The answer races the end of the search: one round may miss it.
    for (int round = 0; round < 10; round++) {
        SCOPED_TRACE(round);
        const int64_t mib = round % 2 == 0 ? 48 : 24;
        engine.Send("position startpos moves e2e4\ngo depth 4\n");
        ASSERT_TRUE(StartsWith(engine.ReadUntil("bestmove", REPLY_MS).back(), "bestmove "));
        engine.Send("setoption name Hash value " + std::to_string(mib) + "\nisready\n");
        ASSERT_EQ(engine.ReadUntil("readyok", REPLY_MS).back(), "readyok");
        EXPECT_EQ(TablesMade(errors, mib), round / 2 + 1)
            << "readyok came before the tables of " << mib << " MB";
    }
}

TEST_F(Uci, ASecondEngineSaysSoAndLeavesTheLearnFileAlone) {
    PipedEngine engine(Exe(), dir, true);
    engine.Send("uci\n");
    EXPECT_TRUE(Contains(engine.ReadUntil("uciok", REPLY_MS), "will not write the learn file"));
    engine.Send("go depth 2\nquit\n");
    EXPECT_EQ(engine.Wait(REPLY_MS), 0);
    EXPECT_FALSE(LearnFileWritten());
}

}  // namespace
