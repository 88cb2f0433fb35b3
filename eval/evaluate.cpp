// The static evaluation: material, piece-square values, attacked and hanging
// pieces, and the terms of each piece type, summed per side in one walk of each
// piece list. Nothing here allocates; the attack maps are a reused global.
#include <array>
#include <bit>
#include <iterator>

#include "board/position.h"
#include "eval/attackmap.h"
#include "eval/eval.h"
#include "eval/evalcache.h"
#include "eval/geometry.h"
#include "eval/tables.h"

namespace {

// The weights of the positional terms, in the units of the material score; each
// is added as a bonus or subtracted as a penalty where its name says.
// Pieces: a base value beside the material, then the terms of each kind.
constexpr int KNIGHT_BASE = 50;
constexpr int BISHOP_BASE = 54;
constexpr int ROOK_BASE = 40;
constexpr int QUEEN_BASE = 110;
constexpr int SLIDER_MOBILITY_OFFSET = 3;  // a slider that cannot move scores this below its base
constexpr int BISHOP_PAIR = 8;
constexpr int ROOK_PAIR = 1;
constexpr int DEFENDED_BY_PAWN = 1;  // a knight or rook covered by an own pawn
// A knight covered by a knight, a rook or queen by a rook, a queen by a bishop.
constexpr int DEFENDED_BY_KIND = 1;
// A knight gains a point per two pawns on the board: closed positions suit it.
constexpr int KNIGHT_PAWNS_PER_POINT = 2;
// Pins and discoveries found along a slider's rays.
constexpr int DISCOVERY_ON_KING = 8;
constexpr int DISCOVERY = 5;
constexpr int PIN = 6;
constexpr int PIN_ON_KING_WEAK = 1;    // extra when the pinned piece has at most one defender
constexpr int PIN_ON_KING_STRONG = 2;  // extra otherwise
// Rook on the seventh (while the enemy king or pawns are still at home).
constexpr int ROOK_SEVENTH_NO_OWN_PAWN = 4;
constexpr int ROOK_SEVENTH_OPEN_FILE = 6;  // no enemy pawn on the file either
constexpr int ROOK_SEVENTH_ON_HOME_ROW = 1;
constexpr int ROOK_ON_SEVENTH = 8;
// Queen.
constexpr int QUEEN_FAR_FROM_OWN_KING = 1;  // more than two squares away
constexpr int QUEEN_NEAR_ENEMY_KING = 5;    // within three squares
constexpr int QUEEN_TROPISM_SPAN = 14;      // half of 14 minus the Manhattan distance to the enemy king
constexpr int QUEEN_TWO_HELPERS = 6;        // minor pieces and rooks that can join the attack
constexpr int QUEEN_ONE_HELPER = 2;
// Pawns.
constexpr int PAWN_NO_ENEMY_ON_FILE = 1;
constexpr int PAWN_STOP_UNCOVERED = 1;  // no own pawn covers the square in front
constexpr int PAWN_STOP_ENEMY = 2;      // and an enemy piece stands on it
constexpr int DOUBLED_PAWN = 2;
constexpr int THIRD_DOUBLED_PAWN = 8;
constexpr int ISOLATED_PAWN = 8;
constexpr int THIRD_ISOLATED_EXTRA = 6;
constexpr int PASSED_PAWN = 12;           // beside the bonus by row
constexpr int PASSED_PAWN_SUPPORTED = 4;  // a pawn covers it or its stop square
constexpr int UNCATCHABLE_FACTOR = 8;     // the row bonus again this many times
constexpr int FULL_PAWN_COUNT = 8;        // each pawn fewer costs a point
constexpr int NO_PAWNS = 16;
// Attacked pieces.
constexpr int HANGING_FIRST = 4;
constexpr int HANGING_SECOND = 10;  // two pieces en prise cannot both be saved
constexpr int HANGING_PAWN_EXTRA = 1;
constexpr int PAWN_OUTNUMBERED = 1;  // a pawn without pawn cover has fewer defenders than attackers
constexpr int CHEAPER_ATTACKER = 1;

// Half a pawn: when the material alone is this far outside the window, the
// positional terms are taken not to bring the score back into it.
constexpr int LAZY_MARGIN = 500;

constexpr int ExchangeWeight[8] = {0, 1, 3, 3, 5, 10, 20, 0};

constexpr int BishopMobility[19] = {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 10, 11, 11, 12, 12, 12, 12, 12, 12};
constexpr int RookMobility[20] = {0, 1, 2, 3, 4, 5, 5, 6, 7, 8, 8, 9, 9, 9, 10, 10, 10, 10, 10, 10};
constexpr int QueenMobility[40] = {0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4,
                                   5, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6};
// A bishop reaches at most 13 empty squares, a rook 14, a queen 27.
static_assert(std::size(BishopMobility) > 13 && std::size(RookMobility) > 14 &&
              std::size(QueenMobility) > 27);

constexpr int PassedBonus[2][8] = {{0, 64, 32, 16, 8, 4, 2, 0}, {0, 2, 4, 8, 16, 32, 64, 0}};
constexpr int RookFileBonus[8] = {0, 0, 1, 1, 1, 1, 0, 0};
constexpr int BishopDiagonalBonus[64] = {
    2, 1, 0, 0, 0, 0, 1, 2,  //
    1, 2, 1, 0, 0, 1, 2, 1,  //
    0, 1, 2, 1, 1, 2, 1, 0,  //
    0, 0, 1, 2, 2, 1, 0, 0,  //
    0, 0, 1, 2, 2, 1, 0, 0,  //
    0, 1, 2, 1, 1, 2, 1, 0,  //
    1, 2, 1, 0, 0, 1, 2, 1,  //
    2, 1, 0, 0, 0, 0, 1, 2,  //
};

// Mobility and pins along the rays of a slider. Mobility counts the empty squares
// up to the first piece. Behind that piece (a pawn or a king there ends the look)
// an enemy piece that is dearer than the slider, or undefended, is the target: an
// enemy piece in between is pinned to it, an own piece in between can uncover it.
inline void WalkSlider(int square, int piece, int side, const uint32_t *ownMap, const uint32_t *enemyMap,
                       int firstDirection, int lastDirection, int &mobility, int &pins) {
    for (int d = firstDirection; d <= lastDirection; d++) {
        // The occupied squares of the ray, nearest first by bit order.
        uint64_t blockers = OccupiedSquares & RayMask[square][d];
        if (blockers == 0) {
            mobility += Rays[square][d].length;
            continue;
        }
        const bool increases = RayIncreases(d);
        const int first = increases ? std::countr_zero(blockers) : 63 - std::countl_zero(blockers);
        mobility += KingDistance(square, first) - 1;
        if (Pos.board[first] == Pawn || Pos.board[first] == King) continue;
        blockers &= ~(uint64_t(1) << first);
        if (blockers == 0) continue;
        const int behind = increases ? std::countr_zero(blockers) : 63 - std::countl_zero(blockers);
        if (Pos.colour[behind] != (side ^ 1)) continue;
        const int target = Pos.board[behind];
        if (ExchangeWeight[target] <= ExchangeWeight[piece] && enemyMap[behind] != 0) continue;
        if (Pos.colour[first] == side) {
            pins += target == King ? DISCOVERY_ON_KING : DISCOVERY;
        } else {
            pins += PIN;
            if (target == King)
                pins += AttackCount(ownMap[first]) <= 1 ? PIN_ON_KING_WEAK : PIN_ON_KING_STRONG;
        }
    }
}

// The squares where an enemy pawn stops a pawn of `side` on a square from being
// passed: every square ahead of it on its file, and every square from which an
// enemy pawn attacks one of those.
constexpr std::array<std::array<uint64_t, 64>, 2> MakePassedSpans() {
    std::array<std::array<uint64_t, 64>, 2> spans{};
    for (int side = White; side <= Black; side++) {
        const int forward = side == White ? -8 : 8;
        for (int square = 0; square < 64; square++) {
            uint64_t span = 0;
            for (int ahead = square + forward; ahead >= 0 && ahead < 64; ahead += forward) {
                span |= uint64_t(1) << ahead;
                // The enemy pawn that attacks `ahead` stands one row further on, beside it.
                const int behind = ahead + forward;
                if (behind < 0 || behind >= 64) continue;
                if (File(ahead) > 0) span |= uint64_t(1) << (behind - 1);
                if (File(ahead) < 7) span |= uint64_t(1) << (behind + 1);
            }
            spans[side][square] = span;
        }
    }
    return spans;
}
constexpr auto PassedSpan = MakePassedSpans();
// A white pawn on e2: a black pawn on d4 guards e3, one on d3 only bears on e2.
static_assert((PassedSpan[White][SQ_E1 - 8] >> (SQ_E1 - 25) & 1) &&
              !(PassedSpan[White][SQ_E1 - 8] >> (SQ_E1 - 17) & 1));
static_assert(PassedSpan[White][SQ_A8 + 8] == 1 && PassedSpan[Black][SQ_H1] == 0);

struct PawnCounters {
    int doubled;
    int isolated;
};

int PawnTerm(int side, int square, const uint32_t *ownMap, int enemyPhase, PawnCounters &counters) {
    const int enemy = side ^ 1;
    const int row = Row(square), file = File(square);
    const int forward = side == White ? -8 : 8;
    const int stop = square + forward;
    // A pawn on its promotion row (only a hand-made position has one) has no stop
    // square: it counts as unsupported and unblocked, and nothing lies ahead of it.
    const bool stopOnBoard = stop >= 0 && stop < 64;
    int score = 0;

    if (Pos.pawnsOnFile[enemy][file] == 0) score += PAWN_NO_ENEMY_ON_FILE;
    if (!stopOnBoard || !(ownMap[stop] & PAWN_ATTACK)) {
        score -= PAWN_STOP_UNCOVERED;
        if (stopOnBoard && Pos.colour[stop] == enemy) score -= PAWN_STOP_ENEMY;
    }
    if (Pos.pawnsOnFile[side][file] > 1) {
        counters.doubled++;
        score -= counters.doubled == 3 ? THIRD_DOUBLED_PAWN : DOUBLED_PAWN;
    }
    const int left = file > 0 ? Pos.pawnsOnFile[side][file - 1] : 0;
    const int right = file < 7 ? Pos.pawnsOnFile[side][file + 1] : 0;
    if (left == 0 && right == 0) {
        counters.isolated++;
        score -= ISOLATED_PAWN;
        if (counters.isolated == 3) score -= THIRD_ISOLATED_EXTRA;
    }

    if (PawnSquares[enemy] & PassedSpan[side][square]) return score;
    score += PassedBonus[side][row] + PASSED_PAWN;
    if ((ownMap[square] & PAWN_ATTACK) || (stopOnBoard && (ownMap[stop] & PAWN_ATTACK)))
        score += PASSED_PAWN_SUPPORTED;

    // Against a bare king (pawns aside) a pawn outside its square cannot be caught.
    const int32_t *enemyCount = Pos.pieceCount[enemy];
    if (enemyPhase == 0 && enemyCount[Knight] + enemyCount[Bishop] + enemyCount[Rook] == 0) {
        const int promotionRow = PromotionRow[side];
        const int promotionSquare = promotionRow * 8 + file;
        const int pawnDistance = row > promotionRow ? row - promotionRow : promotionRow - row;
        if (pawnDistance < KingDistance(Pos.kingSquare[enemy], promotionSquare))
            score += UNCATCHABLE_FACTOR * PassedBonus[side][row];
    }
    return score;
}

int KnightTerm(int side, int square, uint32_t own, uint32_t ownMerged) {
    int score = KNIGHT_BASE;
    if (own & KNIGHT_ATTACK) score += DEFENDED_BY_KIND;
    score += (Pos.pieceCount[White][Pawn] + Pos.pieceCount[Black][Pawn]) / KNIGHT_PAWNS_PER_POINT;
    // A point less per square of distance to the enemy king, and one more.
    score -= KingDistance(square, Pos.kingSquare[side ^ 1]) + 1;
    if (ownMerged & PAWN_ATTACK) score += DEFENDED_BY_PAWN;
    return score;
}

// Unlike the other terms, the rook's works on the running score of its side: the
// scaling step rounds the sum, so the result depends on what came before.
int AddRookTerm(int running, int side, int square, uint32_t ownMerged, const uint32_t *ownMap,
                const uint32_t *enemyMap, int enemyPhase) {
    const int enemy = side ^ 1;
    const int file = File(square), row = Row(square);
    running += RookFileBonus[file] + ROOK_BASE + SliderMobility(square, Rook, side, ownMap, enemyMap);

    // The seventh rank matters only while the enemy king is still on its back
    // rank or enemy pawns still stand on their start row.
    const bool seventh = side == White ? Row(Pos.kingSquare[Black]) == 0 || Pos.pawnsOnRow[Black][1] > 0
                                       : Row(Pos.kingSquare[White]) == 7 || Pos.pawnsOnRow[White][6] > 0;
    if (seventh) {
        if (Pos.pawnsOnFile[side][file] == 0) {
            running += ROOK_SEVENTH_NO_OWN_PAWN;
            if (Pos.pawnsOnFile[enemy][file] == 0) running += ROOK_SEVENTH_OPEN_FILE;
        }
        const int fileGap = file - File(Pos.kingSquare[enemy]);
        running += (fileGap < 0 ? -fileGap : fileGap) / 2;
        const int homeRow = side == White ? 7 : 0, seventhRow = side == White ? 1 : 6;
        if (row == homeRow) running += ROOK_SEVENTH_ON_HOME_ROW;
        if (row == seventhRow) running += ROOK_ON_SEVENTH;
    }
    if (ownMerged & ROOK_ATTACK) running += DEFENDED_BY_KIND;
    // running + 10 * (1 - f), with f = enemyPhase / 40, rounded exactly.
    running = RoundedDivide(4 * running + (PHASE_DENOMINATOR - enemyPhase), 4);
    if (Pos.pieceCount[side][Rook] > 1) running += ROOK_PAIR;
    return running;
}

int QueenTerm(int side, int square, uint32_t own, uint32_t ownMerged, const uint32_t *ownMap,
              const uint32_t *enemyMap) {
    int mobility = 0, pins = 0;
    WalkSlider(square, Queen, side, ownMap, enemyMap, 0, 7, mobility, pins);
    int score = pins + QUEEN_BASE + QueenMobility[mobility] - SLIDER_MOBILITY_OFFSET;
    if (ownMerged & ROOK_ATTACK) score += DEFENDED_BY_KIND;
    if (own & BISHOP_ATTACK) score += DEFENDED_BY_KIND;
    const int enemyKing = Pos.kingSquare[side ^ 1];
    if (KingDistance(square, Pos.kingSquare[side]) > 2) score -= QUEEN_FAR_FROM_OWN_KING;
    if (KingDistance(square, enemyKing) <= 3) score += QUEEN_NEAR_ENEMY_KING;
    score += (QUEEN_TROPISM_SPAN - ManhattanDistance(square, enemyKing)) / 2;
    const int32_t *count = Pos.pieceCount[side];
    const int helpers = count[Rook] + count[Bishop] + count[Knight];
    if (helpers >= 2)
        score += QUEEN_TWO_HELPERS;
    else if (helpers == 1)
        score += QUEEN_ONE_HELPER;
    return score;
}

}  // namespace

