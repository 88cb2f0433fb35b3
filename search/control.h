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
