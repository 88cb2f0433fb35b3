// MakeMove and UnmakeMove: incremental edits of the global position, its totals,
// its key and its history, each checked against the board before it is done.

#include <initializer_list>

#include "board/board.h"

namespace {

// Castling right lost when a rook of the colour leaves or is captured on a corner.
constexpr int RookCornerRight(int colour, int sq) {
    if (colour == White) return sq == SQ_A1 ? WhiteQueenside : sq == SQ_H1 ? WhiteKingside : 0;
    return sq == SQ_A8 ? BlackQueenside : sq == SQ_H8 ? BlackKingside : 0;
}

// The same in a Chess960 game, whose castling rooks start where its layout says.
int Chess960RookRight(int colour, int sq) {
    int rights = 0;
    for (const bool kingside : {false, true})
        if (CastleRookSquare(Pos.castleLayout, colour, kingside) == sq)
            rights |= (kingside ? WhiteKingside : WhiteQueenside) << (2 * colour);
    return rights;
}

inline int RookRight(int colour, int sq) {
    return IsChess960() ? Chess960RookRight(colour, sq) : RookCornerRight(colour, sq);
}

inline bool SlotInRange(int slot) { return unsigned(slot) < 32u; }

// Takes piece `piece` of `colour` off `sq`; the caller reads the slot number
// first, since the piece gets the same slot back when it is put down again.
[[gnu::always_inline]] inline void Lift(int piece, int colour, int sq) {
    Pos.board[sq] = Empty;
    Pos.colour[sq] = NoColour;
    Pos.pieceList[Pos.pieceSlot[sq]] = -1;
    Pos.pieceSlot[sq] = -1;
    Pos.material[colour] -= PieceValue[piece];
    Pos.pieceCount[colour][piece]--;
    if (piece == Pawn) {
        Pos.pawnsOnFile[colour][File(sq)]--;
        Pos.pawnsOnRow[colour][Row(sq)]--;
    }
    Pos.key ^= PieceKey[colour][piece][sq];
}

[[gnu::always_inline]] inline void Put(int piece, int colour, int slot, int sq) {
    PutPiece(Pos, piece, colour, slot, sq);
}

// Moves piece `piece` of `colour` from `from` to the empty square `to`, keeping
// its slot. The same as a Lift and a Put, without the material and counts,
// which do not change.
[[gnu::always_inline]] inline void Shift(int piece, int colour, int from, int to) {
    const int slot = Pos.pieceSlot[from];
    Pos.board[from] = Empty;
    Pos.colour[from] = NoColour;
    Pos.pieceSlot[from] = -1;
    Pos.board[to] = piece;
    Pos.colour[to] = colour;
    Pos.pieceSlot[to] = slot;
    Pos.pieceList[slot] = to;
    if (piece == Pawn) {
        Pos.pawnsOnFile[colour][File(from)]--;
        Pos.pawnsOnRow[colour][Row(from)]--;
        Pos.pawnsOnFile[colour][File(to)]++;
        Pos.pawnsOnRow[colour][Row(to)]++;
    } else if (piece == King) {
        Pos.kingSquare[colour] = to;
    }
    Pos.key ^= PieceKey[colour][piece][from] ^ PieceKey[colour][piece][to];
}

// True when `sq` is empty in the board and slot views.
inline bool SquareFree(int sq) { return Pos.board[sq] == Empty && Pos.pieceSlot[sq] == -1; }

// True when `sq` is empty in all three board views and `slot` is free.
inline bool SquareAndSlotFree(int sq, int slot) {
    return Pos.board[sq] == Empty && Pos.pieceSlot[sq] == -1 && Pos.pieceList[slot] == -1;
}

// True when a piece `piece` of `colour` stands on `sq` and the piece list agrees.
inline bool PieceStands(int piece, int colour, int sq) {
    const int slot = Pos.pieceSlot[sq];
    return Pos.board[sq] == piece && Pos.colour[sq] == colour && SlotInRange(slot) &&
           Pos.pieceList[slot] == sq;
}

// A promotion must name a piece a pawn can become; anything else would put a
// second king or a pawn on the last row.
inline bool PromotionFits(Move m) {
    return !(m & PROMOTION) || (MovePiece(m) >= Knight && MovePiece(m) <= Queen);
}

// The rook's squares of a castling move. In a standard game the king must
// stand on e1 or e8; in a Chess960 game on its back row.
inline void CastleRookSquares(Move m, int side, int from, int *rookFrom, int *rookTo) {
    const bool kingside = (m & CASTLE_KINGSIDE) != 0;
    if (!IsChess960())
        AssertOrAbort(from == (side == White ? SQ_E1 : SQ_E8));
    else
        AssertOrAbort(Row(from) == BackRow(side));
    *rookFrom = CastleRookSquare(Pos.castleLayout, side, kingside);
    *rookTo = CastleRookTarget(side, kingside);
}

// A castling target is empty, or one of the two squares the castling pieces leave.
inline bool CastleTargetFree(int sq, int kingFrom, int rookFrom) {
    return sq == kingFrom || sq == rookFrom || SquareFree(sq);
}

// Moves king and rook of a castling at once, keeping their slots: in Chess960
// either may land on the square the other leaves, or stay where it is.
inline void CastleShift(int colour, int kingFrom, int kingTo, int rookFrom, int rookTo) {
    const int kingSlot = Pos.pieceSlot[kingFrom], rookSlot = Pos.pieceSlot[rookFrom];
    for (const int sq : {kingFrom, rookFrom}) {
        Pos.board[sq] = Empty;
        Pos.colour[sq] = NoColour;
        Pos.pieceSlot[sq] = -1;
    }
    Pos.board[kingTo] = King;
    Pos.board[rookTo] = Rook;
    Pos.colour[kingTo] = Pos.colour[rookTo] = colour;
    Pos.pieceSlot[kingTo] = kingSlot;
    Pos.pieceSlot[rookTo] = rookSlot;
    Pos.pieceList[kingSlot] = kingTo;
    Pos.pieceList[rookSlot] = rookTo;
    Pos.kingSquare[colour] = kingTo;
    Pos.key ^= PieceKey[colour][King][kingFrom] ^ PieceKey[colour][King][kingTo] ^
               PieceKey[colour][Rook][rookFrom] ^ PieceKey[colour][Rook][rookTo];
}

}  // namespace

