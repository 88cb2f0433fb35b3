// "go": the limits of one search, the search with its "info" lines, and the
// one "bestmove" every "go" gets. The budget from the GUI's clock comes from
// the same rule as the xboard "level" control, less the Move Overhead;
// "movetime" is a fixed budget; "depth", "nodes" and "mate" limit the search;
// "infinite" and "ponder" hold the budget until "stop" or "ponderhit".
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "app/startup.h"
#include "app/uci/uci.h"
#include "board/board.h"
#include "board/gamerecord.h"
#include "search/budget.h"
#include "search/search.h"
#include "search/trans.h"

namespace {

// A fixed time per move is the GUI's hard limit: the reply must be on its way
// before it. The search stops this share of it early (a twentieth), between
// MOVE_TIME_RESERVE_MIN_MS and MOVE_TIME_RESERVE_MS, for unwinding and sending
// the move, which takes well under a millisecond on an idle machine.
constexpr int64_t MOVE_TIME_RESERVE_MS = 30;
constexpr int64_t MOVE_TIME_RESERVE_MIN_MS = 2;
constexpr int64_t MOVE_TIME_RESERVE_DIVISOR = 20;
constexpr int PV_MOVES = 32;  // moves shown in one info line
// The root move being searched is shown from this long after "go" on, when the
// interface has had time to show the lines and a person may wonder what is going on.
constexpr int64_t CURRMOVE_AFTER_MS = 1000;

struct GoLimits {
    int64_t clock[2] = {-1, -1};  // milliseconds left per side; -1: not given
    int64_t increment[2] = {0, 0};
    int64_t movesToGo = 0;
    int64_t moveTime = -1;
    int64_t depth = -1;  // -1: not given
    int64_t nodes = -1;
    int64_t mate = -1;
    bool infinite = false;
    bool ponder = false;
    Move searchMoves[MAX_ROOT_MOVES];  // the root moves to choose from; none: all
    int searchMoveCount = 0;
};

constexpr int MAX_GO_WORDS = 64;  // far more than all fields; the rest of a longer line is ignored

void ReadLimits(char *rest, GoLimits *limits) {
    char *words[MAX_GO_WORDS];
    int count = 0;
    char *cursor = rest;
    for (char *word = NextWord(&cursor); word != nullptr && count < MAX_GO_WORDS; word = NextWord(&cursor))
        words[count++] = word;
    const struct {
        const char *name;
        int64_t *target;
    } fields[] = {
        {"wtime", &limits->clock[White]},
        {"btime", &limits->clock[Black]},
        {"winc", &limits->increment[White]},
        {"binc", &limits->increment[Black]},
        {"movestogo", &limits->movesToGo},
        {"movetime", &limits->moveTime},
        {"depth", &limits->depth},
        {"nodes", &limits->nodes},
        {"mate", &limits->mate},
    };
    for (int i = 0; i < count; i++) {
        const char *word = words[i];
        if (strcmp(word, "infinite") == 0) limits->infinite = true;
        if (strcmp(word, "ponder") == 0) limits->ponder = true;
        // The moves after "searchmoves", up to the first word that is no legal move.
        if (strcmp(word, "searchmoves") == 0) {
            Move m;
            while (i + 1 < count && limits->searchMoveCount < MAX_ROOT_MOVES &&
                   ReadUciMove(words[i + 1], &m)) {
                limits->searchMoves[limits->searchMoveCount++] = m;
                i++;
            }
            if (limits->searchMoveCount == 0)
                UciSend("info string go: searchmoves names no legal move; every move is searched");
            continue;
        }
        for (const auto &field : fields) {
            if (strcmp(word, field.name) != 0) continue;
            int64_t value = 0;
            // A word that is no number is left to be read as a field of its own.
            if (i + 1 >= count || !ReadNumber(words[i + 1], &value)) {
                UciSend("info string go: %s needs a number; ignored", word);
                break;
            }
            i++;
            bool isClock = field.target == &limits->clock[White] || field.target == &limits->clock[Black];
            // A limit of nothing still gets the smallest search that gives a move,
            // and says so; a clock below zero (the GUI's own lag) means no time left at all.
            bool isLimit = field.target == &limits->depth || field.target == &limits->nodes ||
                           field.target == &limits->mate || field.target == &limits->moveTime;
            int64_t least = field.target == &limits->moveTime ? 0 : 1;
            if (isLimit && value < least) {
                UciSend("info string go: %s %" PRId64 " is taken as %s %" PRId64, word, value, word, least);
                value = least;
            } else if (value < 0 && !isClock) {
                UciSend("info string go: %s %" PRId64 " refused", word, value);
                break;
            }
            *field.target = value < 0 ? 0 : value;
            break;
        }
    }
}

// Centiseconds from GUI milliseconds, rounded down: never more time than given.
int64_t Centiseconds(int64_t milliseconds) { return milliseconds / 10; }

// The Move Overhead in centiseconds, rounded up: never less kept back than asked.
int64_t OverheadCentiseconds() { return (Settings.moveOverheadMs + 9) / 10; }

// The moment after "go", in milliseconds, at which a "movetime" search stops.
int64_t MoveTimeDeadline(int64_t moveTime) {
    int64_t reserve = moveTime / MOVE_TIME_RESERVE_DIVISOR;
    reserve = reserve < MOVE_TIME_RESERVE_MIN_MS ? MOVE_TIME_RESERVE_MIN_MS
              : reserve > MOVE_TIME_RESERVE_MS   ? MOVE_TIME_RESERVE_MS
                                                 : reserve;
    return moveTime > reserve ? moveTime - reserve : 0;
}

// One of the clock's rules (MoveBudget or MoveCeiling) applied to the clock
// of the side to move, its increment and its moves to go.
using ClockRule = int64_t (*)(int64_t, int64_t, int, int, int64_t, int64_t);
int64_t UnderClock(const GoLimits &limits, ClockRule rule) {
    const int side = Pos.side;
    int64_t left = Centiseconds(limits.clock[side]), increment = Centiseconds(limits.increment[side]);
    if (limits.movesToGo > 0) {
        int movesToGo = limits.movesToGo < 1000 ? int(limits.movesToGo) : 1000;
        return rule(left, increment, movesToGo, 0, 0, OverheadCentiseconds());
    }
    // The moves this side has made since the game's start position.
    return rule(left, increment, 0, GamePlyCount() / 2, 0, OverheadCentiseconds());
}

// The budget of this search in centiseconds, held or not.
int64_t BudgetFor(const GoLimits &limits) {
    int side = Pos.side;
    if (limits.moveTime >= 0) {
        // The fixed time is spent whole (SpendsWholeBudget), and kept to the
        // millisecond by the search's control (MoveTimeDeadline). The search
        // reads its budget in whole centiseconds, which can run out up to one
        // early: the budget is a centisecond longer than the time, so that the
        // control's deadline always comes first. A clock sent with it that is
        // shorter bounds it as a clock does.
        int64_t fixed = Centiseconds(limits.moveTime) > 0 ? Centiseconds(limits.moveTime) : 1;
        if (limits.clock[side] < 0 || limits.clock[side] >= limits.moveTime) return fixed + 1;
        return MoveBudget(Centiseconds(limits.clock[side]), 0, 0, 0, fixed, OverheadCentiseconds());
    }
    if (limits.clock[side] >= 0) return UnderClock(limits, MoveBudget);
    if (limits.depth > 0 || limits.nodes > 0 || limits.mate > 0 || limits.infinite) return UNLIMITED_BUDGET;
    return START_BUDGET;  // a bare "go": the budget tarnvik has before any clock command
}

// How far a hard move may stretch its budget under the GUI's clock; a fixed
// time, a depth, node or mate search, or a bare "go" keep to the budget.
int64_t CeilingFor(const GoLimits &limits) {
    if (limits.moveTime >= 0 || limits.clock[Pos.side] < 0) return 0;
    return UnderClock(limits, MoveCeiling);
}

// A "movetime" no shorter clock bounds: the time is the GUI's to give, and a
// search that stopped at 95 % of it, or left an iteration unstarted, would
// waste what it was given.
bool SpendsWholeBudget(const GoLimits &limits) {
    return limits.moveTime >= 0 && (limits.clock[Pos.side] < 0 || limits.clock[Pos.side] >= limits.moveTime);
}

// The deepest iteration for a depth limit; deepening starts at its second ply,
// so "depth 1" searches that deep, not less. A mate search deepens until it
// has proven its mate: reductions and the play style's shallower searches can
// hide a mate in N moves from an iteration of 2N plies.
int LastIterationFor(const GoLimits &limits) {
    int64_t plies = limits.depth > 0 ? limits.depth : LAST_ITERATION;
    return plies < FIRST_ITERATION ? FIRST_ITERATION : plies > LAST_ITERATION ? LAST_ITERATION : int(plies);
}

// What the running search is: its "go" number, and whether its budget is held.
uint64_t RunningGo = 0;
bool HoldsBudget = false;
bool Pondering = false;
int64_t MateLimit = 0;        // "go mate N": stop once a mate in N moves or fewer is the best line
int64_t MoveTimeStopMs = -1;  // "go movetime": when the search stops; -1: no fixed time
std::chrono::steady_clock::time_point MoveTimeFrom;  // "go", or the ponder hit that ended the hold
std::chrono::steady_clock::time_point GoStart;
Move ReportedLine[PV_MOVES + 1];  // the newest reported line, zero-terminated
int ReportedDepth = 0;
int ReportedScore = 0;
int ReportedBound = ExactScore;
int ReportedSelDepth = 0;
bool PonderHitShown = false;  // the latest line was sent again at the ponder hit
// The root move last named in a currmove line, with its number and iteration.
Move ShownRootMove = 0;
int ShownRootMoveNumber = 0, ShownRootDepth = 0;

int64_t MillisecondsSince(std::chrono::steady_clock::time_point start) {
    auto elapsed = std::chrono::steady_clock::now() - start;
    return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
}

int64_t MillisecondsSinceGo() { return MillisecondsSince(GoStart); }

// The score as UCI shows it: centipawns, or moves to mate (negative when mated).
// A root move that failed high is reported before its re-search, and the
// search's window ends at the mate bound: such a score only says "at least"
// (or "at most"), and is shown as the bound it is, never as an exact score.
void ScoreText(int score, int bound, char *out, size_t size) {
    const char *shown = bound == LowerBoundScore || score >= MATE_BOUND ? " lowerbound"
                        : score <= -MATE_BOUND                          ? " upperbound"
                                                                        : "";
    if (int moves = MateMoves(score))
        std::snprintf(out, size, "mate %d%s", moves, bound == LowerBoundScore ? " lowerbound" : "");
    else
        std::snprintf(out, size, "cp %d%s", score / 10, shown);
}

// One info line with the figures of now and the given line; its selective
// depth is never shown below its depth.
void SendInfoLine(int depth, int selDepth, int score, int bound, uint64_t nodes, const Move *line,
                  int lineNumber) {
    int64_t ms = MillisecondsSinceGo();
    uint64_t nps = nodes * 1000 / uint64_t(ms > 0 ? ms : 1);
    char scoreText[40];
    ScoreText(score, bound, scoreText, sizeof scoreText);
    char pv[PV_MOVES * 6 + 1];
    size_t used = 0;
    for (int n = 0; n < PV_MOVES && line[n] != 0; n++) {
        char text[6];
        MoveToText(line[n], text);
        used += size_t(std::snprintf(pv + used, sizeof pv - used, "%s%s", n ? " " : "", text));
    }
    pv[used] = '\0';
    char multiPv[24] = "";
    if (Settings.multiPv > 1) std::snprintf(multiPv, sizeof multiPv, " multipv %d", lineNumber);
    UciSend("info depth %d seldepth %d%s score %s time %" PRId64 " nodes %" PRIu64 " nps %" PRIu64
            " hashfull %d pv %s",
            depth, selDepth > depth ? selDepth : depth, multiPv, scoreText, ms, nodes, nps,
            TransFullPermille(), pv);
}

// The search's report line as an "info" line. The search gives its own elapsed
// time, but that restarts when a held budget is released: the time since "go" is shown.
void SendInfo(const SearchLine &report) {
    // A further line of MultiPV is shown only; the best line is the one kept.
    if (report.lineNumber > 1) {
        SendInfoLine(report.depth, report.selDepth, report.score, report.bound, report.nodes, report.moves,
                     report.lineNumber);
        return;
    }
    int n = 0;
    for (; n < PV_MOVES && report.moves[n] != 0; n++) ReportedLine[n] = report.moves[n];
    ReportedLine[n] = 0;
    ReportedDepth = report.depth;
    ReportedScore = report.score;
    ReportedBound = report.bound;
    ReportedSelDepth = report.selDepth;
    SendInfoLine(report.depth, report.selDepth, report.score, report.bound, report.nodes, ReportedLine, 1);
}

// After the first second, the root move being searched, each time it changes.
void SendCurrentMove() {
    if (MillisecondsSinceGo() < CURRMOVE_AFTER_MS) return;
    const SearchProgress now = ReadSearchProgress();
    if (now.rootMove == 0 || (now.rootMove == ShownRootMove && now.rootMoveNumber == ShownRootMoveNumber &&
                              now.depth == ShownRootDepth))
        return;
    ShownRootMove = now.rootMove;
    ShownRootMoveNumber = now.rootMoveNumber;
    ShownRootDepth = now.depth;
    char text[6];
    UciSend("info depth %d seldepth %d currmove %s currmovenumber %d", now.depth,
            now.selDepth > now.depth ? now.selDepth : now.depth, MoveToText(now.rootMove, text),
            now.rootMoveNumber);
}

// The latest line again with the figures of now; before any line (a search
// stopped before its first score), the figures alone.
void SendLatestLine(uint64_t nodes) {
    if (ReportedLine[0] != 0) {
        SendInfoLine(ReportedDepth, ReportedSelDepth, ReportedScore, ReportedBound, nodes, ReportedLine, 1);
        return;
    }
    const int64_t ms = MillisecondsSinceGo();
    UciSend("info time %" PRId64 " nodes %" PRIu64 " nps %" PRIu64, ms, nodes,
            nodes * 1000 / uint64_t(ms > 0 ? ms : 1));
}

int SearchControlFor() {
    if (StopRequested(RunningGo)) return SearchStopNow;
    if (MateLimit > 0 && ReportedLine[0] != 0 && ReportedBound == ExactScore &&
        MateMoves(ReportedScore) > 0 && MateMoves(ReportedScore) <= MateLimit)
        return SearchStopNow;
    SendCurrentMove();
    const bool hit = Pondering && PonderHitFor(RunningGo);
    // The ponder hit makes the search the engine's own: the interface gets
    // the score of its line at once, not at the end of the iteration.
    if (hit && !PonderHitShown) {
        PonderHitShown = true;
        MoveTimeFrom = std::chrono::steady_clock::now();
        if (ReportedLine[0] != 0) SendLatestLine(ReadSearchProgress().nodes);
    }
    if (HoldsBudget && !hit) return SearchHold;
    if (MoveTimeStopMs >= 0 && MillisecondsSince(MoveTimeFrom) >= MoveTimeStopMs) return SearchStopNow;
    return SearchGoOn;
}

}  // namespace

