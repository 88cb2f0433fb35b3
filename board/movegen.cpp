// Move generation into the move stack: pseudo-legal moves, captures and
// promotions for the quiescence search, the legal-move filter and the castling test.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <initializer_list>

#include "board/board.h"

// No position yields more pseudo-legal moves than this: at most 16 pieces with
// at most 27 moves each (a queen in the centre outdoes every other piece,
// a pawn's six promotions included), plus two castlings and two en-passant
// captures. A list that starts at least this far from the end of the stack
// cannot run past it, so only lists near the end pay for a bounds test.
constexpr int MAX_GENERATED_MOVES = 16 * 27 + 4;
static_assert(MAX_GENERATED_MOVES < MOVE_STACK_SIZE);

namespace {

// The squares each piece kind could capture on from each square of an empty
// board, and those along each slider ray, as bit sets (bit n = square n). The
// capture generator skips a piece, or a ray, that has no enemy piece on them.
struct CaptureReachTable {
    uint64_t piece[8][64];  // by piece code; pawns in pawnOf
    uint64_t pawnOf[2][64];
    uint64_t ray[64][8];  // by StepDelta index
};

constexpr int REACH_STEPS[16] = {1, 16, -1, -16, 15, 17, -15, -17, 14, -14, 18, -18, 31, -31, 33, -33};

constexpr CaptureReachTable MakeCaptureReach() {
    CaptureReachTable t{};
    for (int sq = 0; sq < 64; sq++) {
        for (int i = 0; i < 16; i++) {
            uint64_t bits = 0;
            for (int to = Square88(sq) + REACH_STEPS[i]; OnBoard88(to); to += REACH_STEPS[i]) {
                bits |= uint64_t(1) << SquareFrom88(to);
                if (i >= 8) break;
            }
            if (i < 8) {
                t.ray[sq][i] = bits;
                t.piece[Queen][sq] |= bits;
                t.piece[i < 4 ? Rook : Bishop][sq] |= bits;
                const int next = Square88(sq) + REACH_STEPS[i];
                if (OnBoard88(next)) t.piece[King][sq] |= uint64_t(1) << SquareFrom88(next);
            } else {
                t.piece[Knight][sq] |= bits;
            }
        }
        // A White pawn captures towards row 0, a Black one towards row 7.
        for (int delta : {-17, -15})
            if (OnBoard88(Square88(sq) + delta))
                t.pawnOf[White][sq] |= uint64_t(1) << SquareFrom88(Square88(sq) + delta);
        for (int delta : {15, 17})
            if (OnBoard88(Square88(sq) + delta))
                t.pawnOf[Black][sq] |= uint64_t(1) << SquareFrom88(Square88(sq) + delta);
    }
    return t;
}

constexpr CaptureReachTable CaptureReach = MakeCaptureReach();
static_assert(CaptureReach.piece[King][SQ_A8] == (uint64_t(1) << 1 | uint64_t(1) << 8 | uint64_t(1) << 9));
static_assert(CaptureReach.pawnOf[White][SQ_E1 - 8] ==
              (uint64_t(1) << (SQ_E1 - 17) | uint64_t(1) << (SQ_E1 - 15)));

// The squares a knight or a king reaches in one jump or step from each square,
// in the order of StepDelta, without the steps that leave the board.
struct JumpTargets {
    int8_t count;
    int8_t squares[8];
};
struct JumpTable {
    JumpTargets of[2][64];  // [0] knight, [1] king
};

constexpr JumpTable MakeJumpTable() {
    JumpTable t{};
    constexpr int FIRST[2] = {8, 0}, LAST[2] = {15, 7};  // StepFirst and StepLast of Knight and King
    for (int kind = 0; kind < 2; kind++)
        for (int sq = 0; sq < 64; sq++)
            for (int i = FIRST[kind]; i <= LAST[kind]; i++) {
                const int to = Square88(sq) + REACH_STEPS[i];
                if (OnBoard88(to)) t.of[kind][sq].squares[t.of[kind][sq].count++] = int8_t(SquareFrom88(to));
            }
    return t;
}

constexpr JumpTable Jumps = MakeJumpTable();
static_assert(Jumps.of[0][SQ_A8].count == 2 && Jumps.of[1][SQ_E1].count == 5 &&
              Jumps.of[0][SQ_E1].squares[0] == SQ_E1 - 6);

// The squares of the pieces of one colour.
inline uint64_t SquaresOf(int colour) {
    uint64_t squares = 0;
    const int last = Pos.listLast[colour];
    for (int slot = Pos.listFirst[colour]; slot <= last; slot++) {
        // Without a branch: an empty slot (-1) adds nothing.
        const int sq = Pos.pieceList[slot];
        squares |= uint64_t(sq >= 0) << (sq & 63);
    }
    return squares;
}

// Where a generator may write for `ply`: 0 when first[ply + 1] itself lies
// outside the stack, which only a runaway recursion could cause.
inline bool PlyHasList(int ply) { return unsigned(ply) < unsigned(MOVE_STACK_PLIES - 1); }

inline int ClampToStack(int index) {
    return index < 0 ? 0 : index > MOVE_STACK_SIZE ? MOVE_STACK_SIZE : index;
}

// The square the en-passant capture goes to, or 0 when there is none. Right
// after the set-up it is the square of the FEN text; later it follows from the
// last move being a double step.
inline int EnPassantTarget(int ply, int step) {
    const int made = Pos.gamePly + ply;
    if (made == 0) return Pos.epSquare;
    if (made > HISTORY_SLOTS) return 0;
    const Move last = Pos.moveHistory[made - 1];
    if (last == 0 || MovePiece(last) != Pawn) return 0;
    const int rows = Row(MoveFrom(last)) - Row(MoveTo(last));
    if (rows != 2 && rows != -2) return 0;
    return MoveTo(last) + step;
}

// What the legal filter needs to know about the mover's king before it looks
// at any move: the pieces that shield it from an enemy slider (a pin), and the
// pieces that give check with the squares that would answer a single check.
struct KingLines {
    uint64_t shields;  // the mover's pieces pinned to the king
    uint64_t answers;  // with one checker: its square and the squares between it and the king
    int checkers;      // enemy pieces attacking the king, counted up to two
};

constexpr int FIRST_DIAGONAL_RAY = 4;  // StepDelta lists files and ranks first

// Walks the eight rays from the king to their first and second pieces, then
// looks at the knight and pawn squares. A ray whose first piece is the
// mover's and whose second is an enemy slider that moves along it makes the
// first a shield; an enemy slider first on a ray gives check. Rays no enemy
// slider could use (the enemy has none of that kind) are skipped.
KingLines FindKingLines(int king, int mover) {
    const int opp = mover ^ 1;
    const int32_t *count = Pos.pieceCount[opp];
    const bool lines = count[Rook] + count[Queen] > 0, diagonals = count[Bishop] + count[Queen] > 0;
    KingLines found = {0, 0, 0};
    auto check = [&found](uint64_t squares) {
        found.checkers++;
        found.answers = squares;
    };
    const StepTargets *rays = StepSquares.step[king];
    for (int d = 0; d < 8; d++) {
        const bool diagonal = d >= FIRST_DIAGONAL_RAY;
        if (!(diagonal ? diagonals : lines)) continue;
        const StepTargets &ray = rays[d];
        int k = 0;
        while (k < ray.length && Pos.colour[ray.squares[k]] == NoColour) k++;
        if (k == ray.length) continue;
        const int first = ray.squares[k];
        auto slides = [diagonal](int sq) {
            const int piece = Pos.board[sq];
            return piece == Queen || piece == (diagonal ? Bishop : Rook);
        };
        if (Pos.colour[first] != mover) {
            // The ray up to the checker: the squares from the king on, less those beyond it.
            if (slides(first)) check(CaptureReach.ray[king][d] & ~CaptureReach.ray[first][d]);
            continue;
        }
        for (k++; k < ray.length && Pos.colour[ray.squares[k]] == NoColour; k++) {
        }
        if (k == ray.length || Pos.colour[ray.squares[k]] == mover) continue;
        if (slides(ray.squares[k])) found.shields |= uint64_t(1) << first;
    }
    const StepTargets *steps = StepSquares.step[king];
    auto holds = [opp](int sq, int piece) { return Pos.board[sq] == piece && Pos.colour[sq] == opp; };
    if (count[Knight] > 0) {
        for (int i = StepFirst[Knight]; i <= StepLast[Knight]; i++)
            if (steps[i].length > 0 && holds(steps[i].squares[0], Knight))
                check(uint64_t(1) << steps[i].squares[0]);
    }
    if (count[Pawn] > 0) {
        // An enemy pawn attacks the king from one row nearer the enemy's side.
        const int row = Row(king) + (mover == White ? -1 : 1);
        for (int file = File(king) - 1; file <= File(king) + 1; file += 2)
            if (unsigned(row) < 8u && unsigned(file) < 8u && holds(row * 8 + file, Pawn))
                check(uint64_t(1) << (row * 8 + file));
    }
    return found;
}

// 1 when the king could stand on `to` without being attacked: the king is
// taken off its square for the test, so that it does not hide the squares
// behind it from a slider it moves away from along the slider's line.
int KingTargetIsSafe(int king, int to, int opp) {
    const int32_t piece = Pos.board[king], colour = Pos.colour[king];
    Pos.board[king] = Empty;
    Pos.colour[king] = NoColour;
    const int attacked = SquareAttacked(to, opp);
    Pos.board[king] = piece;
    Pos.colour[king] = colour;
    return !attacked;
}

// 1 when making the move leaves the mover's king unattacked, found by making it.
int LeavesKingSafe(Move m, int mover) {
    MakeMove(m);
    const int attacked = SquareAttacked(Pos.kingSquare[mover], mover ^ 1);
    UnmakeMove(m);
    return !attacked;
}

// The squares of the ray from the king through a piece pinned on it: the
// piece may move along it, up to and onto the pinning piece, and nowhere else.
uint64_t PinLine(int king, int pinned) {
    for (int d = 0; d < 8; d++)
        if ((CaptureReach.ray[king][d] >> pinned) & 1) return CaptureReach.ray[king][d];
    return 0;
}

// Castling, shared by the generator and CastleIsLegal. In a standard game the
// king starts on the e-file and goes two squares towards the rook, which lands
// on the square the king crossed; the tests below are written out for that
// layout. A Chess960 game takes the general tests further down.
bool Chess960PathIsClear(int king, int side, bool kingside);
bool Chess960SquaresAreSafe(int king, int side, bool kingside);

inline bool CastleRightHeld(int side, bool kingside) {
    return (Pos.castleRights & ((kingside ? WhiteKingside : WhiteQueenside) << (2 * side))) != 0;
}

// The king stands where castling starts from: e1 or e8 in a standard game; in
// a Chess960 game, where a held right leaves it, on its back row.
inline bool KingOnCastleSquare(int king, int side) {
    if (!IsChess960()) return king == (side == White ? SQ_E1 : SQ_E8);
    return Row(king) == BackRow(side);
}

// The rook of that side stands on its square and every square either piece
// crosses or lands on is empty, but for the two pieces themselves.
inline bool CastlePathIsClear(int king, int side, bool kingside) {
    if (IsChess960()) return Chess960PathIsClear(king, side, kingside);
    if (kingside)
        return Pos.board[king + 1] == Empty && Pos.board[king + 2] == Empty && Pos.board[king + 3] == Rook &&
               Pos.colour[king + 3] == side;
    return Pos.board[king - 1] == Empty && Pos.board[king - 2] == Empty && Pos.board[king - 3] == Empty &&
           Pos.board[king - 4] == Rook && Pos.colour[king - 4] == side;
}

// The king is not in check and neither crosses nor lands on an attacked
// square. On the queen's side the rook also crosses the b-file square, which
// may be attacked.
inline bool CastleSquaresAreSafe(int king, int side, bool kingside) {
    if (IsChess960()) return Chess960SquaresAreSafe(king, side, kingside);
    const int way = kingside ? 1 : -1, opp = side ^ 1;
    return !SquareAttacked(king, opp) && !SquareAttacked(king + way, opp) &&
           !SquareAttacked(king + 2 * way, opp);
}

// The move word names the king's target square, as in a standard game; in a
// Chess960 game that may be the king's own square.
inline Move CastleMove(int king, int side, bool kingside) {
    return MakeMoveWord(King, king, CastleKingTarget(side, kingside)) |
           (kingside ? CASTLE_KINGSIDE : CASTLE_QUEENSIDE);
}

bool Chess960PathIsClear(int king, int side, bool kingside) {
    const int rook = CastleRookSquare(Pos.castleLayout, side, kingside);
    if (Pos.board[rook] != Rook || Pos.colour[rook] != side || (rook > king) != kingside) return false;
    // The squares the two pieces cover, from where they start to where they
    // land, make one stretch of the back row.
    const int kingTo = CastleKingTarget(side, kingside), rookTo = CastleRookTarget(side, kingside);
    const int low = std::min(std::min(king, rook), std::min(kingTo, rookTo));
    const int high = std::max(std::max(king, rook), std::max(kingTo, rookTo));
    for (int sq = low; sq <= high; sq++)
        if (sq != king && sq != rook && Pos.board[sq] != Empty) return false;
    return true;
}

// Every square from the king's to its target, both included, unattacked with
// the castling rook lifted: a rook that shields a square of the king's path
// from along the row no longer does once it has moved.
bool Chess960SquaresAreSafe(int king, int side, bool kingside) {
    const int rook = CastleRookSquare(Pos.castleLayout, side, kingside);
    const int kingTo = CastleKingTarget(side, kingside), opp = side ^ 1;
    Pos.board[rook] = Empty;
    Pos.colour[rook] = NoColour;
    bool safe = true;
    const int way = kingTo >= king ? 1 : -1;
    for (int sq = king;; sq += way) {
        if (SquareAttacked(sq, opp)) {
            safe = false;
            break;
        }
        if (sq == kingTo) break;
    }
    Pos.board[rook] = Rook;
    Pos.colour[rook] = side;
    return safe;
}

// Where a generator writes the list of one ply. With Guarded set, moves that
// would pass the end of the stack are dropped, so the list is cut short
// instead. With Legal set, only the legal moves are kept (see
// GenerateLegalMoves): each pseudo-legal move still takes its place in the
// order and counts towards the end of the stack, so the list is exactly the
// pseudo-legal one filtered; `allowed` holds the targets the current piece
// may move to.
template <bool GuardedList, bool CapturesOnlyList, bool LegalList>
struct ListWriter {
    static constexpr bool Guarded = GuardedList, CapturesOnly = CapturesOnlyList, Legal = LegalList;
    Move *w;
    Move *pseudo;  // where the next move would go without the filter
    Move *stackEnd;
    uint64_t allowed;

