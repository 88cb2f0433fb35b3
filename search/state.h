// The floor of the search: the sizes and small records every search file
// shares, and the search's mutable state, defined together in search/state.cpp.
// Shared by every search thread: what the caller asked for, the clock, the
// stop flag and the node counts the helpers publish. Each thread's own
// (thread_local, so the one-thread search runs exactly as a single-threaded
// program would): its node count, its result so far, its root line and queue,
// and the memories its move ordering keeps between nodes. The program's main
// thread is the decision's main search thread; its own copies of the history,
// LastLine and LastLineGameKey carry over from one decision to the next.
// (The transposition tables, shared and sized once at start-up, are in search/trans.h.)
#pragma once

#include <atomic>
#include <cstdint>

#include "board/position.h"
#include "search/search.h"

// Sizes of the search's tables.
constexpr int ROOT_LINE_MOVES = 100;
constexpr int LINE_BLOCK_MOVES = 100;  // a queued line holds at most 99 moves and its 0
// Root improvements of one iteration: at most one per root move in each of the
// iteration's two root searches, so this never runs out in a legal position.
constexpr int LINE_BLOCK_POOL = 512;
constexpr int KILLER_SLOTS = 100;
constexpr int LINE_TREE_NODES = 10000;
constexpr int LAST_LINE_MOVES = 500;

// A queued copy of a root line; the queue is first in, first out.
struct LineBlock {
    Move moves[LINE_BLOCK_MOVES];
    LineBlock *next;
};

// One move of a remembered line; siblings are the alternatives at the same node,
// the most recently confirmed first.
struct LineNode {
    Move move;
    LineNode *next;
    LineNode *child;
};

// A fixed pool per thread (LineTree): its size is known, so it is never
// allocated and can never be missing.
struct LineTreeRecord {
    LineNode nodes[LINE_TREE_NODES];
    int32_t count;
    LineNode *rootChild;
};

// Shared by every thread of a decision; the main thread writes them before the
// helpers start, except where noted.
extern SearchInput DecisionInput;      // copied at the start of every decision
extern int64_t ClockStart;             // centiseconds at the start (main thread only after that)
extern std::atomic<int32_t> StopFlag;  // 1 once every thread must unwind
extern int32_t SearchThreads;          // threads of the decision under way
// The caller's last word on the main thread: the search is held (pondering,
// analysis); and whether it was stopped while held, never released to decide a
// move in the game (a ponder miss).
extern int32_t CallerHolds;
extern int32_t StoppedWhileHeld;
// A helper's published node count, on a cache line of its own: helpers publish
// often, and a line shared with another thread's count or with StopFlag would
// be pulled from core to core at every publication.
struct alignas(64) PublishedNodes {
    std::atomic<uint64_t> nodes;
};
extern PublishedNodes HelperNodes[MAX_SEARCH_THREADS];  // nodes each helper has published

// Which thread this is: 0 for the main search thread, 1.. for the helpers.
extern constinit thread_local int32_t SearchThreadIndex;

// Clock and node count of this thread.
extern constinit thread_local int64_t ClockNow;        // the latest clock reading
extern constinit thread_local uint64_t NodeCount;      // nodes this thread visited in this decision
extern constinit thread_local uint64_t NextClockTest;  // NodeCount at which CheckTime next reads the clock

// This thread's result so far.
extern constinit thread_local Move BestMove;      // best root move found; 0 before the first root improvement
extern constinit thread_local int32_t BestScore;  // its score, from the root side's point of view
extern constinit thread_local int32_t BestDepth;  // the iteration depth that found it
// The main thread's alone: the line of BestMove, zero-terminated, and whether
// its score is exact or a lower bound (ReportBound).
extern constinit thread_local Move BestLine[ROOT_LINE_MOVES];
extern constinit thread_local int32_t BestBound;

// The root and the iteration.
extern constinit thread_local int32_t RootSide;        // side to move when the decision began
extern constinit thread_local int32_t IterationDepth;  // depth of the iteration under way
extern constinit thread_local int32_t CompletedDepth;  // the deepest one finished unstopped; 0: none yet
extern constinit thread_local int32_t SelDepth;        // the deepest ply this iteration has reached
// The root move being searched and its place in this root search's order, from 1.
extern constinit thread_local Move CurrentRootMove;
extern constinit thread_local int32_t CurrentRootMoveNumber;
extern constinit thread_local int32_t
    QueensOnBoard;  // both sides had a queen at the root: null moves allowed
extern constinit thread_local Move RootLine[ROOT_LINE_MOVES];            // principal line of the root search
extern constinit thread_local LineBlock *LineQueueHead;                  // root lines waiting for the tree
extern constinit thread_local LineBlock *LineQueueTail;                  // the newest queued root line
extern constinit thread_local LineBlock LineBlockPool[LINE_BLOCK_POOL];  // blocks for queued lines
extern constinit thread_local int32_t LineBlocksUsed;                    // blocks handed out this iteration

// The root moves: those the caller allows (none listed: all; shared, written
// before the helpers start), and for MultiPV the line the main thread's root
// search is looking for (0: the best; always 0 in a helper, which starts every
// decision with 0 and never searches a further line) with the moves of the
// better lines, which it skips.
extern Move RootAllowed[MAX_ROOT_MOVES];
extern int32_t RootAllowedCount;
extern constinit thread_local int32_t PvIndex;
extern constinit thread_local Move LineSkips[MAX_MULTI_PV];
extern constinit thread_local int32_t LineSkipCount;
// The further lines of the iteration under way, by PvIndex: kept by the root
// search, reported by the decision in order of score once all are searched.
struct FurtherLineRecord {
    Move moves[ROOT_LINE_MOVES];  // zero-terminated; moves[0] is 0 before the line has a score
    int32_t score;
    int32_t depth;
    int32_t bound;     // ReportBound
    int32_t selDepth;  // SelDepth when the line was found
};
// The main thread's alone: a helper never writes it (RecordBestLine).
extern FurtherLineRecord FurtherLines[MAX_MULTI_PV];

// Where the search is in the tree.
extern constinit thread_local int32_t NullMoveActive;  // inside the subtree of a null move
extern constinit thread_local int32_t ReducedSearch;   // inside a reduced null-window search of a late move

// Move-ordering memory.
extern constinit thread_local Move Killer[KILLER_SLOTS];      // per ply: the last quiet move that cut off
extern constinit thread_local Move LineKiller[KILLER_SLOTS];  // per ply: the last cut-off move of a line
// Side to move, then the piece and to-square of the move before: the quiet
// reply that last cut off after it.
extern constinit thread_local Move CounterMove[2][8][64];
// Side to move, piece (promoted piece), to-square; aged between decisions.
extern constinit thread_local int32_t HistoryTable[2][8][64];
extern constinit thread_local LineTreeRecord
    LineTree;  // remembered lines: the root shuffle and earlier lines

// Kept by the main thread from one decision to the next.
extern constinit thread_local Move LastLine[LAST_LINE_MOVES];  // the game and the last principal line
extern constinit thread_local uint64_t LastLineGameKey;        // start key of the game LastLine belongs to

// Nodes of every thread of the decision: this thread's own count and what the
// helpers have published (at most a clock interval behind each).
uint64_t TotalNodes();

// search/decision.cpp: a fresh decision on the main thread: the caller's
// input, the generator's seed, the clock, the counters, the evaluation tables,
// cleared transposition tables, killers, root line and line queue, and no
// result yet. The decision and the tests call it.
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