void Go(char *rest, uint64_t goNumber) {
    static GoLimits limits;  // its move list is too big for the stack of every caller
    limits = GoLimits();
    ReadLimits(rest, &limits);
    GoStart = MoveTimeFrom = std::chrono::steady_clock::now();
    RunningGo = goNumber;
    HoldsBudget = limits.infinite || limits.ponder;
    Pondering = limits.ponder && !limits.infinite;
    MateLimit = limits.mate > 0 ? limits.mate : 0;
    MoveTimeStopMs = limits.moveTime >= 0 ? MoveTimeDeadline(limits.moveTime) : -1;
    ReportedLine[0] = 0;
    PonderHitShown = false;
    ShownRootMove = 0;

    SearchInput input = PlayInput(BudgetFor(limits));
    input.budgetCeiling = CeilingFor(limits);
    // Analysis wants the search, not a book move.
    input.useBook = Settings.ownBook && !limits.infinite;
    input.playStyle = Settings.playStyle;
    input.lastIteration = LastIterationFor(limits);
    input.nodeLimit = limits.nodes > 0 ? uint64_t(limits.nodes) : 0;
    input.multiPv = Settings.multiPv;
    input.searchMoves = limits.searchMoves;
    input.searchMoveCount = limits.searchMoveCount;
    input.report = SendInfo;
    input.control = SearchControlFor;
    input.threads = Settings.threads;
    input.classicSearch = Settings.classicSearch;
    // The level plays every game move; analysis is at full strength. A level
    // done early paces itself only to a clock or a fixed time, never to the
    // budget of a depth, node or mate search, which has none.
    input.strengthElo = Settings.limitStrength && !limits.infinite ? Settings.elo : 0;
    input.paceLimited = limits.moveTime >= 0 || limits.clock[Pos.side] >= 0;
    input.spendWholeBudget = SpendsWholeBudget(limits);
    // A game move under a clock may be decided once a mate is proven; analysis
    // and searches to a depth, a node count or a mate go on, as a deeper search
    // may find a shorter mate (or, for "go mate", the mate asked for).
    // A fixed time is spent whole, mate or not, as the GUI asked.
    input.pastMate = limits.infinite || input.spendWholeBudget ||
                     (!input.paceLimited && (limits.depth > 0 || limits.nodes > 0 || limits.mate > 0));
    // A ponder search is learnt only when the predicted move comes: a "stop"
    // instead means the position never arose in the game.
    input.deferLearning = Pondering;

    // The decision answers with a legal move whenever there is one, even when
    // stopped before any score; 0 only when the side to move has none.
    SearchResult result;
    ChooseMove(input, &result);
    const Move best = result.move;
    if (result.source == FromBook) UciSend("info string book move");
    if (result.source == BeforeAnyScore) UciSend("info string no time to search: the first legal move");
    // The figures at the end, which the last report line may be far behind;
    // none for a ponder search stopped before its hit: the GUI has left it.
    if (!(Pondering && result.stopped && !PonderHitFor(goNumber))) SendLatestLine(result.nodes);
    // Analysis and pondering answer only when the GUI asks, even if the search ended sooner.
    if (HoldsBudget) WaitForRelease(goNumber, Pondering);
    if (Pondering && PonderHitFor(goNumber)) LearnDecision(result);
    // The search is over before its answer goes out: a GUI may send "setoption"
    // and "isready" the moment it reads "bestmove", and the reader answers an
    // "isready" at once only while a search runs. Ended first, that "isready"
    // waits its turn behind the setoption, so that "readyok" follows the new tables.
    SearchEnds(goNumber);
    char text[6], reply[6];
    if (best == 0) {
        UciSend("bestmove 0000");
        return;
    }
    if (result.ponder != 0)
        UciSend("bestmove %s ponder %s", MoveToText(best, text), MoveToText(result.ponder, reply));
    else
        UciSend("bestmove %s", MoveToText(best, text));
}
