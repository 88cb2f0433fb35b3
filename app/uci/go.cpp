// "go": the limits of one search, the search with its "info" lines, and the
// one "bestmove" every "go" gets. The budget from the GUI's clock comes from
// the same rule as the xboard "level" control; "movetime" is a fixed budget;
// "depth" and "nodes" limit the search; "infinite" and "ponder" hold the
// budget until "stop" or "ponderhit".
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "app/engine.h"
#include "app/uci/uci.h"
#include "board/board.h"
#include "board/gamerecord.h"
#include "eval/eval.h"
#include "search/budget.h"
#include "search/search.h"

namespace {

// Centiseconds that stand for "no time limit": far beyond any search, far below overflow.
constexpr int64_t UNLIMITED_BUDGET = INT64_C(1) << 50;
// A fixed time per move is the GUI's hard limit: the reply must be on its way
// before it, so the search keeps this much back for sending the move.
constexpr int64_t MOVE_TIME_RESERVE_MS = 30;
constexpr int PV_MOVES = 32;  // moves shown in one info line

struct GoLimits {
    int64_t clock[2] = {-1, -1};  // milliseconds left per side; -1: not given
    int64_t increment[2] = {0, 0};
    int64_t movesToGo = 0;
    int64_t moveTime = -1;
    int64_t depth = 0;
    int64_t nodes = 0;
    bool infinite = false;
    bool ponder = false;
};

constexpr int MAX_GO_WORDS = 64;  // far more than all fields; the rest of a longer line is ignored

void ReadLimits(char *rest, GoLimits *limits) {
    char *words[MAX_GO_WORDS];
    int count = 0;
    char *cursor = rest;
    for (char *word = NextWord(&cursor); word != nullptr && count < MAX_GO_WORDS; word = NextWord(&cursor))
        words[count++] = word;
    int64_t ignored = 0;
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
        {"mate", &ignored},
    };
    for (int i = 0; i < count; i++) {
        const char *word = words[i];
        if (strcmp(word, "infinite") == 0) limits->infinite = true;
        if (strcmp(word, "ponder") == 0) limits->ponder = true;
        if (strcmp(word, "searchmoves") == 0 || strcmp(word, "mate") == 0)
            UciSend("info string go: %s is not supported; ignored", word);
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
            if (value < 0 && !isClock) {
                UciSend("info string go: %s %" PRId64 " refused", word, value);
                break;
            }
            // A clock below zero (the GUI's own lag) means no time left at all.
            *field.target = value < 0 ? 0 : value;
            break;
        }
    }
}

// Centiseconds from GUI milliseconds, rounded down: never more time than given.
int64_t Centiseconds(int64_t milliseconds) { return milliseconds / 10; }

// The budget of this search in centiseconds, held or not.
int64_t BudgetFor(const GoLimits &limits) {
    int side = Pos.side;
    if (limits.moveTime >= 0) {
        int64_t ms = limits.moveTime > MOVE_TIME_RESERVE_MS ? limits.moveTime - MOVE_TIME_RESERVE_MS : 1;
        int64_t fixed = Centiseconds(ms) > 0 ? Centiseconds(ms) : 1;
        // The fixed time is the budget; a clock sent with it may only shorten it.
        int64_t clock = limits.clock[side] >= 0 ? Centiseconds(limits.clock[side]) : fixed;
        return MoveBudget(clock, 0, 0, 0, fixed);
    }
    if (limits.clock[side] >= 0) {
        int64_t left = Centiseconds(limits.clock[side]), increment = Centiseconds(limits.increment[side]);
        if (limits.movesToGo > 0) {
            int movesToGo = limits.movesToGo < 1000 ? int(limits.movesToGo) : 1000;
            return MoveBudget(left, increment, movesToGo, 0, 0);
        }
        // The moves this side has made since the game's start position.
        return MoveBudget(left, increment, 0, GamePlyCount() / 2, 0);
    }
    if (limits.depth > 0 || limits.nodes > 0 || limits.infinite) return UNLIMITED_BUDGET;
    return START_BUDGET;  // a bare "go": the budget tarnvik has before any clock command
}

// What the running search is: its "go" number, and whether its budget is held.
uint64_t RunningGo = 0;
bool HoldsBudget = false;
bool Pondering = false;
std::chrono::steady_clock::time_point GoStart;
Move ReportedLine[PV_MOVES + 1];  // the newest reported line, zero-terminated

int SearchControlFor() {
    if (StopRequested(RunningGo)) return SearchStopNow;
    if (HoldsBudget && !(Pondering && PonderHitFor(RunningGo))) return SearchHold;
    return SearchGoOn;
}

