// Definitions of the search's mutable state.

#include "search/state.h"

#include "eval/eval.h"
#include "search/settings.h"

// The state before any decision has copied the caller's input: one thread, no report or control,
// START_BUDGET and LAST_ITERATION as budget and last iteration, every other field 0.
SearchInput DecisionInput = {
    .budget = START_BUDGET,
    .useBook = 0,
    .playStyle = UNKNOWN_PLAY_STYLE,
    .fixedSeed = 0,
    .seed = 0,
    .lastIteration = LAST_ITERATION,
    .report = nullptr,
    .control = nullptr,
    .nodeLimit = 0,
    .threads = 1,
    .deferLearning = 0,
    .multiPv = 0,
    .searchMoves = nullptr,
    .searchMoveCount = 0,
    .strengthElo = 0,
    .paceLimited = 0,
    .pastMate = 0,
    .spendWholeBudget = 0,
    .classicSearch = 0,
    .budgetCeiling = 0,
};
SearchSettings Techniques = DEFAULT_SEARCH;
int64_t ClockStart = 0;
// Read at every node of every thread: kept off the lines the main thread writes.
alignas(64) std::atomic<int32_t> StopFlag{0};
// Aligned as well, so the variables defined after StopFlag start on a fresh line and StopFlag
// keeps its line to itself.
alignas(64) int32_t SearchThreads = 1;
int32_t CallerHolds = 0;
int32_t StoppedWhileHeld = 0;
// Slot 0 is never read by TotalNodes: the main thread's count is its own NodeCount.
PublishedNodes HelperNodes[MAX_SEARCH_THREADS];

// With constinit, each thread's copy starts from a constant, so access needs no per-thread
// lazy-initialization check.
constinit thread_local int32_t SearchThreadIndex = 0;

constinit thread_local int64_t ClockNow = 0;
constinit thread_local uint64_t NodeCount = 0;
constinit thread_local uint64_t NextClockTest = 0;

constinit thread_local Move BestMove = 0;
constinit thread_local int32_t BestScore = 0;
constinit thread_local int32_t BestDepth = 0;
constinit thread_local Move BestLine[ROOT_LINE_MOVES] = {};
// A result starts as exact; only a score found as a lower bound changes it.
constinit thread_local int32_t BestBound = ExactScore;

// Written by the main thread before the helpers start; read by every thread.
Move RootAllowed[MAX_ROOT_MOVES];
int32_t RootAllowedCount = 0;
// The main thread's alone: a helper's PvIndex stays 0.
constinit thread_local int32_t PvIndex = 0;
constinit thread_local Move LineSkips[MAX_MULTI_PV] = {};
constinit thread_local int32_t LineSkipCount = 0;
FurtherLineRecord FurtherLines[MAX_MULTI_PV];

constinit thread_local int32_t RootSide = White;
constinit thread_local int32_t IterationDepth = 0;
constinit thread_local int32_t CompletedDepth = 0;
constinit thread_local int32_t SelDepth = 0;
constinit thread_local Move CurrentRootMove = 0;
constinit thread_local int32_t CurrentRootMoveNumber = 0;
constinit thread_local int32_t QueensOnBoard = 0;
constinit thread_local Move RootLine[ROOT_LINE_MOVES] = {};
constinit thread_local LineBlock *LineQueueHead = nullptr;
constinit thread_local LineBlock *LineQueueTail = nullptr;
constinit thread_local LineBlock LineBlockPool[LINE_BLOCK_POOL] = {};
constinit thread_local int32_t LineBlocksUsed = 0;

constinit thread_local int32_t NullMoveActive = 0;
constinit thread_local int32_t ReducedSearch = 0;

constinit thread_local Move Killer[KILLER_SLOTS] = {};
constinit thread_local Move LineKiller[KILLER_SLOTS] = {};
constinit thread_local Move CounterMove[2][8][64] = {};
constinit thread_local int32_t HistoryTable[2][8][64] = {};
constinit thread_local LineTreeRecord LineTree = {};

constinit thread_local Move LastLine[LAST_LINE_MOVES] = {};
constinit thread_local uint64_t LastLineGameKey = 0;

// The calling thread's NodeCount stands for slot 0, then slots 1 to SearchThreads-1 are added:
// with SearchThreads 4, HelperNodes[1], [2] and [3]. With SearchThreads 1 the loop adds nothing.
// Relaxed loads are enough for a count that orders no other memory, so a helper's figure may lag
// its true count.
uint64_t TotalNodes() {
    uint64_t total = NodeCount;
    for (int i = 1; i < SearchThreads; ++i) total += HelperNodes[i].nodes.load(std::memory_order_relaxed);
    return total;
}
