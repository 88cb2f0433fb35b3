// The static evaluation and king safety: exits, attack maps, hand-counted piece
// terms in small positions, and the colour-mirror symmetry over varied positions.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "eval/attackmap.h"
#include "eval/eval.h"

namespace {

constexpr int FULL = 1000000;
const char *const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

class EvalTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        InitAttackTables();
        FillPieceKeys();
    }
    static void Load(const std::string &fen) {
        ASSERT_EQ(ReadFen(fen.c_str()), 1) << fen;
        BuildEvalTables();
    }
    // A side's evaluation without its material, after a fresh map build.
    static int PositionalScore(int side) {
        BuildAttackMaps();
        return SideEvaluation(side) - Pos.material[side];
    }
};

// The same position with the board turned upside down and the colours swapped.
std::string MirrorFen(const std::string &fen) {
    std::istringstream in(fen);
    std::string board, side = "w", castling = "-", ep = "-";
    in >> board >> side >> castling >> ep;
    std::vector<std::string> rows;
    std::istringstream rowStream(board);
    for (std::string row; std::getline(rowStream, row, '/');) rows.push_back(row);
    std::string out;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        if (!out.empty()) out += '/';
        for (char c : *row) out += char(std::isupper(c) ? std::tolower(c) : std::toupper(c));
    }
    out += side == "b" ? " w " : " b ";
    for (char &c : castling) c = char(std::isupper(c) ? std::tolower(c) : std::toupper(c));
    out += castling;
    if (ep != "-") ep[1] = char('9' - (ep[1] - '0'));
    return out + " " + ep;
}

