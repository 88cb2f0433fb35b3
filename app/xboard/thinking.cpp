// The xboard front end's searches: the engine's own move, pondering on the
// opponent's time after it, and analysis. Pondering and analysis poll the
// input queue at every clock reading of the search: a line that changes
// nothing they depend on (a clock reading, "post", "ping", ".") runs at once
// and the search goes on; the predicted move turns the ponder search into the
// engine's own; any other line stops the search and waits for its turn.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/input.h"
#include "app/startup.h"
#include "app/xboard/game.h"
#include "app/xboard/searchline.h"
#include "app/xboard/timecontrol.h"
#include "app/xboard/xboard.h"
#include "board/board.h"
#include "board/gamerecord.h"
#include "eval/eval.h"
#include "search/budget.h"
#include "search/control.h"
#include "search/search.h"

namespace {

constexpr int RESIGN_COUNT = 4;

LineRunner Runner{};  // the command loop's dispatcher; none: every line stops a search

// The newest best line reported, zero-terminated, with its figures: shown again
// when it is the line of the move played or after a ponder hit, so that the
// interface has a score for every move.
Move ReportedLine[REPORT_LINE_MOVES + 1];
SearchLine Reported;

// Every report line of an xboard search: kept, and shown in the console's
// format unless "nopost" turned the thinking lines off. A further line of
// MultiPV is shown, never kept.
void ReportThinking(const SearchLine &report) {
    if (report.lineNumber <= 1) {
        int n = 0;
        for (; n < REPORT_LINE_MOVES && report.moves[n] != 0; n++) ReportedLine[n] = report.moves[n];
        ReportedLine[n] = 0;
        Reported = report;
        Reported.moves = ReportedLine;
    }
    if (PostThinking) PrintSearchLine(report);
}

// The kept line again, as it was reported, when its first move is this one.
// Its figures stay those of the report: the time column says when the line was found.
void ShowLatestLine(Move first) {
    if (PostThinking && ReportedLine[0] != 0 && ReportedLine[0] == first) PrintSearchLine(Reported);
}

// The search running now, when it is the engine's own: "?" stops it.
uint64_t OwnSearch = 0;

int OwnTimeControl() { return StopRequested(OwnSearch) ? SearchStopNow : SearchGoOn; }

// The side to move has no legal move and stands in check: the user has won.
bool SideToMoveIsMated() {
    searchPly = 0;
    GenerateLegalMoves();
    return MoveStack.first[1] == MoveStack.first[0] && InCheck();
}

// A move as xboard takes it: in a Chess960 game castling is O-O or O-O-O,
// otherwise coordinates. The buffer holds 6 bytes.
const char *XboardMoveText(Move m, char *buffer) {
    if ((m & CASTLE_FLAGS) && IsChess960()) {
        std::snprintf(buffer, 6, "%s", (m & CASTLE_KINGSIDE) ? "O-O" : "O-O-O");
        return buffer;
    }
    return MoveToText(m, buffer);
}

// Plays the decision's move: the board, the move line and the resign rule.
// 0 when the record could not take it.
int PlayEngineMove(const SearchResult &result, bool afterUserMove) {
    const Move m = result.move;
    ShowLatestLine(m);
    if (!InsertMoveInGame(m, result.score)) {
        std::printf("the end\n");
        return 0;
    }
    ShowPosition();
    char text[6];
    std::printf("move %s\n", XboardMoveText(m, text));
    if (!afterUserMove) ForceMode = 0;
    if (CountLosingMoves(Pos.gamePly - 1) == RESIGN_COUNT) {
        std::printf("computer resigns\n");
        return 0;
    }
    return 1;
}

// Pondering: the position before the predicted move, restored when another
// move comes; the predicted move's text as the GUI sends it.
Position BeforePrediction;
char PredictedText[8];
int PonderPlies = 0;  // 1 while the record holds the predicted move
int PonderHit = 0;    // the predicted move came

// The line's move, when it is one: the first word, or the word after "usermove".
std::string MoveWordOf(const std::string &line) {
    char copy[TEXT_BUFFER_BYTES], *rest;
    const char *word = FirstWordOf(line.c_str(), copy, &rest);
    if (word != nullptr && strcmp(word, "usermove") == 0) word = NextCommandWord(&rest);
    return word != nullptr ? word : "";
}

// The predicted move came (its line, the oldest queued, is taken): from now on
// this is the engine's own decision, with the budget of its turn counted from
// this moment (the hold ends now). A search that already ended on its own
// reads the budget no more.
void TakePonderHit() {
    DropLine();
    PonderHit = 1;
    OwnSearch = SearchBegins();
    TimePerMove = BudgetAtTurn(&Control, GamePlyCount(), TimePerMove);
    SetDecisionBudget(TimePerMove, CeilingAtTurn(Control, GamePlyCount()));
    ShowLatestLine(ReportedLine[0]);
}

// Runs the queued lines a search may run beside it; the command the search
// must stop for, if any, stays queued.
enum class Waiting { Nothing, Predicted, Stop };
Waiting RunHarmlessLines(bool pondering) {
    std::string line;
    while (PeekLine(&line)) {
        if (pondering && MoveWordOf(line) == PredictedText) return Waiting::Predicted;
        if (Runner.run == nullptr || !Runner.runsWhileThinking(line.c_str(), pondering)) return Waiting::Stop;
        DropLine();
        Runner.run(line.data());
    }
    return InputEnded() ? Waiting::Stop : Waiting::Nothing;
}

int PonderControl() {
    if (PonderHit) return OwnTimeControl();
    switch (RunHarmlessLines(true)) {
    case Waiting::Predicted: TakePonderHit(); return SearchGoOn;
    case Waiting::Stop: return SearchStopNow;
    case Waiting::Nothing: break;
    }
    return SearchHold;
}

// After the engine's move (played): think on the reply its line expects, until the
// opponent's move comes. Returns 1 with the decision to play after a ponder
// hit (0: none, the loop takes the next line as usual); played and next may
// be the same record.
int Ponder(const SearchResult &played, SearchResult *next) {
    const Move predicted = played.ponder;
    std::string waiting;
    // A full record would let its oldest ply go for the predicted move, which
    // a miss could not give back: such a long game is not pondered.
    if (predicted == 0 || Pos.gamePly >= MAX_GAME_MOVES || PeekLine(&waiting)) return 0;
    Move legal = 0;
    XboardMoveText(predicted, PredictedText);
    if (!TextToMove(PredictedText, &legal) || legal != predicted) return 0;
    BeforePrediction = Pos;
    if (!InsertMoveInGame(predicted, USER_MOVE_SCORE)) return 0;
    PonderPlies = 1;
    PonderHit = 0;

    // Held until the predicted move comes; learnt only if it does.
    SearchInput input = XboardInput(UNLIMITED_BUDGET);
    input.control = PonderControl;
    input.deferLearning = 1;
    ReportedLine[0] = 0;
    SearchResult &result = *next;
    int found = ChooseMove(input, &result);
    // A search that ended on its own (a mate, the deepest iteration) waits for the move.
    while (!PonderHit && !result.stopped) {
        WaitForLine();
        Waiting next = RunHarmlessLines(true);
        if (next == Waiting::Predicted) {
            TakePonderHit();
        } else if (next == Waiting::Stop) {
            break;
        }
    }
    PonderPlies = 0;
    if (!PonderHit) {
        // Another move, another command or the end of input: the game goes on
        // from the position before the prediction, as if nothing was searched.
        Pos = BeforePrediction;
        searchPly = 0;
        return 0;
    }
    LearnDecision(result);
    SearchEnds(OwnSearch);
    if (!found || result.move == 0) {
        std::printf(SideToMoveIsMated() ? "congratulations!\nthe end\n" : "the end\n");
        return 0;
    }
    return 1;
}

// Analysis: the root moves it chooses from (for "."), and the deepest result
// of the analysed position, learnt once its analysis ends. An analysis that a
// setting restarts on the same position keeps it until then.
int RootMoveCount = 0;
SearchResult KeptAnalysis;
uint64_t KeptAnalysisKey = 0;
int AnalysisKept = 0;

int AnalysisControl() { return RunHarmlessLines(false) == Waiting::Stop ? SearchStopNow : SearchGoOn; }

void KeepAnalysis(const SearchResult &result) {
    if (result.source != FromSearch || !result.learnable) return;
    if (AnalysisKept && KeptAnalysisKey == Pos.key && KeptAnalysis.depth > result.depth) return;
    KeptAnalysis = result;
    KeptAnalysisKey = Pos.key;
    AnalysisKept = 1;
}

}  // namespace