void MakeMove(Move m) {
    const int i = Pos.gamePly + searchPly;
    const int side = Pos.side;
    AssertOrAbort(unsigned(i) < unsigned(HISTORY_SLOTS) && unsigned(side) <= 1u);
    if (m == 0) {
        Pos.key ^= PieceKey[side][Pawn][0];
    } else {
        const int opp = side ^ 1;
        const int from = MoveFrom(m), to = MoveTo(m), piece = MovePiece(m);
        const int mover = (m & PROMOTION) ? int(Pawn) : piece;
        UndoRecord &undo = Pos.undoHistory[i];
        undo.castleRightsBefore = Pos.castleRights;
        AssertOrAbort(PieceStands(mover, side, from) && PromotionFits(m));

        // The captured piece leaves first, so that the mover finds its square empty.
        if (m & CAPTURE) {
            const int at = (m & EN_PASSANT) ? to - PawnStep[side] : to;
            AssertOrAbort(unsigned(at) < 64u);
            const int captured = Pos.board[at];
            AssertOrAbort(PieceStands(captured, opp, at));
            undo.capturedSquare = at;
            undo.capturedPiece = captured;
            undo.capturedSlot = Pos.pieceSlot[at];
            Lift(captured, opp, at);
            if (captured == Rook) Pos.castleRights &= ~RookRight(opp, at);
        }

        if (m & CASTLE_FLAGS) {
            Pos.castled[side]++;
            int rookFrom, rookTo;
            CastleRookSquares(m, side, from, &rookFrom, &rookTo);
            AssertOrAbort(piece == King && !(m & CAPTURE) && rookFrom != from &&
                          PieceStands(Rook, side, rookFrom) && CastleTargetFree(to, from, rookFrom) &&
                          CastleTargetFree(rookTo, from, rookFrom));
            CastleShift(side, from, to, rookFrom, rookTo);
        } else if (m & PROMOTION) {
            AssertOrAbort(SquareFree(to));
            const int slot = Pos.pieceSlot[from];
            Lift(Pawn, side, from);
            Put(piece, side, slot, to);
        } else {
            AssertOrAbort(SquareFree(to));
            Shift(piece, side, from, to);
        }

        if (mover == King) {
            Pos.castleRights &= ~(3 << (2 * side));
        } else if (mover == Rook) {
            Pos.castleRights &= ~RookRight(side, from);
        }
    }
    Pos.moveHistory[i] = m;
    Pos.keyHistory[i] = Pos.key;
    searchPly++;
    Pos.side ^= 1;
    Pos.xside ^= 1;
}

void UnmakeMove(Move m) {
    const int i = Pos.gamePly + searchPly - 1;
    AssertOrAbort(unsigned(i) < unsigned(HISTORY_SLOTS) && unsigned(Pos.side) <= 1u);
    Pos.moveHistory[i] = 0;
    Pos.keyHistory[i] = 0;
    searchPly--;
    Pos.side ^= 1;
    Pos.xside ^= 1;
    const int side = Pos.side, opp = side ^ 1;
    if (m == 0) {
        Pos.key ^= PieceKey[side][Pawn][0];
        return;
    }
    const int from = MoveFrom(m), to = MoveTo(m), piece = MovePiece(m);
    UndoRecord &undo = Pos.undoHistory[i];
    Pos.castleRights = undo.castleRightsBefore;

    if (m & CASTLE_FLAGS) {
        Pos.castled[side]--;
        int rookFrom, rookTo;
        CastleRookSquares(m, side, from, &rookFrom, &rookTo);
        AssertOrAbort(piece == King && !(m & CAPTURE) && rookFrom != from && PieceStands(King, side, to) &&
                      PieceStands(Rook, side, rookTo) && CastleTargetFree(from, to, rookTo) &&
                      CastleTargetFree(rookFrom, to, rookTo));
        CastleShift(side, to, from, rookTo, rookFrom);
        undo = UndoRecord{0, 0, 0, 0};
        return;
    }

    // The mover goes back first, so that a captured piece finds its square empty.
    AssertOrAbort(PieceStands(piece, side, to) && PromotionFits(m) && SquareFree(from));
    if (m & PROMOTION) {
        const int slot = Pos.pieceSlot[to];
        Lift(piece, side, to);
        Put(Pawn, side, slot, from);
    } else {
        Shift(piece, side, to, from);
    }

    if (m & CAPTURE) {
        const int at = undo.capturedSquare, captured = undo.capturedPiece, capturedSlot = undo.capturedSlot;
        AssertOrAbort(unsigned(at) < 64u && captured >= Pawn && captured <= King &&
                      SlotInRange(capturedSlot) && (capturedSlot >> 4) == opp);
        AssertOrAbort(SquareAndSlotFree(at, capturedSlot));
        Put(captured, opp, capturedSlot, at);
    }
    undo = UndoRecord{0, 0, 0, 0};
}