int SideEvaluation(int side) {
    const int enemy = side ^ 1;
    const uint32_t *ownMap = AttackMap[side];
    const uint32_t *enemyMap = AttackMap[enemy];
    const int enemyPhase = MaterialPhase(enemy);
    const int32_t(*table)[64] = PieceSquareTable[side];
    int score = 0, hanging = 0;
    PawnCounters pawns = {0, 0};

    for (int slot = Pos.listFirst[side]; slot <= Pos.listLast[side]; slot++) {
        const int square = Pos.pieceList[slot];
        if (square < 0) continue;
        const int piece = Pos.board[square];
        score += table[piece][square];

        const uint32_t own = ownMap[square];
        const uint32_t ownMerged = MergedView(own);
        const uint32_t enemyMerged = MergedView(enemyMap[square]);
        if (enemyMerged != 0) {
            score -= AttackCount(enemyMerged);
            const uint32_t pieceClass = MergedAttackClass[piece];
            const uint32_t enemyClasses = enemyMerged & ATTACK_CLASSES;
            const uint32_t ownClasses = ownMerged & ATTACK_CLASSES;
            if (ownMerged == 0 || (enemyClasses & ~(2 * pieceClass - 1)) != 0) {
                // Undefended, or attacked by something cheaper: it will be lost.
                hanging++;
                score -= hanging == 2 ? HANGING_SECOND : HANGING_FIRST;
                if (piece == Pawn) score -= HANGING_PAWN_EXTRA;
            } else {
                if (piece == Pawn && !(ownMerged & PAWN_ATTACK) &&
                    AttackCount(ownMerged) < AttackCount(enemyMerged))
                    score -= PAWN_OUTNUMBERED;
                // The cheapest attacker is cheaper than the cheapest defender.
                if (std::bit_floor(enemyClasses) > ownClasses) score -= CHEAPER_ATTACKER;
            }
        }

        switch (piece) {
        case Pawn: score += PawnTerm(side, square, ownMap, enemyPhase, pawns); break;
        case Knight: score += KnightTerm(side, square, own, ownMerged); break;
        case Bishop:
            score += SliderMobility(square, Bishop, side, ownMap, enemyMap) + BISHOP_BASE +
                     BishopDiagonalBonus[square];
            if (Pos.pieceCount[side][Bishop] > 1) score += BISHOP_PAIR;
            break;
        case Rook: score = AddRookTerm(score, side, square, ownMerged, ownMap, enemyMap, enemyPhase); break;
        case Queen: score += QueenTerm(side, square, own, ownMerged, ownMap, enemyMap); break;
        case King: score += KingSafety(side); break;
        default: break;
        }
    }

    const int pawnCount = Pos.pieceCount[side][Pawn];
    score += pawnCount - FULL_PAWN_COUNT;
    if (pawnCount == 0) score -= NO_PAWNS;
    return Pos.material[side] + score;
}

