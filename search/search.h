// The move decision as its callers see it: what a caller hands it
// (SearchInput), what it hands back (SearchResult) and the report lines it
// sends while it thinks. ChooseMove is called by a front end (the command loop,
// the bench, the tests): the search reads no front-end state and prints nothing
// itself. HashInit sizes the transposition tables at start-up and when a front
// end resizes them.
// This header also holds the score scale that every search file reads.
// There is no search.cpp: ChooseMove is defined in search/decision.cpp and
// HashInit in search/trans.cpp.
#pragma once

#include <cstdint>
#include <cstdio>

#include "board/position.h"

constexpr int MATE_SCORE = 999999;
constexpr int MATE_BOUND = 999900;
constexpr int KING_CAPTURE_SCORE = 1000000;
constexpr int MAX_SEARCH_PLY = 96;  // nodes deeper than this are not expanded
constexpr int DRAW_CONTEMPT = 8;    // the engine scores its own draws slightly below zero

constexpr int FIRST_ITERATION = 2;
constexpr int LAST_ITERATION = 90;
constexpr int MAX_SEARCH_THREADS = 256;  // the Threads option's and the cores command's ceiling

constexpr int MAX_MULTI_PV = 64;     // lines a decision can report at once
constexpr int MAX_ROOT_MOVES = 256;  // more legal moves than any position has

// Limited strength (UCI_Elo): the levels, on the scale of Stockfish's UCI_Elo
// as measured in fast games; the top is the engine at full strength.
constexpr int STRENGTH_MIN_ELO = 1000;
constexpr int STRENGTH_FULL_ELO = 1900;

constexpr int64_t START_BUDGET = 750;  // centiseconds: the budget before any clock command

// Moves to mate of a score beyond the mate bound, negative when the root side
// is mated; 0 for any other score. A mate score is MATE_SCORE less the plies
// from the root to the mate.
constexpr int MateMoves(int score) {
    if (score <= MATE_BOUND && score >= -MATE_BOUND) return 0;
    int plies = MATE_SCORE - (score > 0 ? score : -score);
    int moves = plies > 1 ? (plies + 1) / 2 : 1;
    return score > 0 ? moves : -moves;
}
static_assert(MateMoves(MATE_SCORE - 1) == 1 && MateMoves(MATE_SCORE - 3) == 2 &&
              MateMoves(2 - MATE_SCORE) == -1);
static_assert(MateMoves(MATE_BOUND) == 0 && MateMoves(-MATE_BOUND) == 0);

// One report of the search: a new best root line. A root move that fails high
// is reported before its re-search as a lower bound of its score.
enum ReportBound : int32_t { ExactScore = 0, LowerBoundScore = 1 };
struct SearchLine {
    int32_t depth;
    int32_t score;       // from the root side's point of view
    int32_t bound;       // ReportBound
    int64_t elapsed;     // centiseconds since the budget started running
    uint64_t nodes;      // of every search thread
    const Move *moves;   // the line, zero-terminated
    int32_t lineNumber;  // 1: the best line; K: MultiPV's K-th best
    int32_t selDepth;    // the deepest ply the main search thread has reached in this iteration
};
using SearchReport = void (*)(const SearchLine &line);

// What a front end that reads its input while the search runs tells the search
// when the clock is read: go on, stop now, or hold (think on without a budget,
// as in pondering or analysis; the budget runs from the moment the hold ends).
enum SearchCommand { SearchGoOn = 0, SearchStopNow = 1, SearchHold = 2 };
using SearchControl = int (*)();

