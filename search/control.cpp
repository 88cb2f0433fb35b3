// The caller's stop request, node limit and budget hold, seen by the search
// only where it already reads the clock.

#include "search/control.h"

#include "search/state.h"

int CallerStopsSearch(int64_t now) {
    // A node limit is the caller's exact measure of the search, kept even
    // before any root move has a score (the first legal move then answers).
    if (DecisionInput.nodeLimit != 0 && TotalNodes() >= DecisionInput.nodeLimit) return 1;
    // Until the first root move has a score there is nothing to answer with,
    // and the first iteration takes well under a millisecond: let it finish.
    if (BestMove == 0) return 0;
    if (DecisionInput.control == nullptr) return 0;
    int command = DecisionInput.control();
    if (command == SearchStopNow) {
        StoppedWhileHeld = CallerHolds;
        return 1;
    }
    // Held, no time is spent: the budget and the iteration's time test both
    // measure from ClockStart, so both start afresh once the hold ends.
    CallerHolds = command == SearchHold;
    if (CallerHolds) ClockStart = now;
    return 0;
}

void SetDecisionBudget(int64_t budget, int64_t ceiling) {
    DecisionInput.budget = budget;
    DecisionInput.budgetCeiling = ceiling;
}