int64_t MillisecondsSinceGo() {
    auto elapsed = std::chrono::steady_clock::now() - GoStart;
    return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
}

// The score as UCI shows it: centipawns, or moves to mate (negative when mated).
void ScoreText(int score, char *out, size_t size) {
    if (score > MATE_BOUND || score < -MATE_BOUND) {
        // Mate scores count plies from the root: MATE_SCORE - plies.
        int plies = MATE_SCORE - (score > 0 ? score : -score);
        int moves = plies > 1 ? (plies + 1) / 2 : 1;
        std::snprintf(out, size, "mate %d", score > 0 ? moves : -moves);
    } else {
        std::snprintf(out, size, "cp %d", score / 10);
    }
}

// The search's report line as an "info" line. The search gives its own elapsed
// time, but that restarts when a held budget is released: the time since "go" is shown.
void SendInfo(const SearchLine &report) {
    const Move *line = report.moves;
    int64_t ms = MillisecondsSinceGo();
    uint64_t nps = report.nodes * 1000 / uint64_t(ms > 0 ? ms : 1);
    char scoreText[40];
    ScoreText(report.score, scoreText, sizeof scoreText);
    if (report.bound == LowerBoundScore) std::snprintf(scoreText + strlen(scoreText), 16, " lowerbound");
    char pv[PV_MOVES * 6 + 1];
    size_t used = 0;
    int n = 0;
    for (; n < PV_MOVES && line[n] != 0; n++) {
        ReportedLine[n] = line[n];
        char text[6];
        MoveToText(line[n], text);
        used += size_t(std::snprintf(pv + used, sizeof pv - used, "%s%s", n ? " " : "", text));
    }
    ReportedLine[n] = 0;
    pv[used] = '\0';
    UciSend("info depth %d score %s time %" PRId64 " nodes %" PRIu64 " nps %" PRIu64 " pv %s", report.depth,
            scoreText, ms, report.nodes, nps, pv);
}

// The reply the search expects to the move, when it is legal after it; else 0.
Move PonderMove(Move best) {
    if (ReportedLine[0] != best || ReportedLine[1] == 0) return 0;
    static Position saved;  // the record is too big for the stack of every caller
    saved = Pos;
    Move reply = 0;
    char text[6];
    // Made as a search ply, as the search made it: the game record, which may
    // be full and would let its oldest ply go, stays as it is.
    searchPly = 0;
    MakeMove(best);
    if (TextToMove(MoveToText(ReportedLine[1], text), &reply) && reply != ReportedLine[1]) reply = 0;
    Pos = saved;
    searchPly = 0;
    return reply;
}

}  // namespace

void Go(char *rest, uint64_t goNumber) {
    GoLimits limits;
    ReadLimits(rest, &limits);
    GoStart = std::chrono::steady_clock::now();
    RunningGo = goNumber;
    HoldsBudget = limits.infinite || limits.ponder;
    Pondering = limits.ponder && !limits.infinite;
    ReportedLine[0] = 0;

    SearchInput input = PlayInput(BudgetFor(limits));
    // Analysis wants the search, not a book move.
    input.useBook = Settings.ownBook && !limits.infinite;
    input.playStyle = PlayStyleName[Settings.playStyle];
    // Deepening starts at its second ply: "depth 1" searches that deep, not less.
    if (limits.depth > 0)
        input.lastIteration = limits.depth < FIRST_ITERATION  ? FIRST_ITERATION
                              : limits.depth < LAST_ITERATION ? int(limits.depth)
                                                              : LAST_ITERATION;
    input.nodeLimit = uint64_t(limits.nodes);
    input.report = SendInfo;
    input.control = SearchControlFor;
    input.threads = Settings.threads;

    // The decision answers with a legal move whenever there is one, even when
    // stopped before any score; 0 only when the side to move has none.
    SearchResult result;
    ChooseMove(input, &result);
    const Move best = result.move;
    if (result.source == FromBook) UciSend("info string book move");
    if (result.source == BeforeAnyScore) UciSend("info string no time to search: the first legal move");
    // Analysis and pondering answer only when the GUI asks, even if the search ended sooner.
    if (HoldsBudget) WaitForRelease(goNumber, Pondering);
    char text[6], reply[6];
    if (best == 0) {
        UciSend("bestmove 0000");
        return;
    }
    Move ponder = PonderMove(best);
    if (ponder != 0)
        UciSend("bestmove %s ponder %s", MoveToText(best, text), MoveToText(ponder, reply));
    else
        UciSend("bestmove %s", MoveToText(best, text));
}
