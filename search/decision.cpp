// The move decision: fresh tables, the root shuffle, the book choice, the play
// style, the expected line, the helper threads and iterative deepening; the
// main thread's result is learnt and handed back.

#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

#include "board/board.h"
#include "book/book.h"
#include "eval/eval.h"
#include "search/clock.h"
#include "search/ordering.h"
#include "search/report.h"
#include "search/root.h"
#include "search/search.h"
#include "search/settings.h"
#include "search/state.h"
#include "search/strength.h"
#include "search/trans.h"

constexpr int ROOT_SHUFFLE_KEYS = 20;
constexpr int BOOK_CHANCE = 6;  // the book is consulted unless a draw mod 6 is 0
constexpr int BOOK_NOISE_RANGE = 32;
constexpr int BOOK_NOISE_TOP = 16;   // noise runs from -15 to 16
constexpr int BOOK_THRESHOLD = -33;  // a candidate must score strictly above this
constexpr int STOP_TEST_DEPTH = 5;   // deeper iterations may stop early
constexpr int LOSING_MATE_DEPTH = 6;
constexpr double TIME_FACTOR = 1.2;  // the next iteration takes longer than all before it

namespace {

// What every search thread starts a decision with, once its position is the
// root: no nodes, killers, root line or queued lines yet, no result, and the
// evaluation's tables built for this root.
void ResetThreadState() {
    NodeCount = 0;
    BuildEvalTables();
    ClearKillers();
    std::memset(RootLine, 0, sizeof RootLine);
    ClearLineQueue();
    NullMoveActive = 0;
    ReducedSearch = 0;
    PvIndex = 0;
    LineSkipCount = 0;
    RootSide = Pos.side;
    QueensOnBoard = Pos.pieceCount[White][Queen] != 0 && Pos.pieceCount[Black][Queen] != 0;
    BestMove = 0;
    BestScore = 0;
    BestDepth = 0;
    BestLine[0] = 0;
    BestBound = ExactScore;
    CompletedDepth = 0;
    SelDepth = 0;
    CurrentRootMove = 0;
    CurrentRootMoveNumber = 0;
    ScheduleClockTest();
}

}  // namespace

void ResetSearchState(const SearchInput &input) {
    DecisionInput = input;
    Techniques = input.classicSearch ? CLASSIC_SEARCH : DEFAULT_SEARCH;
    RandomSeed(input.fixedSeed ? input.seed : uint32_t(std::time(nullptr)));
    ClockStart = ClockNow = ReadClock();
    StopFlag = 0;
    CallerHolds = 0;
    StoppedWhileHeld = 0;
    SearchThreads = input.threads < 1                    ? 1
                    : input.threads > MAX_SEARCH_THREADS ? MAX_SEARCH_THREADS
                                                         : input.threads;
    // A limited level is a number of nodes: helpers would only reach the same
    // depth sooner, and their share of the count would make it vary.
    if (StrengthIsLimited(input.strengthElo)) SearchThreads = 1;
    ResetStrengthCandidates();
    for (auto &helper : HelperNodes) helper.nodes.store(0, std::memory_order_relaxed);
    ClearTrans();
    RootAllowedCount = 0;
    ResetThreadState();
}

void ClearSearchMemory() {
    ClearTrans();
    std::memset(HistoryTable, 0, sizeof HistoryTable);
    LastLine[0] = 0;
    LastLineGameKey = 0;
}

