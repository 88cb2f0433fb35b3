// Compile-time construction of the evaluation's square lists (see geometry.h).
#include "eval/geometry.h"

#include <array>

namespace {

constexpr int RaySteps[8] = {1, 16, -1, -16, 15, 17, -15, -17};  // Square88 steps, files/ranks first
constexpr int KnightSteps[8] = {14, -14, 18, -18, 31, -31, 33, -33};
static_assert(IsDiagonal(4) && !IsDiagonal(3));

// Each ray is filled nearest square first: it starts one step from the square and stops at the
// first step off the board, so a ray reaching the edge at once keeps length 0.
constexpr RayTable MakeRays() {
    RayTable rays{};
    for (int sq = 0; sq < 64; sq++) {
        for (int d = 0; d < 8; d++) {
            SquareRay &ray = rays[sq][d];
            for (int to = Square88(sq) + RaySteps[d]; OnBoard88(to); to += RaySteps[d])
                ray.squares[ray.length++] = int8_t(SquareFrom88(to));
        }
    }
    return rays;
}

constexpr SquareSetTable MakeSteps(const int *steps, int count) {
    SquareSetTable sets{};
    for (int sq = 0; sq < 64; sq++) {
        for (int i = 0; i < count; i++) {
            const int to = Square88(sq) + steps[i];
            // Steps that leave the board are dropped, so a count varies by square: two knight
            // jumps from a corner, five king neighbours on an edge.
            if (OnBoard88(to)) sets[sq].squares[sets[sq].count++] = int8_t(SquareFrom88(to));
        }
    }
    return sets;
}

// White's pawns capture towards lower square numbers, Black's towards higher, matching the front
// square that king safety uses.
constexpr int WhitePawnSteps[2] = {-17, -15};
constexpr int BlackPawnSteps[2] = {15, 17};

}  // namespace

// Rays must be a finished constant here, before MakeRayMasks reads it during constant evaluation.
constexpr RayTable Rays = MakeRays();
constexpr std::array<std::array<uint64_t, 8>, 64> MakeRayMasks() {
    std::array<std::array<uint64_t, 8>, 64> masks{};
    for (int sq = 0; sq < 64; sq++)
        for (int d = 0; d < 8; d++)
            for (int i = 0; i < Rays[sq][d].length; i++)
                masks[sq][d] |= uint64_t(1) << Rays[sq][d].squares[i];
    return masks;
}
constexpr std::array<std::array<uint64_t, 8>, 64> RayMask = MakeRayMasks();
static_assert(RayIncreases(0) == (Rays[SQ_A8][0].squares[0] > SQ_A8) && RayIncreases(1) && RayIncreases(4) &&
              RayIncreases(5) && !RayIncreases(2) && !RayIncreases(3) && !RayIncreases(6) &&
              !RayIncreases(7));
static_assert(Rays[SQ_E1 - 8][4].squares[0] > SQ_E1 - 8 && Rays[SQ_E1 - 8][5].squares[0] > SQ_E1 - 8 &&
              Rays[SQ_E1 - 8][6].squares[0] < SQ_E1 - 8 && Rays[SQ_E1 - 8][7].squares[0] < SQ_E1 - 8 &&
              Rays[SQ_E1 - 8][1].squares[0] > SQ_E1 - 8 && Rays[SQ_E1 - 8][3].squares[0] < SQ_E1 - 8);
static_assert(RayMask[SQ_A1][3] == 0x0101010101010100ull >> 8);
constexpr SquareSetTable KnightJumps = MakeSteps(KnightSteps, 8);
// A single step along each of the eight ray directions gives the king's neighbours.
constexpr SquareSetTable KingRing = MakeSteps(RaySteps, 8);
constexpr std::array<SquareSetTable, 2> PawnCaptures = {MakeSteps(WhitePawnSteps, 2),
                                                        MakeSteps(BlackPawnSteps, 2)};

// A corner square has full seven-square rays along its file, rank and diagonal.
static_assert(Rays[SQ_A1][0].length == 7 && Rays[SQ_A1][3].length == 7 && Rays[SQ_A1][6].length == 7);
static_assert(Rays[SQ_A1][6].squares[0] == SQ_A1 - 7 && Rays[SQ_H8][2].squares[6] == SQ_A8);
static_assert(KnightJumps[SQ_A8].count == 2 && KingRing[SQ_E1].count == 5);
static_assert(PawnCaptures[White][SQ_A1 - 8].count == 1 &&
              PawnCaptures[Black][SQ_E8 + 8].squares[1] == SQ_E8 + 17);
