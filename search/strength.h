// Limited strength: a playing level in Elo turned into a smaller search and a
// person's choice among the best few root moves. Owns the level's plan and the
// candidates a limited decision keeps after each complete iteration; the move
// decision (search/decision.cpp) fills and reads them, the tests call the
// pure parts directly.
//
// The scheme: the search deepens only until it has used the level's nodes
// (under a clock, in proportion to the move's budget), scoring the best few
// root moves (MultiPV) at every iteration. Each candidate's gap to the best
// is then narrowed by a fixed share and a bounded random term is added; the
// highest sum is played. Both the share and the random term grow as the level
// falls, so the weaker levels often take the second or third move, but a move
// that is better by far (a mate, a won piece at the higher levels) always
// stays ahead.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "search/search.h"

// How a level plays.
struct StrengthPlan {
    uint64_t nodes;    // the search deepens no further once it has used this many
    int candidates;    // root moves scored at every iteration (MultiPV lines)
    int pushPermille;  // share of a candidate's gap to the best that is forgiven
    int noise;         // the random term runs from 0 to this, in score units
};

constexpr int MAX_STRENGTH_CANDIDATES = 8;
constexpr int STRENGTH_LINE_MOVES = 32;  // moves kept of each candidate's line

// 1 when the decision plays below full strength.
constexpr int StrengthIsLimited(int elo) { return elo > 0 && elo < STRENGTH_FULL_ELO; }

// A level as asked for (a user's number, saturated) as the decision takes it:
// 0 or less, or the top and above, is full strength (0); anything else is
// held within the levels.
constexpr int StrengthLevelOf(int64_t elo) {
    return elo <= 0 || elo >= STRENGTH_FULL_ELO ? 0 : elo < STRENGTH_MIN_ELO ? STRENGTH_MIN_ELO : int(elo);
}
static_assert(StrengthLevelOf(0) == 0 && StrengthLevelOf(1) == STRENGTH_MIN_ELO &&
              StrengthLevelOf(1500) == 1500 && StrengthLevelOf(STRENGTH_FULL_ELO) == 0);

// The plan of a level; a level below the lowest plays as the lowest.
StrengthPlan PlanForElo(int elo);

// The plan of a level for a move under a clock with this budget (centiseconds):
// its nodes grow and shrink with the budget, within bounds.
StrengthPlan ScalePlanToBudget(StrengthPlan plan, int64_t budget);

// One scored root move of the last complete iteration.
struct StrengthCandidate {
    Move line[STRENGTH_LINE_MOVES];  // zero-terminated, the move first
    int32_t score;
    int32_t depth;
};

// The candidates of the last complete iteration, the best first; the main
// search thread's alone, emptied by ResetStrengthCandidates.
extern StrengthCandidate StrengthCandidates[MAX_STRENGTH_CANDIDATES];
extern int32_t StrengthCandidateCount;
void ResetStrengthCandidates();
// Keeps the iteration just completed: the best line (BestMove, BestScore,
// BestLine) and the further lines MultiPV found among the lines asked.
void KeepStrengthCandidates(int lines);

// The index of the candidate to play among count, scores[0] being the best:
// the highest pushed score plus a random term from the decision's generator.
int PickStrengthCandidate(const int32_t *scores, int count, const StrengthPlan &plan);

// A limited decision that is done early waits, polling the caller as a search
// would, until this share of its budget has passed or the caller stops it.
void PaceLimitedDecision();