namespace {

// Random keys give the root moves a fresh order at every decision, so
// the engine does not always play the same move among equals. The tree's root
// list ends up in the reverse of the sorted order.
void ShuffleRootMoves(int first, int end) {
    for (int i = first; i < end; ++i) MoveStack.sortKey[i] = RandomDraw() % ROOT_SHUFFLE_KEYS;
    ClearLineTree();
    for (int i = first; i < end; ++i) {
        int best = i;
        for (int j = i + 1; j < end; ++j)
            if (MoveStack.sortKey[j] > MoveStack.sortKey[best]) best = j;
        SwapMoveEntries(best, i);
        const Move line[2] = {MoveStack.moves[i], 0};
        InsertLine(line);
    }
}

// A book move weighted by what was learnt about the position it leads
// to; 0 when no candidate passes the threshold.
Move ChooseBookMove(int rootMoves) {
    static BookEntry *entries[MAX_ROOT_MOVES];
    static Move moves[MAX_ROOT_MOVES];
    int count = 0;
    int last = (rootMoves < MAX_ROOT_MOVES ? rootMoves : MAX_ROOT_MOVES) - 1;
    if (!BookProbe(0, last, entries, moves, &count)) return 0;
    int64_t best = BOOK_THRESHOLD;
    Move chosen = 0;
    for (int i = 0; i < count && i < MAX_ROOT_MOVES; ++i) {
        // The stored score is the opponent's view of the position after the move;
        // 64-bit arithmetic because the score comes from the learn file.
        int64_t v = BOOK_NOISE_TOP - RandomDraw() % BOOK_NOISE_RANGE - int64_t(entries[i]->score);
        if (v > best) {
            best = v;
            chosen = moves[i];
        }
    }
    return chosen;
}

// The play style the input gives; one that names none leaves the style in
// force (the front end has told the user so).
void SetPlayStyle(int style) {
    if (style >= 0 && style < PLAY_STYLES) PlayStyle = style;
}

// The line the previous search expected goes first into the tree when
// the game has followed it; the history is aged, or cleared for another game.
void SeedExpectedLine() {
    Pos.moveHistory[Pos.gamePly] = 0;
    if (LastLineGameKey != Pos.startKey) {
        AgeHistory(1);
        return;
    }
    AgeHistory(0);
    int n = 0;
    while (n < LAST_LINE_MOVES && LastLine[n] != 0 && LastLine[n] == Pos.moveHistory[n]) ++n;
    if (n == Pos.gamePly && n < LAST_LINE_MOVES) InsertLine(&LastLine[n]);
}

// What the main thread hands its helpers: the root as it stands after the
// shuffle and the expected line. Written before the helpers start and only read
// while they run.
struct HelperSeed {
    Position position;
    Move rootMoves[MAX_ROOT_MOVES];
    int32_t rootCount;
    int32_t history[2][8][64];
    LineTreeRecord tree;
};
HelperSeed Seed;

// One root search of an iteration (the best line, or a further line of
// MultiPV), in a window that ends at the mate bounds and is widened only when
// the score passes one. A move that fails high at the mate bound is searched
// again in a window that only a mate can enter, so that no line of a worse move
// is reported after it; only when that finds no mate after all is the whole
// window searched. *bound says whether the line's score is a lower bound: a
// fail-high whose re-search was stopped before it confirmed a mate.
int SearchRoot(int depth, NodeFlags root, Move *line, int *bound) {
    *bound = ExactScore;
    int s = PvSearch(-MATE_BOUND, MATE_BOUND, depth, root, line, 0);
    if (s >= MATE_BOUND) *bound = LowerBoundScore;
    if (CheckTime() || (s > -MATE_BOUND && s < MATE_BOUND)) return s;
    if (s <= -MATE_BOUND) return PvSearch(-KING_CAPTURE_SCORE, MATE_BOUND, depth, root, line, 0);
    s = PvSearch(MATE_BOUND - 1, KING_CAPTURE_SCORE, depth, root, line, 0);
    if (StopFlag) {
        *bound = PvIndex == 0 ? BestBound : FurtherLines[PvIndex].bound;
        return s;
    }
    *bound = ExactScore;
    if (s >= MATE_BOUND) return s;
    return PvSearch(-KING_CAPTURE_SCORE, KING_CAPTURE_SCORE, depth, root, line, 0);
}

// One iteration's search of the best line.
int SearchIteration(int depth, NodeFlags root, int *bound) {
    SelDepth = 0;
    return SearchRoot(depth, root, RootLine, bound);
}

// A helper thread: the main thread's root in its own position and tables, then
// deepening until the main thread stops it or the last iteration is done.
// Odd helpers start one ply deeper, so that the threads do not all search the
// same iteration at the same time. Its results only reach the others through
// the shared transposition tables.
void RunHelper(int index, int lastIteration) {
    SearchThreadIndex = index;
    Pos = Seed.position;
    searchPly = 0;
    MoveStack.first[0] = 0;
    for (int i = 0; i < Seed.rootCount; ++i) MoveStack.moves[i] = Seed.rootMoves[i];
    MoveStack.first[1] = Seed.rootCount;
    std::memcpy(HistoryTable, Seed.history, sizeof HistoryTable);
    CopyLineTree(LineTree, Seed.tree);
    ResetThreadState();
    const NodeFlags root = {.inCheck = InCheck(), .onLine = 1};
    for (int d = FIRST_ITERATION + (index & 1); d <= lastIteration && !StopFlag; ++d) {
        IterationDepth = d;
        int bound;
        SearchIteration(d, root, &bound);
        DrainLineQueue();
    }
    HelperNodes[index].nodes.store(NodeCount, std::memory_order_relaxed);
}

// The helpers of a decision, started after the main thread's set-up and
// joined before its result is read.
struct HelperThreads {
    std::thread threads[MAX_SEARCH_THREADS];
    int count = 0;
    void Start(int lastIteration) {
        Seed.position = Pos;
        Seed.rootCount = 0;
        for (int i = MoveStack.first[0]; i < MoveStack.first[1] && Seed.rootCount < MAX_ROOT_MOVES; ++i)
            Seed.rootMoves[Seed.rootCount++] = MoveStack.moves[i];
        std::memcpy(Seed.history, HistoryTable, sizeof Seed.history);
        CopyLineTree(Seed.tree, LineTree);
        for (int index = 1; index < SearchThreads; ++index) {
            try {
                threads[count] = std::thread(RunHelper, index, lastIteration);
            } catch (...) {
                break;  // the system gives no more threads: search with those there are
            }
            ++count;
        }
        SearchThreads = count + 1;
    }
    // Every helper unwinds at its next node once the flag is up.
    void StopAndJoin() {
        if (count == 0) return;
        StopFlag = 1;
        for (int i = 0; i < count; ++i) threads[i].join();
        count = 0;
    }
};
HelperThreads Helpers;

int RootMoveAllowedAlready(Move m) {
    for (int i = 0; i < RootAllowedCount; ++i)
        if (RootAllowed[i] == m) return 1;
    return 0;
}

// The root moves the caller allows (go searchmoves), when it names any legal
// one; each once, so that their count says whether every legal move is allowed.
void RestrictRootMoves(const SearchInput &input) {
    RootAllowedCount = 0;
    for (int i = 0; i < input.searchMoveCount && input.searchMoves && RootAllowedCount < MAX_ROOT_MOVES; ++i)
        for (int j = MoveStack.first[0]; j < MoveStack.first[1]; ++j)
            if (MoveStack.moves[j] == input.searchMoves[i] && !RootMoveAllowedAlready(input.searchMoves[i]))
                RootAllowed[RootAllowedCount++] = input.searchMoves[i];
}

// The reply the best line expects, when it is legal after the move; else 0.
// The move is made as a search ply, as the search made it, so the game record
// (which may be full and would let its oldest ply go) stays as it is.
Move ExpectedReply(Move move, Move reply) {
    if (move == 0 || reply == 0) return 0;
    MakeMove(move);
    int legal = 0;
    if (GenerateLegalMoves())
        for (int i = MoveStack.first[1]; i < MoveStack.first[2] && !legal; ++i)
            legal = MoveStack.moves[i] == reply;
    UnmakeMove(move);
    return legal ? reply : 0;
}

// The first root move the caller allows: played when the clock stops the
// search before any root move is scored.
Move FirstAllowedMove() {
    for (int j = MoveStack.first[0]; j < MoveStack.first[1]; ++j)
        if (!RootMoveSkipped(MoveStack.moves[j])) return MoveStack.moves[j];
    return MoveStack.moves[MoveStack.first[0]];
}

// MultiPV: after the best line of an iteration, each further line is the best
// line among the root moves the better lines did not take. The root search
// keeps it as line PvIndex and leaves the decision's best move alone; the
// first shown lines are reported (a limited level searches more than it shows).
void SearchFurtherLines(int depth, NodeFlags root, int lines, int shown) {
    static Move line[ROOT_LINE_MOVES];
    LineSkipCount = 0;
    LineSkips[LineSkipCount++] = BestMove;
    int found = 1;
    for (PvIndex = 1; PvIndex < lines && !StopFlag; ++PvIndex) {
        FurtherLines[PvIndex].moves[0] = 0;
        std::memset(line, 0, sizeof line);
        int bound;
        SearchRoot(depth, root, line, &bound);
        // No root move left, or stopped before one had a score.
        if (FurtherLines[PvIndex].moves[0] == 0) break;
        LineSkips[LineSkipCount++] = FurtherLines[PvIndex].moves[0];
        found++;
    }
    PvIndex = 0;
    if (shown > 1) ReportAllLines(found < shown ? found : shown);
}

// A limited level plays one of the candidates of its last complete iteration,
// reported as the decision's line (an exact score: complete iterations only)
// unless the caller abandoned the search while it held it (a ponder miss): that
// line belongs to a position the game never reached. 0 without a candidate
// (the clock stopped the first iteration): the best move so far stays.
int ChooseLimitedMove(const StrengthPlan &plan) {
    if (StrengthCandidateCount == 0) return 0;
    int32_t scores[MAX_STRENGTH_CANDIDATES];
    for (int i = 0; i < StrengthCandidateCount; ++i) scores[i] = StrengthCandidates[i].score;
    const StrengthCandidate &chosen =
        StrengthCandidates[PickStrengthCandidate(scores, StrengthCandidateCount, plan)];
    PvIndex = 0;
    if (StoppedWhileHeld) DecisionInput.report = nullptr;
    RecordBestLine(chosen.score, chosen.line[0], chosen.depth, chosen.line, ExactScore);
    return 1;
}

// The root's legal moves, those the caller allows, and the move played if the
// search is stopped before any root move has a score; the number of legal moves.
int PrepareRoot(const SearchInput &input, SearchResult *result) {
    searchPly = 0;
    GenerateLegalMoves();
    const int rootMoves = MoveStack.first[1] - MoveStack.first[0];
    if (rootMoves <= 0) return 0;
    RestrictRootMoves(input);
    result->move = FirstAllowedMove();
    result->source = BeforeAnyScore;
    return rootMoves;
}

// Perhaps a book move, which ends the decision before any search. The book
// holds standard games: a Chess960 game never asks it.
int TakeBookMove(const SearchInput &input, int rootMoves, SearchResult *result) {
    if (!input.useBook || IsChess960() || RootAllowedCount != 0 || RandomDraw() % BOOK_CHANCE == 0) return 0;
    const Move chosen = ChooseBookMove(rootMoves);
    if (chosen == 0) return 0;
    result->move = chosen;
    result->source = FromBook;
    return 1;
}

// The best line of the last iteration that was not stopped (the main thread's).
Move CompletedLine[ROOT_LINE_MOVES];

// 1 when the iteration just completed ends the deepening: the time rule says
// no further iteration is worth its cost, or (in play) a mate is proven.
// changeWeight counts the recent changes of the best move (100 for one in
// this iteration, half of that for the one before, and so on).
int DeepeningEnds(int depth, int score, int changeWeight) {
    if (depth <= STOP_TEST_DEPTH) return 0;
    if (!DecisionInput.pastMate) {
        if (score > MATE_BOUND) return 1;
        if (score < -MATE_BOUND && depth > LOSING_MATE_DEPTH) return 1;
    }
    // The budget as it stands now: a caller may set it while it holds the search.
    if (DecisionInput.spendWholeBudget) return 0;
    const double elapsed = double(ClockNow - ClockStart), budget = double(DecisionInput.budget);
    // The default rule: a share of the budget, more while the best move is unsettled.
    if (StretchesBudget()) {
        const double share = Techniques.timeTargetPercent / 100.0 *
                             (1.0 + Techniques.timeChangePercent / 100.0 * changeWeight / 100.0);
        return elapsed > budget * share;
    }
    // The classic rule: the next iteration would not end within the budget.
    return elapsed * TIME_FACTOR > budget;
}

// Iterative deepening from the first iteration to last, each with its root
// search (the root lies on every remembered line: the tree's root list is its
// move list) and the further lines of MultiPV or of a limited level, which
// stops once its nodes are spent. Returns the bound of the best line's score.
int Deepen(int last, const StrengthPlan &plan, int lines, int shown) {
    const NodeFlags root = {.inCheck = InCheck(), .onLine = 1};
    CompletedLine[0] = 0;
    const int limited = plan.candidates > 0;
    int bound = ExactScore;
    Move previousBest = 0;
    int changeWeight = 0;
    for (int d = FIRST_ITERATION; d <= last; ++d) {
        if (CheckTime()) break;
        IterationDepth = d;
        const int s = SearchIteration(d, root, &bound);
        DrainLineQueue();
        if (!StopFlag) {
            CompletedDepth = d;
            std::memcpy(CompletedLine, BestLine, sizeof CompletedLine);
            changeWeight = changeWeight / 2 + (previousBest != 0 && BestMove != previousBest ? 100 : 0);
            previousBest = BestMove;
        }
        if (lines > 1 && BestMove != 0 && !StopFlag) SearchFurtherLines(d, root, lines, shown);
        if (limited && !StopFlag) {
            KeepStrengthCandidates(lines);
            if (TotalNodes() >= plan.nodes) break;
        }
        if (DeepeningEnds(d, s, changeWeight)) break;
    }
    return bound;
}

// The decision's result from the search: the move, its score and line, and
// whether the score may be learnt. When the clock stopped the search before
// any root move had a score, the first legal move stands: under a GUI no move
// at all would lose the game, and nothing was searched to the end.
void FillResult(int bound, int rootMoves, SearchResult *result) {
    if (BestMove == 0) return;
    result->move = BestMove;
    result->score = BestScore;
    result->depth = BestDepth;
    result->bound = bound;
    result->source = FromSearch;
    // A fail-high's line ends at its move; stopped before the re-search, the
    // same move's line of the last complete iteration still expects a reply.
    Move reply = BestLine[0] == BestMove ? BestLine[1] : 0;
    if (reply == 0 && CompletedLine[0] == BestMove) reply = CompletedLine[1];
    result->ponder = ExpectedReply(BestMove, reply);
    // A search stopped inside its first iteration scored some root moves, not
    // the position: its score would teach the learn file something false.
    result->learnable =
        !result->weakened && CompletedDepth != 0 && (RootAllowedCount == 0 || RootAllowedCount == rootMoves);
}

}  // namespace

