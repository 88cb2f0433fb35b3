// King safety: shelter, attacks on the king and its flight squares, enemy lines
// that reach it and the castling options left, weighed by how much attacking
// material the opponent still has. Reads the attack maps of the last full build.
#include <iterator>

#include "board/position.h"
#include "eval/attackmap.h"
#include "eval/eval.h"
#include "eval/geometry.h"
#include "eval/tables.h"

namespace {

// The weights of the king's safety, in the units of the material score; the sum
// is scaled by the enemy's attacking material before it counts.
constexpr int NO_PAWN_NEAR_KING = 4;       // no own pawn on the ring around the king
constexpr int NO_PAWN_SHIELD = 8;          // no own pawn in front of the king
constexpr int KING_FILE_WITHOUT_PAWN = 4;  // the king's file may open
constexpr int CHECK_WITHOUT_FLIGHT = 10;   // in check with no free flight square
constexpr int ENEMY_PAWN_IN_FRONT = 4;     // an enemy pawn already bears on the square in front
constexpr int LINES_WITHOUT_FLIGHT = 4;    // lines reach the king and no flight square is free
constexpr int LINES_ONE_FLIGHT = 2;        // lines reach the king and one flight square is free
constexpr int CASTLED_QUEENSIDE = 6;       // a castled king on files a to e, scaled by the enemy phase
constexpr int CASTLED_KINGSIDE = 8;
// What the castling options a king at home still has are worth against a queen.
constexpr int LOST_QUEENSIDE_CASTLING = 2;  // only the short castling left
constexpr int LOST_KINGSIDE_CASTLING = 4;   // only the long castling left
constexpr int LOST_ALL_CASTLING = 18;

constexpr int ShieldBonus[8] = {4, 6, 2, 0, 0, 2, 6, 4};

// Cost of n attacked squares on the lines to the king. It peaks at ten: beyond
// that the lines are so open that the king's surroundings count for little.
constexpr int LineAttackPenalty[27] = {0,  9,  19, 27, 35, 42, 49, 53, 57, 59, 60, 59, 57, 53,
                                       49, 42, 35, 27, 19, 9,  0,  0,  0,  0,  0,  0,  0};
// Rays and jumps can count up to 13 + 14 + 8 squares; the table's tail is zero,
// and so is every count past its end.
constexpr int MAX_LINE_COUNT = 13 + 14 + 8;
static_assert(MAX_LINE_COUNT == 35);
inline int LinePenalty(int n) { return n < int(std::size(LineAttackPenalty)) ? LineAttackPenalty[n] : 0; }

// Counts the squares along the rays from the king that the enemy attacks with one
// of `classes`. An enemy piece closes the ray uncounted; an own piece closes it
// after being counted.
int CountLineAttacks(int side, int kingSquare, int firstDirection, uint32_t classes) {
    const uint32_t *enemyMap = AttackMap[side ^ 1];
    int n = 0;
    for (int d = firstDirection; d < firstDirection + 4; d++) {
        const SquareRay &ray = Rays[kingSquare][d];
        for (int i = 0; i < ray.length; i++) {
            const int sq = ray.squares[i];
            if (Pos.colour[sq] == (side ^ 1)) break;
            if (enemyMap[sq] & classes) n++;
            if (Pos.board[sq] != Empty) break;
        }
    }
    return n;
}

// Cost of the castling options that are left, against an enemy queen. In a
// Chess960 game the king and rooks start where the game's layout says.
int CastlingOptionsPenalty(int side) {
    const int home = side == White ? SQ_E1 : SQ_E8;
    const int aCorner = CastleRookSquare(Pos.castleLayout, side, false);
    const int hCorner = CastleRookSquare(Pos.castleLayout, side, true);
    const bool atHome =
        IsChess960() ? Row(Pos.kingSquare[side]) == BackRow(side) : Pos.kingSquare[side] == home;
    const bool aSide = atHome && Pos.board[aCorner] == Rook && Pos.colour[aCorner] == side &&
                       (Pos.castleRights & (1 << (2 * side)));
    const bool hSide = atHome && Pos.board[hCorner] == Rook && Pos.colour[hCorner] == side &&
                       (Pos.castleRights & (2 << (2 * side)));
    if (aSide && hSide) return 0;
    if (hSide) return LOST_QUEENSIDE_CASTLING;
    if (aSide) return LOST_KINGSIDE_CASTLING;
    return LOST_ALL_CASTLING;
}

}  // namespace