TEST_F(EvalTest, StartPositionIsLevelAndEachKingScoresTwo) {
    for (const char *fen : {START, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -"}) {
        Load(fen);
        EXPECT_EQ(Evaluate(-FULL, FULL), 0) << fen;
        BuildAttackMaps();
        EXPECT_EQ(KingSafety(White), 2);
        EXPECT_EQ(KingSafety(Black), 2);
    }
}

TEST_F(EvalTest, DeadDrawsScoreZero) {
    const struct {
        const char *fen;
        bool drawn;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - -", true},
        {"4k1n1/8/8/8/8/8/8/4KB2 w - -", true},   // bishop against knight
        {"4k3/8/8/8/8/8/8/3NKN2 b - -", true},    // two knights cannot force mate
        {"4k3/8/8/8/8/8/8/3BKN2 w - -", false},   // bishop and knight can
        {"4k3/8/8/8/8/8/8/2B1KB2 w - -", false},  // so can two bishops
        {"4k3/8/8/8/8/8/8/4KR2 w - -", false},
        {"4k3/7p/8/8/8/8/8/4KB2 w - -", false},
    };
    for (const auto &c : cases) {
        Load(c.fen);
        if (c.drawn) {
            EXPECT_EQ(Evaluate(-FULL, FULL), 0) << c.fen;
        } else {
            EXPECT_NE(Evaluate(-FULL, FULL), 0) << c.fen;
        }
    }
}

TEST_F(EvalTest, LazyExitAnswersWithMaterialOnlyOutsideTheMargin) {
    Load("r1bqkb1r/pppp1ppp/2n5/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq -");  // Black is a knight down
    const int m = Pos.material[Black] - Pos.material[White];
    ASSERT_EQ(m, -3000);
    const int full = Evaluate(-FULL, FULL);
    ASSERT_NE(full, m);
    EXPECT_EQ(Evaluate(m + 500, FULL), m);
    EXPECT_EQ(Evaluate(-FULL, m - 500), m);
    EXPECT_EQ(Evaluate(m + 499, FULL), full);
    EXPECT_EQ(Evaluate(-FULL, m - 499), full);
    EXPECT_EQ(Evaluate(m + 499, m - 499), full);
}

// Words of the attack maps as the terms read them: the count of attacks and the
// classes in bits 10-15.
TEST_F(EvalTest, AttackMapsCountBatteriesAndKeepClasses) {
    const struct {
        const char *fen;
        int side;
        const char *square;
        uint32_t word;
    } cases[] = {
        // Doubled rooks: the rear rook sees through the front one, count only,
        // up to and including the next piece; the king adds its own class.
        {"4k3/p7/8/8/8/8/R7/R3K3 w - -", White, "a2", ROOK_ATTACK | 1},
        {"4k3/p7/8/8/8/8/R7/R3K3 w - -", White, "a3", ROOK_ATTACK | 2},
        {"4k3/p7/8/8/8/8/R7/R3K3 w - -", White, "a7", ROOK_ATTACK | 2},
        {"4k3/p7/8/8/8/8/R7/R3K3 w - -", White, "a8", 0},
        {"4k3/p7/8/8/8/8/R7/R3K3 w - -", White, "d1", ROOK_ATTACK | KING_ATTACK | 2},
        {"4k3/p7/8/8/8/8/R7/R3K3 w - -", Black, "b6", PAWN_ATTACK | 1},
        {"4k3/p7/8/8/8/8/R7/R3K3 w - -", Black, "b8", 0},
        // A queen behind a bishop on a diagonal adds to the bishop's squares.
        {"4k3/8/8/8/8/2B5/1Q6/4K3 w - -", White, "d4", BISHOP_ATTACK | 2},
        {"4k3/8/8/8/8/2B5/1Q6/4K3 w - -", White, "h8", BISHOP_ATTACK | 2},
        {"4k3/8/8/8/8/2B5/1Q6/4K3 w - -", White, "c3", QUEEN_ATTACK | 1},
        // No seeing through an enemy piece, nor through a bishop along a rank.
        {"4k3/8/8/8/8/8/r7/R3K3 w - -", White, "a3", 0},
        {"4k3/8/8/8/8/8/8/RB2K3 w - -", White, "c1", 0},
        // Sixteen attackers on d4: the count reads 15, and no tally bit spills into a class.
        {"7k/8/2N1N3/1NBQBN2/2R1K3/1NQRQN2/2N1N3/8 w - -", White, "d4",
         KNIGHT_ATTACK | BISHOP_ATTACK | ROOK_ATTACK | QUEEN_ATTACK | KING_ATTACK | 15},
    };
    for (const auto &c : cases) {
        Load(c.fen);
        BuildAttackMaps();
        const uint32_t word = AttackMap[c.side][SquareFromName(c.square)];
        EXPECT_EQ((word & ATTACK_CLASSES) | uint32_t(AttackCount(word)), c.word) << c.fen << " " << c.square;
        EXPECT_EQ(word & ~(ATTACK_CLASSES | ATTACK_TALLY), 0u) << c.fen << " " << c.square;
    }
}

// Positional scores counted by hand. In all of these Black has no piece besides
// king and pawns (or one knight), so White's king safety is 0 and White's king
// table is unscaled: the king on a1 or h1 is worth 1.
TEST_F(EvalTest, PawnAndHangingPieceTermsCountedByHand) {
    const struct {
        const char *fen;
        int score;
    } cases[] = {
        // Tripled isolated passed pawns a4, a3, a2, walked in that order. Table
        // values 6 + 6 + 4. Each: +1 (no enemy pawn on the file), -1 (stop square
        // not covered by a pawn); doubled -2, -2, -8; isolated -8, -8, -14;
        // passed 8 + 12, 4 + 12, 2 + 12. The king on e8 is not outside the square
        // of a4 (4 = 4). King 1, pawn count 3 - 8.
        {"4k3/8/8/8/P7/P7/P7/7K w - -",
         16 + (1 - 1 - 2 - 8 + 20) + (1 - 1 - 2 - 8 + 16) + (1 - 1 - 8 - 14 + 14) + 1 - 5},
        // A passed pawn on b6 (table 16): +1 - 1 - 8 isolated, passed 32 + 12, and
        // outside the square of the king on h8 (2 < 6): 8 * 32 more.
        {"7k/8/1P6/8/8/8/8/K7 w - -", 16 + (1 - 1 - 8 + 44 + 256) + 1 - 7},
        // The king on d8 is exactly on the square's edge (2 = 2): no extra bonus.
        {"3k4/8/1P6/8/8/8/8/K7 w - -", 16 + (1 - 1 - 8 + 44) + 1 - 7},
        // The pawn on b4 (table 8) is not passed: c6 covers b5.
        {"7k/8/2p5/8/1P6/8/8/K7 w - -", 8 + (1 - 1 - 8) + 1 - 7},
        // Knight d4 (table 30), defended by c3, attacked by the e5 pawn: a cheaper
        // class, so it hangs although defended: -1 attacker, -4. Its term 50 +
        // 2/2 pawns - 4 (distance to h8) - 1 + 1 (pawn defender) = 47. The pawn c3
        // (table 2): +1 - 1 - 8 isolated, passed 4 + 12, not outside (5 = 5).
        {"7k/8/8/4p3/3N4/2P5/8/K7 w - -", (30 - 1 - 4 + 47) + (2 + 1 - 1 - 8 + 16) + 1 - 7},
        // Attacked by a knight instead: its own class does not make it hang, and a
        // knight is not cheaper than the pawn defender: only -1. One pawn: 1/2 = 0.
        {"7k/8/8/5n2/3N4/2P5/8/K7 w - -", (30 - 1 + 46) + (2 + 1 - 1 - 8 + 16) + 1 - 7},
        // A second, undefended knight on f4 (table 27) is also hit by e5: the
        // second hanging piece of a side costs 10. Its term 50 + 1 - 4 - 1 = 46.
        {"7k/8/8/4p3/3N1N2/2P5/8/K7 w - -",
         (30 - 1 - 4 + 47) + (27 - 1 - 10 + 46) + (2 + 1 - 1 - 8 + 16) + 1 - 7},
        // Pawn d4 (table 16) attacked by a pawn and a knight, defended by a pawn:
        // -2 attackers and nothing more, for the cheapest attacker (a pawn) is no
        // cheaper than the cheapest defender. Its term +1 - 1, passed 8 + 12 and
        // +4 for the pawn behind it; c3 (table 2) +1 - 1 + 4 + 12.
        {"7k/8/4n3/4p3/3P4/2P5/8/K7 w - -", (16 - 2 + 1 - 1 + 20 + 4) + (2 + 1 - 1 + 16) + 1 - 6},
        // Defended by a knight only: fewer defenders than attackers and no pawn
        // among them -1, and the pawn attacker is cheaper than the knight -1.
        // Isolated now -8. Knight b3 (table 16): 50 + 1 - 6 (to h8) - 1.
        {"7k/8/4n3/4p3/3P4/1N6/8/K7 w - -", (16 - 2 - 1 - 1 + 1 - 1 - 8 + 20) + (16 + 44) + 1 - 7},
    };
    for (const auto &c : cases) {
        Load(c.fen);
        EXPECT_EQ(PositionalScore(White), c.score) << c.fen;
    }
}

// The castling options against an enemy queen, from White's side of the start
// position: both 0, only the h-side 2, only the a-side 4, none 18; a castled king
// instead gets 6 (files a-e) or 8 (files f-h) times the opponent's phase fraction.
TEST_F(EvalTest, KingSafetyWeighsCastlingOptions) {
    const struct {
        const char *fen;
        int castled;
        int safety;
    } cases[] = {
        {START, 0, 2},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w Kkq -", 0, 0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w Qkq -", 0, -2},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w kq -", 0, -16},
        // The right alone is not enough: the rook must still stand in its corner.
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/1NBQKBNR w KQkq -", 0, 0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w kq -", 1, 8},
        // On g1: shield f2, g2, h2 (2 + 6 + 4), one flight square (h1), nothing on
        // the lines; castled adds 8 * f, uncastled without rights costs 18.
        // Black's phase is 33: castled (12 + 8 * 33/40 = 18.6 -> 19) * 33/40 = 15.675 -> 16;
        // uncastled (12 - 18) * 33/40 = -4.95 -> -5.
        {"rnbq1rk1/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1RK1 w - -", 1, 16},
        {"rnbq1rk1/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1RK1 w - -", 0, -5},
        // Without the enemy queen the options cost nothing: 2 * 26/40 = 1.3 -> 1.
        {"rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w kq -", 0, 1},
    };
    for (const auto &c : cases) {
        Load(c.fen);
        Pos.castled[White] = c.castled;  // what making a castling move leaves behind
        BuildAttackMaps();
        EXPECT_EQ(KingSafety(White), c.safety) << c.fen << " castled " << c.castled;
    }
}