    [[gnu::always_inline]] void Add(Move m, int to) {
        if (!Legal) {
            if (!Guarded || w < stackEnd) *w++ = m;
            return;
        }
        if (!Guarded || pseudo < stackEnd) {
            *w = m;
            w += int((allowed >> to) & 1);
        }
        pseudo++;
    }
};

// What every piece's generator reads about the side to move.
struct MoverView {
    int side, opp;
    int king, enemyKing;
    int step, promotionRow;
    uint64_t enemies;  // captures only: the enemy's squares, to pass over pieces and rays that reach none
};

// Each piece generator returns false when the piece could capture the enemy
// king: the position is illegal and the list is thrown away.

// En-passant captures, placed at the front of the list.
template <class Writer>
[[gnu::always_inline]] inline void AddEnPassant(Writer &out, const MoverView &v, int ply) {
    const int target = EnPassantTarget(ply, v.step);
    if (target == 0) return;
    const int victim = target - v.step;
    const Move capture = MakeMoveWord(Pawn, 0, target) | CAPTURE | EN_PASSANT;
    if (File(victim) < 7 && Pos.board[victim + 1] == Pawn && Pos.colour[victim + 1] == v.side)
        out.Add(capture | Move(victim + 1) << 6, target);
    if (File(victim) > 0 && Pos.board[victim - 1] == Pawn && Pos.colour[victim - 1] == v.side)
        out.Add(capture | Move(victim - 1) << 6, target);
}

// A pawn's steps (promotions only, with CapturesOnly) and captures, towards
// file a first. Promotions are to Queen and Knight.
template <class Writer>
[[gnu::always_inline]] inline bool AddPawnMoves(Writer &out, const MoverView &v, int from) {
    const int to = from + v.step;
    if (Writer::CapturesOnly && Row(to) != v.promotionRow &&
        (CaptureReach.pawnOf[v.side][from] & v.enemies) == 0)
        return true;
    const Move fromBits = Move(from) << 6;
    const Move base = MakeMoveWord(Pawn, from, 0);
    if (Pos.colour[to] == NoColour) {
        if (Row(to) == v.promotionRow) {
            out.Add(fromBits | Move(to) | PROMOTION | Move(Queen) << 12, to);
            out.Add(fromBits | Move(to) | PROMOTION | Move(Knight) << 12, to);
        } else if (!Writer::CapturesOnly) {
            out.Add(base | Move(to), to);
            if (Row(from) == PawnStartRow[v.side] && Pos.colour[to + v.step] == NoColour)
                out.Add(base | Move(to + v.step), to + v.step);
        }
    }
    for (int towards = -1; towards <= 1; towards += 2) {
        if (towards < 0 ? File(from) == 0 : File(from) == 7) continue;
        const int target = to + towards;
        if (Pos.colour[target] != v.opp) continue;
        if (target == v.enemyKing) return false;
        if (Row(target) == v.promotionRow) {
            out.Add(fromBits | Move(target) | CAPTURE | PROMOTION | Move(Queen) << 12, target);
            out.Add(fromBits | Move(target) | CAPTURE | PROMOTION | Move(Knight) << 12, target);
        } else {
            out.Add(base | CAPTURE | Move(target), target);
        }
    }
    return true;
}

// Captures only, for a piece with exactly one enemy piece in reach: at most
// one capture and no order to keep, so it goes straight to it.
template <class Writer>
[[gnu::always_inline]] inline bool AddOnlyCapture(Writer &out, const MoverView &v, int piece, int from,
                                                  int to) {
    if (piece != Knight && piece != King) {
        const StepTargets &ray = StepSquares.step[from][LineIndex(from, to)];
        int k = 0;
        while (k < ray.length && Pos.colour[ray.squares[k]] == NoColour) k++;
        if (k == ray.length || ray.squares[k] != to) return true;
    }
    if (Pos.colour[to] != v.opp) return true;
    if (to == v.enemyKing) return false;
    out.Add(MakeMoveWord(piece, from, to) | CAPTURE, to);
    return true;
}

// A knight's jumps or a king's steps. In legal mode the king's targets are
// tested one by one.
template <class Writer>
[[gnu::always_inline]] inline bool AddJumps(Writer &out, const MoverView &v, int piece, int from) {
    const bool kingMoves = Writer::Legal && from == v.king;
    const Move base = MakeMoveWord(piece, from, 0);
    const JumpTargets &jumps = Jumps.of[piece == King][from];
    for (int j = 0; j < jumps.count; j++) {
        const int to = jumps.squares[j];
        const int colour = Pos.colour[to];
        if (colour == NoColour) {
            if (Writer::CapturesOnly) continue;
            if (kingMoves) out.allowed = KingTargetIsSafe(v.king, to, v.opp) ? ~uint64_t(0) : 0;
            out.Add(base | Move(to), to);
        } else if (colour == v.opp) {
            if (to == v.enemyKing) return false;
            if (kingMoves) out.allowed = KingTargetIsSafe(v.king, to, v.opp) ? ~uint64_t(0) : 0;
            out.Add(base | CAPTURE | Move(to), to);
        }
    }
    return true;
}

// A bishop's, rook's or queen's rays, each up to the first piece.
template <class Writer>
[[gnu::always_inline]] inline bool AddSlides(Writer &out, const MoverView &v, int piece, int from) {
    const Move base = MakeMoveWord(piece, from, 0);
    const StepTargets *steps = StepSquares.step[from];
    const int lastStep = StepLast[piece];
    for (int i = StepFirst[piece]; i <= lastStep; i++) {
        if (Writer::CapturesOnly && (CaptureReach.ray[from][i] & v.enemies) == 0) continue;
        const StepTargets &ray = steps[i];
        for (int k = 0; k < ray.length; k++) {
            const int to = ray.squares[k];
            const int colour = Pos.colour[to];
            if (colour == NoColour) {
                if (!Writer::CapturesOnly) out.Add(base | Move(to), to);
                continue;
            }
            if (colour == v.opp) {
                if (to == v.enemyKing) return false;
                out.Add(base | CAPTURE | Move(to), to);
            }
            break;
        }
    }
    return true;
}

// The moves of the piece on `from`, by its kind.
template <class Writer>
[[gnu::always_inline]] inline bool AddPieceMoves(Writer &out, const MoverView &v, int from) {
    const int piece = Pos.board[from];
    if (piece == Pawn) return AddPawnMoves(out, v, from);
    if (Writer::CapturesOnly) {
        const uint64_t victims = CaptureReach.piece[piece][from] & v.enemies;
        if (victims == 0) return true;
        if ((victims & (victims - 1)) == 0)
            return AddOnlyCapture(out, v, piece, from, std::countr_zero(victims));
    }
    if (piece == Knight || piece == King) return AddJumps(out, v, piece, from);
    return AddSlides(out, v, piece, from);
}

// Castling, kingside first. Whether the king crosses an attacked square is
// left to CastleIsLegal, unless in legal mode.
template <class Writer>
[[gnu::always_inline]] inline void AddCastlings(Writer &out, const MoverView &v) {
    if (!KingOnCastleSquare(v.king, v.side)) return;
    for (const bool kingside : {true, false}) {
        if (!CastleRightHeld(v.side, kingside) || !CastlePathIsClear(v.king, v.side, kingside)) continue;
        const Move m = CastleMove(v.king, v.side, kingside);
        if (Writer::Legal) out.allowed = CastleSquaresAreSafe(v.king, v.side, kingside) ? ~uint64_t(0) : 0;
        out.Add(m, MoveTo(m));
    }
}

// Legal mode, once the list is complete: the en-passant captures at the front
// of the list are made and tested, and the history slot that trying them used
// is left clear whenever the unfiltered list held a move.
template <class Writer>
inline void FinishLegalList(Writer &out, int ply, Move *listStart, Move *passantEnd, int side) {
    for (Move *e = passantEnd; e > listStart;) {
        --e;
        if (LeavesKingSafe(*e, side)) continue;
        for (Move *q = e; q + 1 < out.w; q++) q[0] = q[1];
        out.w--;
    }
    Move *const stackBase = MoveStack.moves;
    if ((Writer::Guarded && out.pseudo > out.stackEnd ? out.stackEnd : out.pseudo) - stackBase >
        MoveStack.first[ply]) {
        const int slot = Pos.gamePly + ply;
        AssertOrAbort(unsigned(slot) < unsigned(HISTORY_SLOTS));
        Pos.moveHistory[slot] = 0;
        Pos.keyHistory[slot] = 0;
        Pos.undoHistory[slot] = UndoRecord{0, 0, 0, 0};
    }
}

// Fills the list of `ply` from index `start`: en passant, then each piece in
// slot order, then castling. In legal mode the king's lines decide which
// targets each piece may use: a pinned piece keeps to its pin line, and in
// check only the answers to a single check are open to the other pieces.
template <bool Guarded, bool CapturesOnly, bool Legal = false>
int GenerateList(int ply, int start) {
    Move *const stackBase = MoveStack.moves;
    ListWriter<Guarded, CapturesOnly, Legal> out = {stackBase + start, stackBase + start,
                                                    stackBase + MOVE_STACK_SIZE, ~uint64_t(0)};
    const int side = Pos.side, opp = side ^ 1;
    const MoverView v = {side,
                         opp,
                         Pos.kingSquare[side],
                         Pos.kingSquare[opp],
                         PawnStep[side],
                         PromotionRow[side],
                         CapturesOnly ? SquaresOf(opp) : 0};

    KingLines kingLines = {0, 0, 0};
    uint64_t unpinnedAllowed = ~uint64_t(0);
    if (Legal) {
        kingLines = FindKingLines(v.king, side);
        if (kingLines.checkers > 0) unpinnedAllowed = kingLines.checkers == 1 ? kingLines.answers : 0;
    }

    // En passant: in legal mode tested only once the list is known to be sound.
    if (!CapturesOnly) AddEnPassant(out, v, ply);
    Move *const passantEnd = out.w;

    const int lastSlot = Pos.listLast[side];
    for (int slot = Pos.listFirst[side]; slot <= lastSlot; slot++) {
        const int from = Pos.pieceList[slot];
        if (from < 0) continue;
        if (Legal) {
            if ((kingLines.shields >> from) & 1)
                out.allowed = kingLines.checkers > 0 ? 0 : PinLine(v.king, from);
            else
                out.allowed = unpinnedAllowed;
        }
        if (!AddPieceMoves(out, v, from)) {
            MoveStack.first[ply + 1] = start;
            return 0;
        }
    }

    if (!CapturesOnly) AddCastlings(out, v);
    if (Legal) FinishLegalList(out, ply, stackBase + start, passantEnd, side);
    MoveStack.first[ply + 1] = int32_t(out.w - stackBase);
    return 1;
}

template <bool CapturesOnly, bool Legal = false>
int GenerateForCurrentPly() {
    const int ply = searchPly;
    if (!PlyHasList(ply)) return 0;
    const int start = MoveStack.first[ply];
    if (unsigned(start) <= unsigned(MOVE_STACK_SIZE - MAX_GENERATED_MOVES))
        return GenerateList<false, CapturesOnly, Legal>(ply, start);
    return GenerateList<true, CapturesOnly, Legal>(ply, ClampToStack(start));
}

}  // namespace

int GenerateMoves() { return GenerateForCurrentPly<false>(); }

int GenerateCaptures() { return GenerateForCurrentPly<true>(); }

int CastleIsLegal(Move m) {
    const int side = Pos.side, king = Pos.kingSquare[side];
    if (!(m & CASTLE_FLAGS) || !KingOnCastleSquare(king, side)) return 0;
    const bool kingside = (m & CASTLE_KINGSIDE) != 0;
    return CastleRightHeld(side, kingside) && CastlePathIsClear(king, side, kingside) &&
           CastleSquaresAreSafe(king, side, kingside);
}

// Most moves are decided from the king's lines alone: a king move by testing
// its target with the king lifted; any other move, out of check, is legal
// unless it leaves a pin line; in a single check it must take the checker or
// step between, and a pinned piece cannot; in a double check only the king
// moves. En passant, which takes a piece off a square it does not move to,
// is made and tested. The list and the final state are the same as when every
// pseudo-legal move is made and tested.
int GenerateLegalMoves() { return GenerateForCurrentPly<false, true>(); }