// Everything a move decision takes from its caller.
struct SearchInput {
    int64_t budget;  // centiseconds the decision may take
    int useBook;     // 1: a book move may answer before the search
    int playStyle;   // a PlayStyleCode; UNKNOWN_PLAY_STYLE: the style in force is kept
    int fixedSeed;   // 1: seed the generator with seed instead of the clock
    uint32_t seed;
    int lastIteration;        // deepen at most to this depth (LAST_ITERATION for play)
    SearchReport report;      // where report lines go; null: the console line
    SearchControl control;    // asked with every clock reading; null: the budget alone decides
    uint64_t nodeLimit;       // stop once about this many nodes are searched; 0: no limit
    int threads;              // search threads, 1 to MAX_SEARCH_THREADS; 0 reads as 1
    int deferLearning;        // 1: the result is learnt only when the caller calls LearnDecision
    int multiPv;              // lines to find and report, best first (MultiPV); 0 or 1: the best alone
    const Move *searchMoves;  // the root moves to choose from; null or none legal: every move
    int searchMoveCount;
    int strengthElo;  // play at about this level (STRENGTH_MIN_ELO up); 0 or STRENGTH_FULL_ELO: full strength
    int paceLimited;  // 1: the budget is a clock's: a limited decision searches in proportion to it and,
                      // done early, waits for a share of it, as a player would
    int pastMate;     // 1: a proven mate does not end the deepening (analysis, depth, node and mate
                      // searches); 0: a game move is decided once a mate is proven
    int spendWholeBudget;   // 1: a fixed time, spent to its end (the caller may stop the search sooner to
                            // the millisecond); 0: a clock's share, left early as the time
                            // rule says
    int classicSearch;      // 1: the classic alpha-beta search, without the default search's additions
    int64_t budgetCeiling;  // centiseconds a hard move may stretch to under a clock (MoveCeiling), read
                            // by the default search's time rule; not above budget: the budget is the limit
};

// Where the move of a decision came from.
enum ResultSource : int32_t {
    NoLegalMove = 0,     // the side to move has none
    FromBook = 1,        // the book answered before any search
    FromSearch = 2,      // the search scored it
    BeforeAnyScore = 3,  // stopped before any root move had a score: the first legal move
};

// What a decision hands back to its caller.
struct SearchResult {
    Move move;          // 0 only with NoLegalMove
    int32_t score;      // from the root side's point of view; 0 unless FromSearch
    int32_t depth;      // the iteration that scored the move; 0 unless FromSearch
    int32_t bound;      // ReportBound: LowerBoundScore when a fail-high's re-search was cut short
    int32_t source;     // ResultSource
    uint64_t nodes;     // visited by every search thread
    Move ponder;        // the reply the move's line expects, legal after the move; 0 when there is none
    int32_t stopped;    // 1: the caller, a limit or the clock ended the search; 0: it ended on its own
    int32_t learnable;  // 1: the score is the position's: every legal root move was searched
    int32_t weakened;   // 1: a limited level decided (not learnable: its score is not the position's)
};

// The figures of the search under way, or of the last one once it has ended.
struct SearchProgress {
    int64_t elapsed;         // centiseconds at the latest clock reading since the budget started running
    uint64_t nodes;          // of every search thread
    int32_t depth;           // the iteration under way
    int32_t selDepth;        // the deepest ply of that iteration so far
    Move rootMove;           // the root move being searched; 0 before the first
    int32_t rootMoveNumber;  // its place in the root search's order, from 1
};

// search/trans.cpp: makes the transposition tables for a "hash size" setting
// and maps every page of them before it returns, the work shared by up to
// threads threads; prints its progress lines on messages (its errors on
// standard error). 0, with the tables in force kept, when the setting is out
// of range or the machine cannot give the memory.
int HashInit(int hashSize, int threads, std::FILE *messages = stdout);
// The "hash size" setting's text as a number; 0 when it is no number in range,
// told as HashInit tells a refusal: its header line on messages, the error on
// standard error.
int ReadHashSize(const char *text, int *hashSize, std::FILE *messages = stdout);
// 1 when the machine can give tables of this "hash size" setting, counting the
// memory the tables in force would give back.
int HashSizeFits(int hashSize);
// search/decision.cpp: forgets what earlier decisions left behind (the tables'
// entries, the move-ordering history, the expected line), so that the next
// decision searches as in a freshly started engine: a new game that has
// nothing to do with the last.
void ClearSearchMemory();
// search/decision.cpp: 1 with a move, 0 when the side to move has none; the
// result record is filled either way.
int ChooseMove(const SearchInput &input, SearchResult *result);
// Records a decision's searched result in the learn table (the position must
// be its root again), for a decision that deferred it: a ponder search whose
// predicted move came.
void LearnDecision(const SearchResult &result);
// search/report.cpp: for a caller that shows how a search is going, from its
// control function or between searches (the main search thread's figures).
SearchProgress ReadSearchProgress();