TEST_F(EvalTest, KingSafetyIsZeroAgainstALoneMinorPiece) {
    // Attacked ring squares, no shield and no castling rights: still nothing.
    for (const char *fen : {"4k3/pppppppp/8/8/8/8/3n4/4K3 w - -", "4k3/pppppppp/8/8/1b6/8/8/4K3 w - -",
                            "4k3/pppppppp/8/8/8/8/8/4K3 w - -"}) {
        Load(fen);
        BuildAttackMaps();
        EXPECT_EQ(KingSafety(White), 0) << fen;
    }
}

// Nine queens see all 27 squares on the lines of a bare king on d4, one more than
// the line table holds; past its end the table counts as 0. Ring: 31 attacks, no
// flight square; no own pawn near or on the file (-4 - 8 - 4); lines with no
// flight square -4; away from home against a queen -18; plus the line flag 1.
TEST_F(EvalTest, LineCountBeyondTheTableCountsAsZero) {
    Load("k1q1qq2/4q3/8/q5q1/3K4/6q1/8/2q1q3 w - -");
    BuildAttackMaps();
    EXPECT_EQ(KingSafety(White), 1 - 31 - 4 - 8 - 4 - 4 - 18);
}

// A position and its colour-mirrored twin must score the same for the side to
// move; this catches most sign and square-index faults. Each side's sum is
// compared with its twin's, so a fault shows on the side that has it.
//
// One difference is legitimate: the rook term rounds the side's running score
// plus 10 * (1 - f), and when that step ends in a half, halves-to-even depends on
// the running score, which depends on the order the pieces are walked in, and the
// mirror walks them in another order. That happens when the opponent's phase sum
// is 2 modulo 4. The cases marked below differ by 1 on a marked side;
// with rounding halves upwards (which commutes with adding the running score)
// they agree, so the rook step is the cause and nothing else.
TEST_F(EvalTest, ColourMirrorGivesTheSameScore) {
    constexpr int NONE = 0, WHITE_ROOK = 1 << White, BLACK_ROOK = 1 << Black;
    const struct {
        const char *fen;
        int roundingSides;  // sides whose rook step may round the other way in the twin
    } cases[] = {
        {START, NONE},
        {"r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq -", NONE},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", NONE},
        {"r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ -", NONE},
        {"2rq1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB2BPPP/2RQ1RK1 b - -", NONE},
        {"r2qk2r/ppp2ppp/2np1n2/2b1p1B1/2B1P1b1/2NP1N2/PPP2PPP/R2QK2R w KQkq -", NONE},
        {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6", NONE},
        // Black's rook and bishop make 10: White's rook step ends in a half.
        {"3r2k1/1b3ppp/p7/1p1Q4/8/P4N2/1P3PPP/4R1K1 b - -", WHITE_ROOK},
        // A lone rook each makes 6 on both sides.
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", WHITE_ROOK | BLACK_ROOK},
        {"6k1/5ppp/8/8/8/8/3R1PPP/6K1 b - -", NONE},
        {"8/8/4k3/3p4/3P4/4K3/8/8 w - -", NONE},
        {"8/P7/8/8/8/8/5k2/K7 w - -", NONE},
        {"4k3/1P6/8/8/2n5/8/8/K7 b - -", NONE},
        {"7k/8/2N1N3/1NBQBN2/2R1K3/1NQRQN2/2N1N3/8 w - -", NONE},
        {"k1q1qq2/4q3/8/q5q1/3K4/6q1/8/2q1q3 w - -", NONE},
    };
    for (const auto &c : cases) {
        const std::string mirrored = MirrorFen(c.fen);
        Load(c.fen);
        const int score = Evaluate(-FULL, FULL);
        BuildAttackMaps();
        const int sides[2] = {SideEvaluation(White), SideEvaluation(Black)};
        Load(mirrored);
        const int twinScore = Evaluate(-FULL, FULL);
        BuildAttackMaps();
        for (int side = White; side <= Black; side++) {
            const int difference = SideEvaluation(side ^ 1) - sides[side];
            if (c.roundingSides & (1 << side)) {
                EXPECT_LE(std::abs(difference), 1) << c.fen << " side " << side;
            } else {
                EXPECT_EQ(difference, 0) << c.fen << " side " << side;
            }
        }
        if (c.roundingSides == NONE) {
            EXPECT_EQ(twinScore, score) << c.fen << "  vs  " << mirrored;
        }
    }
}

}  // namespace

