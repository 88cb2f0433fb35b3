// Quiescence and draws: the capture order and stand-pat score of the
// quiescence search, and the repetition and no-progress draws.

#include <gtest/gtest.h>

#include <cstring>

#include "board/board.h"
#include "board/gamerecord.h"
#include "eval/eval.h"
#include "search/alphabeta.h"
#include "search/clock.h"
#include "search/ordering.h"
#include "search/state.h"
#include "tests/search_support.h"

namespace {

class Quiescence : public SearchNodeTest {};
class Draws : public SearchNodeTest {};

TEST_F(Quiescence, QuiesceTakesTheRecaptureBonusIntoAccount) {
    struct Case {
        const char *fen, *previous, *first;
    } cases[] = {
        {"3q2k1/8/8/5r2/4P3/8/8/3Q2K1 b - -", "g8h8", "d1d8"},  // QxQ 9995 before PxR 4999
        {"3q1rk1/8/8/8/4P3/8/8/3Q2K1 b - -", "f8f5", "e4f5"},   // PxR on the square just reached: 9999
    };
    for (const Case &c : cases) {
        SetUpNode(c.fen, c.previous);
        Quiesce(-KING_CAPTURE_SCORE, KING_CAPTURE_SCORE);
        char text[8];
        EXPECT_STREQ(MoveToText(MoveStack.moves[MoveStack.first[1]], text), c.first) << c.fen;
        UnmakeMove(Pos.moveHistory[Pos.gamePly]);
    }
}

TEST_F(Quiescence, QuiesceOfAQuietPositionIsTheStandPatScore) {
    SetUpNode("4k3/8/8/8/8/8/4P3/4K3 b - -", "e8d8");
    int standPat = Evaluate(-KING_CAPTURE_SCORE, KING_CAPTURE_SCORE);
    EXPECT_EQ(Quiesce(-KING_CAPTURE_SCORE, KING_CAPTURE_SCORE), standPat);
    EXPECT_EQ(Quiesce(standPat + 10, standPat + 20), standPat + 10);
    StopFlag = 1;
    EXPECT_EQ(Quiesce(-100, 100), 0);
    StopFlag = 0;
}

// The capture search as plainly written: every capture made and searched. The
// engine's scores a reply that would stand pat on material without making it;
// scores and node counts must be the same.
int MakeEveryCapture(int alpha, int beta) {
    if (CheckTime()) return 0;
    int standPat = Evaluate(alpha, beta);
    int best = standPat > alpha ? standPat : alpha;
    if (standPat >= beta) return best;
    if (searchPly > MAX_SEARCH_PLY || MoveStackFull()) return best;
    if (!GenerateCaptures()) return KING_CAPTURE_SCORE - searchPly;
    const int lo = MoveStack.first[searchPly], hi = MoveStack.first[searchPly + 1];
    const int prevTo = PreviousTo();
    int maxVictim = -KING_CAPTURE_SCORE;
    for (int i = lo; i < hi; ++i) {
        MoveStack.sortKey[i] = CaptureKey(MoveStack.moves[i], prevTo);
        const Move m = MoveStack.moves[i];
        if ((m & CAPTURE) && !(m & EN_PASSANT) && PieceValue[Pos.board[MoveTo(m)]] > maxVictim)
            maxVictim = PieceValue[Pos.board[MoveTo(m)]];
    }
    const bool sorted = hi - lo > 20 && Pos.material[Pos.side] - Pos.material[Pos.xside] + maxVictim < best;
    if (sorted) SortMoves(lo, hi - 1);
    for (int next = lo; next < hi; ++next) {
        if (!sorted) {
            int pick = next;
            for (int i = next + 1; i < hi; ++i)
                if (MoveStack.sortKey[i] > MoveStack.sortKey[pick]) pick = i;
            if (pick != next) SwapMoveEntries(pick, next);
        }
        const Move m = MoveStack.moves[next];
        MakeMove(m);
        const int score = -MakeEveryCapture(-beta, -best);
        UnmakeMove(m);
        if (score > best) best = score;
        if (best >= beta) return best;
    }
    return best;
}

TEST_F(Quiescence, RepliesScoredUnmadeGiveTheScoresAndNodesOfMadeOnes) {
    const char *const fens[] = {
        // Many captures on both sides, and a side a rook or a queen down.
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/4K3 w kq -",
        "r1b1k2r/ppp2ppp/2n5/3np3/1b2P3/2N2N2/PPP2PPP/R1B1KB1R b KQkq -",
        // Promotions, with and without a capture.
        "1r2k3/P1P5/8/8/8/8/5ppp/4K1NR w - -",
        "1r2k3/P1P5/8/8/8/8/5ppp/4K1NR b - -",
        // The mover has one pawn and minor pieces: a capture could leave a dead draw.
        "4k3/8/3n4/2B5/3p4/8/4P3/4K3 w - -",
        "4k3/8/3n1b2/2B5/8/1N6/8/4K3 b - -",
        // Taking the last pawn leaves knights only: a dead draw, not the material.
        "4k3/8/3n4/8/8/2n5/3p4/5N1K w - -",
    };
    const int windows[][2] = {{-KING_CAPTURE_SCORE, KING_CAPTURE_SCORE},
                              {-50, 50},
                              {600, 700},
                              {-1200, -1100},
                              {900, 2000},
                              {-3000, -2000}};
    for (const char *fen : fens) {
        for (const auto &window : windows) {
            ASSERT_EQ(ReadFen(fen), 1) << fen;
            NodeCount = 0;
            const int plain = MakeEveryCapture(window[0], window[1]);
            const uint64_t plainNodes = NodeCount;
            NodeCount = 0;
            EXPECT_EQ(Quiesce(window[0], window[1]), plain) << fen << " " << window[0];
            EXPECT_EQ(NodeCount, plainNodes) << fen << " " << window[0];
        }
    }
}

void PlayGame(std::initializer_list<const char *> moves) {
    for (const char *text : moves) ASSERT_EQ(InsertMoveInGame(Parse(text), USER_MOVE_SCORE), 1);
}
// Makes moves inside the search, found by their text among the legal moves.
void PlaySearch(std::initializer_list<const char *> moves) {
    for (const char *text : moves) {
        ASSERT_EQ(GenerateLegalMoves(), 1);
        Move m = 0;
        for (int i = MoveStack.first[searchPly]; i < MoveStack.first[searchPly + 1]; ++i) {
            char buffer[8];
            if (std::strcmp(MoveToText(MoveStack.moves[i], buffer), text) == 0) m = MoveStack.moves[i];
        }
        ASSERT_NE(m, Move(0)) << text;
        MakeMove(m);
    }
}

TEST_F(Draws, RepetitionCountsOnceInsideTheSearchAndTwiceBeforeIt) {
    struct Case {
        std::initializer_list<const char *> game, search;
        int draw;
    } cases[] = {
        {{"e2e4", "e7e5"}, {"g1f3", "b8c6", "f3g1", "c6b8"}, 1},          // the root again
        {{"e2e4", "e7e5"}, {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3"}, 1},  // a search node again
        {{"e2e4", "e7e5", "g1f3", "g8f6", "f3g1"}, {"f6g8"}, 0},          // once before the root
        {{"e2e4", "e7e5", "g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1"}, {"f6g8"}, 1},
        {{"e2e4", "e7e5"}, {"g1f3", "b8c6", "f3g1", "d7d6"}, 0},  // a pawn move breaks it
    };
    for (const Case &c : cases) {
        ASSERT_EQ(SetStartPosition(), 1);
        PlayGame(c.game);
        PlaySearch(c.search);
        EXPECT_EQ(RepetitionDraw(), c.draw) << c.game.size() << " " << c.search.size();
        while (searchPly > 0) UnmakeMove(Pos.moveHistory[Pos.gamePly + searchPly - 1]);
    }
}

TEST_F(Draws, FiftyReversiblePliesAreADraw) {
    // Only the history is read, so a synthetic one shows the count.
    struct Case {
        int plies;
        Move breaker;
        int draw;
    } cases[] = {
        {50, 0, 1},
        {49, 0, 0},
        {50, MakeMoveWord(Knight, 1, 18) | CAPTURE, 0},
        {50, MakeMoveWord(King, 60, 62) | CASTLE_KINGSIDE, 0},
        {50, MakeMoveWord(Pawn, 52, 44), 0},
    };
    for (const Case &c : cases) {
        Position saved = Pos;
        Pos.gamePly = 0;
        for (int i = 0; i < c.plies; ++i) {
            Pos.moveHistory[i] = MakeMoveWord(Rook, 56, 57);
            Pos.keyHistory[i] = 1000 + i;
        }
        if (c.breaker) Pos.moveHistory[c.plies / 2] = c.breaker;
        Pos.key = 1;
        searchPly = c.plies;
        EXPECT_EQ(RepetitionDraw(), c.draw) << c.plies;
        searchPly = 0;
        Pos = saved;
    }
}

}  // namespace
