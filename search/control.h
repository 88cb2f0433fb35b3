// The caller's say in a running decision, read together with the clock: a
// stop request, a node limit, and a hold that keeps the budget from running
// (pondering, analysis). Works on DecisionInput, the node counts, BestMove and
// ClockStart (search/state.h); TestClock asks it at every clock reading of the
// main search thread.
#pragma once

#include <cstdint>

// 1 when the caller wants the search to end now; while the caller holds the
// budget, moves ClockStart up to now so the budget counts from the release.
int CallerStopsSearch(int64_t now);

// The budget of the running decision and its ceiling (SearchInput), set by its
// caller while it holds the search (a ponder search whose predicted move
// came): from the next clock reading the search stops by them, counted from
// the end of the hold.
void SetDecisionBudget(int64_t budget, int64_t ceiling);
