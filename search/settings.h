// The search's techniques beyond the classic alpha-beta design, each a named
// switch or parameter in one record that the search reads. The classic search
// is the record with every addition off (CLASSIC_SEARCH); the default search
// (DEFAULT_SEARCH) turns on those that have shown a gain in games. A decision
// takes one of the two from its input (SearchInput::classicSearch).
#pragma once

struct SearchSettings {
    // Reverse futility: a node this close to the horizon whose static score
    // beats beta by a margin per ply of depth is cut without a search: the
    // opponent is unlikely to win that much back in so few plies.
    int reverseFutilityDepth;   // deepest node it applies to; 0: off
    int reverseFutilityMargin;  // per ply of depth
    // Futility: near the horizon, the quiet moves of a node whose static score
    // plus a margin per ply stays at or below alpha are not searched once a
    // move has been: a quiet move rarely gains that much.
    int futilityDepth;   // deepest node it applies to; 0: off
    int futilityMargin;  // per ply of depth
    // Late-move pruning: near the horizon, a quiet move that comes after
    // lateMoveBase + depth * depth others is not searched: the picker has
    // handed out the likely moves by then.
    int lateMoveDepth;  // deepest node it applies to; 0: off
    int lateMoveBase;
    // Late-move reductions that grow with depth and move number: a late
    // quiet move is reduced by (base + 100 * ln(depth) * ln(moves)) / divisor
    // plies, and never by less than the classic one ply.
    int reductionDivisor;  // 0: off, the classic one ply
    int reductionBase;
    // The null move's reduction grows by a ply every so many plies of depth.
    int nullDepthDivisor;  // 0: off, the classic fixed reduction
    // Counter moves: the quiet move that last refuted the opponent's previous
    // move (its piece and square) is tried after the captures and killers,
    // with this ordering key (below every capture, at least 994, and the line
    // killer, 990).
    int counterMoveKey;  // 0: off
    // The time rule under a clock. The classic rule begins an iteration while
    // it may still end within the move's budget and stops at the budget. With
    // a target set, the budget is a target instead: no iteration begins once
    // this share of it has passed, a share that grows while the best move
    // keeps changing (by timeChangePercent of itself for a change in the
    // iteration just completed, half that for one in the iteration before, and
    // so on), and the search stops at the move's ceiling
    // (SearchInput::budgetCeiling).
    int timeTargetPercent;  // 0: the classic rule
    int timeChangePercent;
};

inline constexpr SearchSettings CLASSIC_SEARCH = {};
inline constexpr SearchSettings DEFAULT_SEARCH = {
    .reverseFutilityDepth = 0,
    .reverseFutilityMargin = 900,
    .futilityDepth = 0,
    .futilityMargin = 1200,
    .lateMoveDepth = 0,
    .lateMoveBase = 3,
    .reductionDivisor = 0,
    .reductionBase = 169,
    .nullDepthDivisor = 0,
    .counterMoveKey = 0,
    .timeTargetPercent = 60,
    .timeChangePercent = 100,
};

// The settings of the decision under way: shared by every search thread,
// written by the main thread before the helpers start (search/state.cpp).
extern SearchSettings Techniques;
