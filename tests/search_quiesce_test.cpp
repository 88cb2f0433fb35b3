// Quiescence and draws: the capture order and stand-pat score of the
// quiescence search, and the repetition and no-progress draws.

#include <gtest/gtest.h>

#include <cstring>

#include "board/board.h"
#include "board/gamerecord.h"
#include "eval/eval.h"
#include "search/alphabeta.h"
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
