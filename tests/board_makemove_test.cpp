// MakeMove and UnmakeMove: what each kind of move does to the record, and the
// abnormal end when a move does not fit the board.

#include <gtest/gtest.h>

#include <cstring>

#include "board/board.h"

namespace {

// The comma expression runs InitAttackTables and then FillPieceKeys once, during static
// initialisation, and leaves Ready true; the first test asserts it, so the attack tables and piece
// keys are filled before any position is built.
const bool Ready = (InitAttackTables(), FillPieceKeys(), true);

int Sq(const char *name) { return SquareFromName(name); }

// TextToMove leaves m untouched when it rejects the text, so a failed parse returns 0. EXPECT is
// used here rather than ASSERT because ASSERT cannot return from a function that returns a value.
Move Parse(const char *text) {
    Move m = 0;
    EXPECT_EQ(TextToMove(text, &m), 1) << text;
    return m;
}

TEST(MakeMove, RecordsTheMoveAndHandsOverTheTurn) {
    ASSERT_TRUE(Ready);
    ASSERT_EQ(SetStartPosition(), 1);
    const Move m = Parse("e2e4");
    MakeMove(m);
    EXPECT_EQ(Pos.moveHistory[0], m);
    // The history is indexed by gamePly + searchPly - 1, which is 0 after the first move here. The
    // stored key is the key after the move is made.
    EXPECT_EQ(Pos.keyHistory[0], Pos.key);
    // 15 holds all four castling bits, KQkq. The undo record keeps the rights from before the move
    // so that UnmakeMove can restore them, even when the move leaves them unchanged as a pawn push
    // does.
    EXPECT_EQ(Pos.undoHistory[0].castleRightsBefore, 15);
    EXPECT_EQ(searchPly, 1);
    EXPECT_EQ(Pos.side, Black);
    EXPECT_EQ(Pos.xside, White);
    EXPECT_EQ(Pos.castleRights, 15);
    EXPECT_EQ(Pos.pawnsOnRow[White][4], 1);
    UnmakeMove(m);
    EXPECT_EQ(searchPly, 0);
}

// Castling clears both of the mover's rights. White keeps Black's bits, 15 → 12, and Black keeps
// White's bits, 15 → 3.
TEST(MakeMove, CastlingKeepsTheRookInItsSlot) {
    const struct {
        const char *fen, *move, *kingTo, *rookFrom, *rookTo;
        int side, rightsAfter;
    } cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq", "e1g1", "g1", "h1", "f1", White, 12},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq", "e1c1", "c1", "a1", "d1", White, 12},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq", "e8g8", "g8", "h8", "f8", Black, 3},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq", "e8c8", "c8", "a8", "d8", Black, 3},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(ReadFen(c.fen), 1);
        const Position before = Pos;
        // The rook's slot index is read before the move. Castling must only change the square
        // stored in that slot, not give the rook a new slot.
        const int rookSlot = Pos.pieceSlot[Sq(c.rookFrom)];
        const Move m = Parse(c.move);
        MakeMove(m);
        EXPECT_EQ(Pos.board[Sq(c.kingTo)], King) << c.move;
        EXPECT_EQ(Pos.kingSquare[c.side], Sq(c.kingTo)) << c.move;
        EXPECT_EQ(Pos.board[Sq(c.rookFrom)], Empty) << c.move;
        EXPECT_EQ(Pos.pieceSlot[Sq(c.rookTo)], rookSlot) << c.move;
        EXPECT_EQ(Pos.pieceList[rookSlot], Sq(c.rookTo)) << c.move;
        EXPECT_EQ(Pos.castled[c.side], 1) << c.move;
        EXPECT_EQ(Pos.castleRights, c.rightsAfter) << c.move;
        // Castling captures nothing, so the mover's material total must stay the same.
        EXPECT_EQ(Pos.material[c.side], before.material[c.side]) << c.move;
        UnmakeMove(m);
        // Comparing the whole struct checks that UnmakeMove restores every field, including the
        // history, the slots and the castled flag.
        EXPECT_EQ(std::memcmp(&before, &Pos, sizeof Pos), 0) << c.move;
    }
}

// Rights are lost only when a rook leaves its corner, a king moves, or a rook is taken on its
// corner. Taking a knight on h1 keeps White's K, and a rook landing on an empty a8 keeps Black's
// q.
TEST(MakeMove, CastlingRightsFollowKingsAndRooks) {
    const struct {
        const char *fen, *move;
        int rightsAfter;
    } cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq", "h1h2", 15 & ~WhiteKingside},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq", "a1a2", 15 & ~WhiteQueenside},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq", "e1e2", BlackQueenside | BlackKingside},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq", "h1h8", WhiteQueenside | BlackQueenside},  // both rooks
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq", "a8a1", WhiteKingside | BlackKingside},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq", "h8h7", 15 & ~BlackKingside},
        {"r3k3/8/8/8/8/8/8/R3K2N b KQq", "a8a1", WhiteKingside},                  // a rook taken on a1
        {"4k2r/8/8/8/8/8/8/4K2N b KQk", "h8h1", WhiteQueenside | WhiteKingside},  // a knight taken on h1
        {"4k3/8/8/8/8/8/8/R3K2R w KQkq", "a1a8", 15 & ~WhiteQueenside},  // no rook on a8: rights stay
    };
    for (const auto &c : cases) {
        ASSERT_EQ(ReadFen(c.fen), 1) << c.fen;
        const Position before = Pos;
        const Move m = Parse(c.move);
        MakeMove(m);
        EXPECT_EQ(Pos.castleRights, c.rightsAfter) << c.fen << " " << c.move;
        UnmakeMove(m);
        EXPECT_EQ(std::memcmp(&before, &Pos, sizeof Pos), 0) << c.move;
    }
}

