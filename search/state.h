// The search's mutable state, defined together in search/state.cpp: what the
// caller asked for, the clock and node count, the result so far, the root line
// and its queue, and the memories the move ordering keeps between nodes.
// ResetSearchState starts a decision; the decision and the tests call it.
// (The transposition tables, sized once at start-up, are in search/trans.h.)
#pragma once

#include <cstdint>

#include "board/position.h"
#include "search/ordering.h"
#include "search/root.h"
#include "search/search.h"

// What the caller asked of the decision under way.
extern SearchInput DecisionInput;  // copied at the start of every decision

// Clock and node count.
extern int64_t ClockStart;  // centiseconds at the start of the decision
extern int64_t ClockNow;    // the latest clock reading
extern uint64_t NodeCount;  // nodes visited by this decision
extern int32_t StopFlag;    // 1 once the search must unwind

// The result so far.
extern Move BestMove;      // best root move found; 0 before the first root improvement
extern int32_t BestScore;  // its score, from the root side's point of view
extern int32_t BestDepth;  // the iteration depth that found it

// The root and the iteration.
extern int32_t RootSide;                          // side to move when the decision began
extern int32_t IterationDepth;                    // depth of the iteration under way
extern int32_t QueensOnBoard;                     // both sides had a queen at the root: null moves allowed
extern Move RootLine[ROOT_LINE_MOVES];            // principal line of the root search
extern LineBlock *LineQueueHead;                  // root lines waiting to enter the line tree, oldest first
extern LineBlock *LineQueueTail;                  // the newest queued root line
extern LineBlock LineBlockPool[LINE_BLOCK_POOL];  // blocks for queued lines, never allocated
extern int32_t LineBlocksUsed;                    // blocks of the pool handed out this iteration

// The root moves: those the caller allows (none listed: all), and for MultiPV
// the line the root search is looking for (0: the best) with the moves of the
// better lines, which it skips.
extern Move RootAllowed[MAX_ROOT_MOVES];
extern int32_t RootAllowedCount;
extern int32_t PvIndex;
extern Move LineSkips[MAX_MULTI_PV];
extern int32_t LineSkipCount;
// The further lines of the iteration under way, by PvIndex: kept by the root
// search, reported by the decision in order of score once all are searched.
struct FurtherLineRecord {
    Move moves[ROOT_LINE_MOVES];  // zero-terminated; moves[0] is 0 before the line has a score
    int32_t score;
    int32_t depth;
};
extern FurtherLineRecord FurtherLines[MAX_MULTI_PV];

// Where the search is in the tree.
extern int32_t NullMoveActive;  // inside the subtree of a null move
extern int32_t ReducedSearch;   // inside a reduced null-window search of a late move

// Move-ordering memory.
extern Move Killer[KILLER_SLOTS];      // per ply: the last quiet move that cut off
extern Move LineKiller[KILLER_SLOTS];  // per ply: the last cut-off move of a remembered line
extern int32_t HistoryTable[2][8]
                           [64];  // side to move, piece (promoted piece), to-square; aged between decisions
extern LineTreeRecord LineTree;   // remembered lines: the root shuffle and earlier principal lines

// Kept from one decision to the next.
extern Move LastLine[LAST_LINE_MOVES];  // the game and the last principal line, zero-terminated
extern uint64_t LastLineGameKey;        // start key of the game LastLine belongs to

// A fresh decision: the caller's input, the generator's seed, the clock, the
// counters, the evaluation tables, cleared transposition tables, killers,
// root line and line queue, and no result yet.
void ResetSearchState(const SearchInput &input);

// 1 when the root search passes over this root move.
inline int RootMoveSkipped(Move m) {
    if (RootAllowedCount > 0) {
        int allowed = 0;
        for (int i = 0; i < RootAllowedCount && !allowed; ++i) allowed = RootAllowed[i] == m;
        if (!allowed) return 1;
    }
    for (int i = 0; i < LineSkipCount && PvIndex > 0; ++i)
        if (LineSkips[i] == m) return 1;
    return 0;
}