int KingSafety(int side) {
    const int enemy = side ^ 1;
    const int phase = MaterialPhase(enemy);  // the enemy's phase fraction, in fortieths
    if (phase == 0) return 0;

    const uint32_t *enemyMap = AttackMap[enemy];
    const int32_t *enemyCount = Pos.pieceCount[enemy];
    const int king = Pos.kingSquare[side];
    const int kingRow = Row(king), kingFile = File(king);
    int ks = 0, flight = 0, shield = 0;
    bool ownPawnNear = false;

    // The ring around the king: attacked squares, free flight squares and
    // the pawn shield in front.
    const SquareSet &ring = KingRing[king];
    for (int i = 0; i < ring.count; i++) {
        const int sq = ring.squares[i];
        const int attacks = AttackCount(enemyMap[sq]);
        if (attacks)
            ks -= attacks;
        else if (Pos.colour[sq] != side)
            flight++;
        if (Pos.board[sq] == Pawn && Pos.colour[sq] == side) {
            ownPawnNear = true;
            const bool inFront = side == White ? Row(sq) < kingRow : Row(sq) > kingRow;
            if (inFront) {
                shield++;
                ks += ShieldBonus[File(sq)];
            }
        }
    }
    if (!ownPawnNear) ks -= NO_PAWN_NEAR_KING;
    if (shield == 0) ks -= NO_PAWN_SHIELD;

    // No own pawn on the king's file: the file may open.
    if (Pos.pawnsOnFile[side][kingFile] == 0) ks -= KING_FILE_WITHOUT_PAWN;

    // In check with no free flight square: the king is close to being mated.
    if (enemyMap[king] != 0 && flight == 0) ks -= CHECK_WITHOUT_FLIGHT;

    // An enemy pawn already bears on the square in front of the king.
    const int front = king + (side == White ? -8 : 8);
    if (enemyCount[Pawn] > 0 && front >= 0 && front < 64 && (enemyMap[front] & PAWN_ATTACK))
        ks -= ENEMY_PAWN_IN_FRONT;

    // Enemy lines and knight jumps that reach the king.
    int lines = 0;
    if (enemyCount[Bishop] + enemyCount[Queen] > 0)
        lines += CountLineAttacks(side, king, FIRST_DIAGONAL, BISHOP_ATTACK | QUEEN_ATTACK);
    if (enemyCount[Rook] + enemyCount[Queen] > 0)
        lines += CountLineAttacks(side, king, FIRST_ORTHOGONAL, ROOK_ATTACK | QUEEN_ATTACK);
    if (enemyCount[Knight] > 0) {
        const SquareSet &jumps = KnightJumps[king];
        for (int i = 0; i < jumps.count; i++) {
            const int sq = jumps.squares[i];
            if (Pos.colour[sq] != enemy && (enemyMap[sq] & KNIGHT_ATTACK)) lines++;
        }
    }
    int flag = 0;
    if (lines > 0) {
        flag = 1;
        if (flight == 0) ks -= LINES_WITHOUT_FLIGHT;
        if (flight == 1) ks -= LINES_ONE_FLIGHT;
    }
    ks -= LinePenalty(lines);

    // Castling: a castled king is rewarded; an uncastled one pays for the
    // options it has lost while the enemy queen is on the board.
    if (Pos.castled[side] > 0) {
        const int bonus = kingFile <= 4 ? CASTLED_QUEENSIDE : CASTLED_KINGSIDE;
        ks = RoundedDivide(PHASE_DENOMINATOR * ks + bonus * phase, PHASE_DENOMINATOR);
    } else if (enemyCount[Queen] > 0) {
        ks -= CastlingOptionsPenalty(side);
    }

    // flag + ks * f, rounded exactly.
    return RoundedDivide(PHASE_DENOMINATOR * flag + ks * phase, PHASE_DENOMINATOR);
}