void SetLineRunner(const LineRunner &runner) { Runner = runner; }

SearchInput XboardInput(int64_t budget) {
    SearchInput input = PlayInput(budget);
    if (BookOption >= 0) input.useBook = BookOption;
    if (ClassicOption >= 0) input.classicSearch = ClassicOption;
    if (StyleOption >= 0)
        input.playStyle = StyleOption;
    else if (input.playStyle == UNKNOWN_PLAY_STYLE)
        input.playStyle = ReportUnknownPlayStyle();
    input.multiPv = MultiPvOption;
    if (CoresCommand > 0) input.threads = CoresCommand;
    // Deepening starts at its second ply: "sd 1" searches that deep, not less.
    if (DepthLimit > 0) input.lastIteration = DepthLimit > FIRST_ITERATION ? DepthLimit : FIRST_ITERATION;
    // At a node rate the budget is a number of nodes, searched to the last one
    // whatever the wall clock says.
    // A budget too long to count in nodes is no limit at all.
    if (NodeRate > 0 && budget > 0 && budget < UNLIMITED_BUDGET) {
        const uint64_t seconds = uint64_t(budget) / 100, rest = uint64_t(budget) % 100;
        input.nodeLimit = seconds > UINT64_MAX / 2 / uint64_t(NodeRate)
                              ? 0
                              : seconds * uint64_t(NodeRate) + rest * uint64_t(NodeRate) / 100 + 1;
        input.budget = UNLIMITED_BUDGET;
    }
    input.strengthElo = XboardStrength();
    input.report = ReportThinking;
    input.control = OwnTimeControl;
    return input;
}

