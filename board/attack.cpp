// Attack tables on Square88 differences and the attack and check tests built on them.

#include "board/board.h"

namespace {

// The same steps as StepDelta, in its order: files and ranks, diagonals, knight jumps.
constexpr int STEP_DELTAS[16] = {1, 16, -1, -16, 15, 17, -15, -17, 14, -14, 18, -18, 31, -31, 33, -33};
constexpr int FIRST_DIAGONAL_STEP = 4, FIRST_JUMP_STEP = 8;

constexpr StepTargetTable MakeStepSquares() {
    StepTargetTable table{};
    for (int sq = 0; sq < 64; sq++) {
        for (int i = 0; i < 16; i++) {
            StepTargets &targets = table.step[sq][i];
            for (int to = Square88(sq) + STEP_DELTAS[i]; OnBoard88(to); to += STEP_DELTAS[i]) {
                targets.squares[targets.length++] = int8_t(SquareFrom88(to));
                if (i >= FIRST_JUMP_STEP) break;
            }
        }
    }
    return table;
}

// The steps from a square to the squares a pawn of each colour attacks it from:
// a White pawn captures towards row 0, so it stands one row further on.
constexpr int PawnAttackerSteps[2][2] = {{4, 5}, {6, 7}};

constexpr LineTable MakeLineTable() {
    LineTable table{};
    for (int8_t &ray : table.ray) ray = -1;
    for (int i = 0; i < FIRST_JUMP_STEP; i++)
        for (int distance = 1; distance <= 7; distance++)
            table.ray[119 + STEP_DELTAS[i] * distance] = int8_t(i);
    return table;
}

// 1 when the first piece on ray `ray` from `target` is a slider of `attacker`
// that moves along that ray.
inline bool RayAttacks(int target, int ray, int attacker) {
    const StepTargets &line = StepSquares.step[target][ray];
    for (int k = 0; k < line.length; k++) {
        const int sq = line.squares[k];
        if (Pos.colour[sq] == NoColour) continue;
        if (Pos.colour[sq] != attacker) return false;
        const int piece = Pos.board[sq];
        return piece == Queen || piece == (ray >= FIRST_DIAGONAL_STEP ? Bishop : Rook);
    }
    return false;
}

// 1 when a slider of `attacker` now reaches `target` along the line through
// `through`, a square the last move emptied or filled.
inline bool LineThroughAttacks(int target, int through, int attacker) {
    const int ray = LineIndex(target, through);
    return ray >= 0 && RayAttacks(target, ray, attacker);
}

}  // namespace

constexpr StepTargetTable StepSquares = MakeStepSquares();
constexpr LineTable Lines = MakeLineTable();
static_assert(Lines.ray[119 + 16 * 7] == 1 && Lines.ray[119 - 17 * 3] == 7 && Lines.ray[119 + 14] == -1);
static_assert(StepSquares.step[SQ_A1][6].squares[0] == SQ_A1 - 7 && StepSquares.step[SQ_H8][2].length == 7);
static_assert(StepSquares.step[SQ_A8][8].length == 0 && StepSquares.step[SQ_A8][14].squares[0] == 17);
static_assert(StepSquares.step[SQ_E1 - 8][PawnAttackerSteps[White][0]].squares[0] == SQ_E1 - 1);

int AttackMask[256];
int AttackStep[256];

void InitAttackTables() {
    for (int piece = Knight; piece <= King; piece++) {
        const bool slider = ((1 << piece) & SLIDER_BITS) != 0;
        for (int i = StepFirst[piece]; i <= StepLast[piece]; i++) {
            const int step = StepDelta[i];
            int x = 119 + step;
            for (int distance = 1; distance <= 7; distance++, x += step) {
                AttackMask[x] |= 1 << piece;
                // A pawn attacks like a bishop that moves one square; the
                // attack test adds the direction.
                if (piece == Bishop && distance == 1) AttackMask[x] |= PAWN_BIT;
                if (!slider) break;
                AttackStep[x] = step;
            }
        }
    }
}

// Looks outwards from the target: the pawn and knight squares, the king ring,
// then each ray up to its first piece. Kinds the attacker has none of are skipped.
int SquareAttacked(int target, int attacker) {
    const StepTargets *steps = StepSquares.step[target];
    const int32_t *count = Pos.pieceCount[attacker];
    auto holds = [attacker](int sq, int piece) {
        return Pos.board[sq] == piece && Pos.colour[sq] == attacker;
    };

    if (count[Pawn] > 0) {
        for (int i : PawnAttackerSteps[attacker])
            if (steps[i].length > 0 && holds(steps[i].squares[0], Pawn)) return 1;
    }
    if (count[Knight] > 0) {
        for (int i = FIRST_JUMP_STEP; i < 16; i++)
            if (steps[i].length > 0 && holds(steps[i].squares[0], Knight)) return 1;
    }
    const bool lines = count[Rook] + count[Queen] > 0, diagonals = count[Bishop] + count[Queen] > 0;
    for (int i = 0; i < FIRST_JUMP_STEP; i++) {
        const StepTargets &ray = steps[i];
        if (ray.length == 0) continue;
        if (holds(ray.squares[0], King)) return 1;
        const bool diagonal = i >= FIRST_DIAGONAL_STEP;
        if (!(diagonal ? diagonals : lines)) continue;
        for (int k = 0; k < ray.length; k++) {
            const int sq = ray.squares[k];
            if (Pos.colour[sq] == NoColour) continue;
            if (Pos.colour[sq] == attacker) {
                const int piece = Pos.board[sq];
                if (piece == Queen || piece == (diagonal ? Bishop : Rook)) return 1;
            }
            break;
        }
    }
    return 0;
}

int InCheck() { return SquareAttacked(Pos.kingSquare[Pos.side], Pos.xside); }

// Before the move no attack on the king existed, so one now can only come
// through the square the move emptied: a king move, castling and en passant
// (which empties a second square) take the full test.
int MoveExposedKing(Move m) {
    const int mover = Pos.xside, king = Pos.kingSquare[mover];
    if ((m & (CASTLE_FLAGS | EN_PASSANT)) || MoveTo(m) == king) return SquareAttacked(king, Pos.side);
    return LineThroughAttacks(king, MoveFrom(m), mover ^ 1);
}

// Before the move the other king was not attacked, so a check now comes from
// the moved piece on its new square or through the square it left; castling
// and en passant, which change two more squares, take the full test.
int MoveGivesCheck(Move m) {
    const int mover = Pos.xside, king = Pos.kingSquare[Pos.side];
    if (m & (CASTLE_FLAGS | EN_PASSANT)) return SquareAttacked(king, mover);
    const int to = MoveTo(m), piece = MovePiece(m);
    switch (piece) {
    case Pawn: {
        for (int i : PawnAttackerSteps[mover]) {
            const StepTargets &step = StepSquares.step[king][i];
            if (step.length > 0 && step.squares[0] == to) return 1;
        }
        break;
    }
    case Knight:
    case King:
        if (AttackMask[Square88(to) - Square88(king) + 119] & (1 << piece)) return 1;
        break;
    default:
        if (LineThroughAttacks(king, to, mover)) return 1;
        break;
    }
    return LineThroughAttacks(king, MoveFrom(m), mover);
}