// The captured rook's slot is emptied but not compacted, and the promoted knight inherits the
// pawn's slot. Material changes by −1000 + 3000 for White and −5000 for Black.
TEST(MakeMove, CapturesAndPromotionsKeepSlotsAndTotals) {
    ASSERT_EQ(ReadFen("1r2k3/P7/8/8/8/8/8/4K3 w"), 1);
    const int pawnSlot = Pos.pieceSlot[Sq("a7")], rookSlot = Pos.pieceSlot[Sq("b8")];
    const int listLast = Pos.listLast[Black];
    const Position before = Pos;
    const Move m = Parse("a7b8n");
    MakeMove(m);
    // A captured piece's slot holds -1 and listLast is unchanged, so the slot can be refilled on
    // unmake.
    EXPECT_EQ(Pos.pieceList[rookSlot], -1);
    EXPECT_EQ(Pos.listLast[Black], listLast);
    EXPECT_EQ(Pos.pieceSlot[Sq("b8")], pawnSlot);
    EXPECT_EQ(Pos.board[Sq("b8")], Knight);
    EXPECT_EQ(Pos.pieceCount[White][Pawn], 0);
    EXPECT_EQ(Pos.pieceCount[White][Knight], 1);
    EXPECT_EQ(Pos.pawnsOnFile[White][0], 0);
    EXPECT_EQ(Pos.material[White], before.material[White] - 1000 + 3000);
    EXPECT_EQ(Pos.material[Black], before.material[Black] - 5000);
    EXPECT_EQ(Pos.pieceCount[Black][Rook], 0);
    // The undo record keeps the captured piece, its square and its slot, which is how UnmakeMove
    // puts the rook back in the same slot, as checked below.
    EXPECT_EQ(Pos.undoHistory[0].capturedSquare, Sq("b8"));
    EXPECT_EQ(Pos.undoHistory[0].capturedPiece, Rook);
    EXPECT_EQ(Pos.undoHistory[0].capturedSlot, rookSlot);
    UnmakeMove(m);
    EXPECT_EQ(Pos.pieceList[rookSlot], Sq("b8"));
    EXPECT_EQ(std::memcmp(&before, &Pos, sizeof Pos), 0);
}

using MakeMoveDeathTest = testing::Test;

// The move words are built straight from MakeMoveWord, so they reach MakeMove without any legality
// check. Each one must make the process end abnormally; the empty pattern accepts any message.
TEST(MakeMoveDeathTest, AbortsWhenTheMoveDoesNotFit) {
    // With the threadsafe style, each death check re-runs the test binary in a child process
    // instead of forking the current one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        Move m;
        const char *why;
    } cases[] = {
        {MakeMoveWord(Knight, Sq("e2"), Sq("e4")), "no knight on e2"},
        {MakeMoveWord(Pawn, Sq("e2"), Sq("e7")), "e7 occupied"},
        {MakeMoveWord(Pawn, Sq("e7"), Sq("e5")), "a Black pawn with White to move"},
        {MakeMoveWord(Pawn, Sq("e2"), Sq("e4")) | CAPTURE, "nothing to capture"},
        {MakeMoveWord(King, Sq("e1"), Sq("g1")) | CASTLE_KINGSIDE, "f1 not empty for the rook"},
        {MakeMoveWord(King, Sq("d2"), Sq("f2")) | CASTLE_KINGSIDE, "castling from another square"},
        {MakeMoveWord(King, Sq("e2"), Sq("e4")) | PROMOTION, "promotion to a king"},
        {MakeMoveWord(Pawn, Sq("e2"), Sq("e4")) | CAPTURE | EN_PASSANT, "en passant off the board"},
    };
    for (const auto &c : cases) {
        // The position is reset before every case so that each death check starts from the start
        // position.
        ASSERT_EQ(SetStartPosition(), 1);
        EXPECT_DEATH(MakeMove(c.m), "") << c.why;
    }
    ASSERT_EQ(SetStartPosition(), 1);
    const Move e2e4 = Parse("e2e4");
    MakeMove(e2e4);
    // After e2e4 Black is to move, so e7e5 parses as a legal move, but it is not the move being
    // undone. UnmakeMove must insist on the last move made.
    EXPECT_DEATH(UnmakeMove(Parse("e7e5")), "") << "unmaking a move that was not made";
    EXPECT_DEATH(UnmakeMove(MakeMoveWord(Pawn, Sq("d2"), Sq("d4"))), "") << "another pawn's move";
    UnmakeMove(e2e4);
    // With the history back at ply 0, there is no move left to undo.
    EXPECT_DEATH(UnmakeMove(e2e4), "") << "nothing left to unmake";
}

}  // namespace