// The full evaluation remembers the scores of positions it has seen. Each case
// evaluates a position, changes what the evaluation reads, and checks that the
// next score is the one a fresh build of the maps gives, not the remembered one.
class EvalCacheTest : public EvalTest {
protected:
    static void SetUpTestSuite() { EvalTest::SetUpTestSuite(); }
    void SetUp() override { searchPly = 0; }
    static int FreshScore() {
        BuildAttackMaps();
        return SideEvaluation(Pos.side) - SideEvaluation(Pos.xside);
    }
    static void Play(const std::vector<std::string> &moves) {
        for (const std::string &text : moves) {
            Move m = 0;
            ASSERT_EQ(TextToMove(text.c_str(), &m), 1) << text;
            MakeMove(m);
        }
    }
};

// White rooks on a1 and h1 change places by a round trip, so the board is the
// same but the piece list holds them in the other order; against a lone black
// rook the rook term rounds a half, which depends on the running sum.
const char *const ROOKS = "r3k3/pp6/8/8/8/8/2P1K1P1/R6R w - -";
// The king and rook walk to c1 and d1 without castling: the same pieces in the
// same list slots as after the long castling, but an uncastled king.
const char *const CASTLING_WALK = "4k2r/ppp2ppp/1q6/8/8/8/5PPP/R3K3 w - -";
const std::vector<std::string> CASTLING_WALK_MOVES = {"e1d2", "h8g8", "a1d1", "g8h8", "d2c2",
                                                      "h8g8", "c2c1", "g8h8", "h2h3", "h8g8"};
