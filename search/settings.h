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
};

inline constexpr SearchSettings CLASSIC_SEARCH = {};
inline constexpr SearchSettings DEFAULT_SEARCH = CLASSIC_SEARCH;

// The settings of the decision under way: shared by every search thread,
// written by the main thread before the helpers start (search/state.cpp).
extern SearchSettings Techniques;
