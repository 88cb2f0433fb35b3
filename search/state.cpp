// Definitions of the search's mutable state and the reset that starts a decision.

#include "search/state.h"

#include <cstring>
#include <ctime>

#include "eval/eval.h"
#include "search/clock.h"
#include "search/trans.h"

SearchInput DecisionInput = {START_BUDGET, 0, "", 0, 0, LAST_ITERATION, nullptr, nullptr, 0, 0, 0,
                             nullptr,      0};

int64_t ClockStart = 0;
int64_t ClockNow = 0;
uint64_t NodeCount = 0;
int32_t StopFlag = 0;

Move BestMove = 0;
int32_t BestScore = 0;
int32_t BestDepth = 0;

int32_t RootSide = White;
int32_t IterationDepth = 0;
int32_t QueensOnBoard = 0;
Move RootLine[ROOT_LINE_MOVES];
LineBlock *LineQueueHead = nullptr;
LineBlock *LineQueueTail = nullptr;
LineBlock LineBlockPool[LINE_BLOCK_POOL];
int32_t LineBlocksUsed = 0;

Move RootAllowed[MAX_ROOT_MOVES];
int32_t RootAllowedCount = 0;
int32_t PvIndex = 0;
Move LineSkips[MAX_MULTI_PV];
int32_t LineSkipCount = 0;
FurtherLineRecord FurtherLines[MAX_MULTI_PV];

int32_t NullMoveActive = 0;
int32_t ReducedSearch = 0;

Move Killer[KILLER_SLOTS];
Move LineKiller[KILLER_SLOTS];
int32_t HistoryTable[2][8][64];
LineTreeRecord LineTree;

Move LastLine[LAST_LINE_MOVES];
uint64_t LastLineGameKey = 0;

void ResetSearchState(const SearchInput &input) {
    DecisionInput = input;
    RandomSeed(input.fixedSeed ? input.seed : uint32_t(std::time(nullptr)));
    ClockStart = ClockNow = ReadClock();
    NodeCount = 0;
    StopFlag = 0;
    BuildEvalTables();
    ClearTrans();
    ClearKillers();
    std::memset(RootLine, 0, sizeof RootLine);
    ClearLineQueue();
    NullMoveActive = 0;
    ReducedSearch = 0;
    RootAllowedCount = 0;
    PvIndex = 0;
    LineSkipCount = 0;
    RootSide = Pos.side;
    BestMove = 0;
    BestScore = 0;
    BestDepth = 0;
}