int ClockPly() { return GamePlyCount() - PonderPlies; }

void EngineTurn(bool afterUserMove) {
    SearchResult result;
    TimePerMove = BudgetAtTurn(&Control, GamePlyCount(), TimePerMove);
    OwnSearch = SearchBegins();
    ReportedLine[0] = 0;
    SearchInput input = XboardInput(TimePerMove);
    input.budgetCeiling = CeilingAtTurn(Control, GamePlyCount());
    int found = ChooseMove(input, &result);
    SearchEnds(OwnSearch);
    if (!found || result.move == 0) {
        if (afterUserMove && SideToMoveIsMated()) std::printf("congratulations!\n");
        std::printf("the end\n");
        return;
    }
    // After each move, pondering on the expected reply; a ponder hit gives the next move.
    while (PlayEngineMove(result, afterUserMove) && PonderOn && !ForceMode && !AnalyzeMode) {
        if (!Ponder(result, &result)) return;
        afterUserMove = true;
    }
}

int Analyze(ExcludedMoves excluded) {
    searchPly = 0;
    GenerateLegalMoves();
    const int legal = MoveStack.first[1] - MoveStack.first[0];
    static Move allowed[MAX_ROOT_MOVES];
    RootMoveCount = 0;
    for (int i = MoveStack.first[0]; i < MoveStack.first[1] && RootMoveCount < MAX_ROOT_MOVES; i++) {
        const Move m = MoveStack.moves[i];
        if (std::find(excluded.moves, excluded.moves + excluded.count, m) == excluded.moves + excluded.count)
            allowed[RootMoveCount++] = m;
    }
    // Every move excluded: nothing to analyse until one is included again.
    if (legal > 0 && RootMoveCount == 0) return 0;
    // No clock, no book and full strength: the search runs until a command stops it.
    SearchInput input = XboardInput(UNLIMITED_BUDGET);
    input.useBook = 0;
    input.strengthElo = 0;
    input.control = AnalysisControl;
    input.deferLearning = 1;
    // A person analysing wants the search to go on after a mate, which a
    // deeper search may shorten, until told to stop; "sd" limits the engine's
    // own moves, not analysis.
    input.pastMate = 1;
    input.lastIteration = LAST_ITERATION;
    if (RootMoveCount < legal) {
        input.searchMoves = allowed;
        input.searchMoveCount = RootMoveCount;
    }
    SearchResult result;
    ChooseMove(input, &result);
    KeepAnalysis(result);
    return result.stopped;
}

void LearnKeptAnalysis() {
    if (AnalysisKept && KeptAnalysisKey == Pos.key) LearnDecision(KeptAnalysis);
    AnalysisKept = 0;
}

void PrintStatus() {
    if (!AnalyzeMode) return;
    const SearchProgress now = ReadSearchProgress();
    int left = RootMoveCount - now.rootMoveNumber;
    std::printf("stat01: %lld %llu %d %d %d\n", static_cast<long long>(now.elapsed),
                static_cast<unsigned long long>(now.nodes), int(now.depth), left > 0 ? left : 0,
                RootMoveCount);
}