namespace {

// No pawns, no major pieces and at most a lone minor (or two knights) on each
// side: nobody can force mate.
bool IsDeadDraw() {
    for (int side = White; side <= Black; side++) {
        const int32_t *count = Pos.pieceCount[side];
        if (count[Pawn] || count[Queen] || count[Rook]) return false;
        if (4 * count[Bishop] + 3 * count[Knight] >= 7) return false;
    }
    return true;
}

}  // namespace

int SliderMobility(int square, int piece, int side, const uint32_t *ownMap, const uint32_t *enemyMap) {
    int mobility = 0, pins = 0;
    if (piece == Bishop) {
        WalkSlider(square, Bishop, side, ownMap, enemyMap, FIRST_DIAGONAL, 7, mobility, pins);
        return pins + BishopMobility[mobility] - SLIDER_MOBILITY_OFFSET;
    }
    WalkSlider(square, Rook, side, ownMap, enemyMap, FIRST_ORTHOGONAL, FIRST_DIAGONAL - 1, mobility, pins);
    return pins + RookMobility[mobility] - SLIDER_MOBILITY_OFFSET;
}

int FullEvaluation() {
    BuildAttackMaps();
    return SideEvaluation(Pos.side) - SideEvaluation(Pos.xside);
}

int ReplyStandsPat(int gain, int beta, int *score) {
    const int mover = Pos.side, replier = Pos.xside;
    const int32_t *moverCount = Pos.pieceCount[mover];
    // A queen or rook of the mover, or two pawns (a promotion takes one), rule
    // out the dead draw after any capture.
    if (moverCount[Queen] + moverCount[Rook] == 0 && moverCount[Pawn] < 2) return 0;
    const int material = Pos.material[replier] - Pos.material[mover] - gain;
    if (beta > material - LAZY_MARGIN) return 0;
    *score = material;
    return 1;
}

int Evaluate(int alpha, int beta) {
    if (IsDeadDraw()) return 0;
    const int material = Pos.material[Pos.side] - Pos.material[Pos.xside];
    if (alpha >= material + LAZY_MARGIN || beta <= material - LAZY_MARGIN) return material;

    // The search meets many positions again (other move orders, the next
    // iteration); their full scores come from the cache.
    const uint64_t signature = EvalSignature();
    int score;
    if (ProbeEvalCache(signature, &score)) return score;
    score = FullEvaluation();
    StoreEvalCache(signature, score);
    return score;
}