int ChooseMove(const SearchInput &input, SearchResult *result) {
    *result = {};
    // 1. A fresh decision: the caller's input, the seed, the clock and cleared tables.
    ResetSearchState(input);

    // 2. The root's legal moves; without one there is nothing to decide.
    const int rootMoves = PrepareRoot(input, result);
    if (rootMoves <= 0) return 0;

    // 3. A fresh root order, then perhaps a book move.
    ShuffleRootMoves(MoveStack.first[0], MoveStack.first[1]);
    if (TakeBookMove(input, rootMoves, result)) return 1;

    // 4. The search's set-up: null moves only with both queens on, the play
    //    style, and the line the previous search expected.
    QueensOnBoard = Pos.pieceCount[White][Queen] != 0 && Pos.pieceCount[Black][Queen] != 0;
    SetPlayStyle(input.playStyle);
    SeedExpectedLine();

    // 5. The helper threads, each on its own copy of this root.
    const int last = input.lastIteration < LAST_ITERATION ? input.lastIteration : LAST_ITERATION;
    if (SearchThreads > 1) Helpers.Start(last);

    // 6. Iterative deepening. A limited level scores its candidates as further
    //    lines; under a clock its nodes follow the move's budget (a depth, node
    //    or mate search has no budget to follow).
    const int limited = StrengthIsLimited(input.strengthElo);
    StrengthPlan plan = limited ? PlanForElo(input.strengthElo) : StrengthPlan{};
    if (limited && input.paceLimited) plan = ScalePlanToBudget(plan, input.budget);
    const int shown = input.multiPv < MAX_MULTI_PV ? input.multiPv : MAX_MULTI_PV;
    const int lines = plan.candidates > shown ? plan.candidates : shown;
    int bound = Deepen(last, plan, lines, shown);

    // Read before the helpers are stopped, which raises the flag for them.
    result->stopped = StopFlag != 0;
    Helpers.StopAndJoin();
    result->nodes = TotalNodes();

    // 7. A limited level: a person's share of the clock, then its choice.
    //    Nothing is learnt from it: its move's score is often not the
    //    position's best, and a shallow search would overwrite deeper
    //    knowledge of the position.
    if (limited) {
        if (input.paceLimited && !StopFlag && StrengthCandidateCount > 0) PaceLimitedDecision();
        if (ChooseLimitedMove(plan)) bound = ExactScore;
        result->weakened = 1;
        if (StopFlag) result->stopped = 1;  // the caller ended the wait
    }

    // 8. The move, and what was learnt about the position for the learn file.
    FillResult(bound, rootMoves, result);
    if (result->source == FromSearch && !input.deferLearning) LearnDecision(*result);
    return 1;
}

void LearnDecision(const SearchResult &result) {
    // A book move, a move before any score and a limited level's choice taught
    // nothing, and a search among some of the moves did not score the position.
    if (result.source == FromSearch && result.learnable) BookRecordResult(result.score, result.depth);
}