const char *const ITALIAN = "r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq -";
const std::vector<std::string> ROOKS_SWAP = {"a1a3", "e8d8", "h1a1", "d8e8", "a3h3", "e8d8", "h3h1", "d8e8"};

TEST_F(EvalCacheTest, ScoresFollowEveryChangeTheEvaluationReads) {
    const struct {
        const char *why;
        const char *fen;
        std::vector<std::string> moves;  // played before the first score
        void (*change)();
    } cases[] = {
        {"null move: the other side to move", ITALIAN, {}, [] { MakeMove(0); }},
        // The score after a move taken back and another one made is that of the new position.
        {"undo: a capture scored, taken back and another move made",
         ITALIAN,
         {},
         [] {
             Play({"f3e5"});
             Evaluate(-FULL, FULL);
             UnmakeMove(Pos.moveHistory[Pos.gamePly + searchPly - 1]);
             Play({"b1c3"});
         }},
        {"setboard: the same board, White without castling rights",
         "r3k2r/pppq1ppp/8/8/8/8/PPPQ1PPP/R3K2R w KQkq -",
         {},
         [] { ASSERT_EQ(ReadFen("r3k2r/pppq1ppp/8/8/8/8/PPPQ1PPP/R3K2R w kq -"), 1); }},
        {"setboard: the same board, the other side to move",
         ITALIAN,
         {},
         [] { ASSERT_EQ(ReadFen("r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq -"), 1); }},
        {"new: the start position after another game",
         "4k3/8/8/8/8/8/4PP2/4K3 w - -",
         {},
         [] { ASSERT_EQ(SetStartPosition(), 1); }},
        {"castled: the same board reached by castling", CASTLING_WALK, CASTLING_WALK_MOVES,
         [] {
             ASSERT_EQ(ReadFen("4k2r/ppp2ppp/1q6/8/8/8/5PPP/R3K3 w Q -"), 1);
             Play({"e1c1", "h8f8", "h2h3", "f8g8"});
         }},
        {"the tables rebuilt for another position",
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1RK1 w kq -",
         {},
         [] {
             ASSERT_EQ(ReadFen("4k3/pppp4/8/8/8/8/PPPP4/4K3 w - -"), 1);
             BuildEvalTables();
             ASSERT_EQ(ReadFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1RK1 w kq -"), 1);
         }},
        {"the same board with the pieces listed in another order", ROOKS, {}, [] { Play(ROOKS_SWAP); }},
    };
    for (const auto &c : cases) {
        Load(c.fen);
        Play(c.moves);
        const int before = Evaluate(-FULL, FULL);
        c.change();
        const int fresh = FreshScore();
        EXPECT_EQ(Evaluate(-FULL, FULL), fresh) << c.why;
        // Each change must move the score, or the case could not catch a stale one
        // (for the rook order: only while the rounding still depends on it).
        EXPECT_NE(fresh, before) << c.why;
    }
}
