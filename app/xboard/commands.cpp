// The command loop: one line at a time from the shared input reader,
// dispatched on its first word in a fixed order (the protocol depends on that
// order), and the engine's turn after a user's move or "go" (thinking.cpp).
#include <cstdio>
#include <cstring>
#include <string>

#include "app/hashsize.h"
#include "app/input.h"
#include "app/startup.h"
#include "app/xboard/gamefile.h"
#include "app/xboard/timecontrol.h"
#include "app/xboard/xboard.h"
#include "board/board.h"
#include "board/gamerecord.h"
#include "eval/eval.h"
#include "search/budget.h"
#include "search/search.h"
#include "search/strength.h"
#include "util/text.h"

int64_t TimePerMove = START_BUDGET;
int ForceMode = 0;
int PostThinking = 1;
int PonderOn = 0;
int AnalyzeMode = 0;
int CoresCommand = 0;
int DepthLimit = 0;
int NodeRate = 0;

namespace {

// A line longer than this arrives in pieces, each handled as a line of its own.
constexpr int LINE_READ_CHARS = 1022;
static_assert(LINE_READ_CHARS + 2 <= TEXT_BUFFER_BYTES);

constexpr int TEST_LAST_PLY = 163;

// After "variant fischerandom" positions are Chess960 games, until "new".
int VariantChess960 = 0;

const char *const HelpLines[] = {
    "#  move formet(user input):                 \n",
    "#          <from><to>[promote_piece]        \n",
    "#    sample:                                \n",
    "#          e2e4,  a6a7q                     \n",
    "#  <quit>            - exit and save learn. \n",
    "#  <undo>            - go to back           \n",
    "#  <redo>            - ---                  \n",
    "#  <new>             - new game             \n",
    "#  <force>           - for input moves      \n",
    "#  <st> <second>     - time per. move       \n",
    "#  <go>              - get move             \n",
    "#  <setboard>  <fen_pos> - put position     \n",
    "#  <pos>             - show position        \n",
    "#  <getmoves>        - print all moves      \n",
    "#  <strength> [elo|full] - play at about this Elo (1000 to 1900: full), show it \n",
    "#  <save> [file], <load> [file] - save(load) game in binary format \n",
    "#  run undo xboard (winboard):                         \n",
    "#        xboard -fcp ./tarnvik              \n",
    "#        winboard -fd -fcp tarnvik          \n",
    "#  prog. search  output format:             \n",
    "#        depth  score  time(1/100sec.)  pos/sec   pv-line         \n",
    "#  about:                                   \n",
};

const char *const AboutLines[] = {
    "tarnvik, a chess engine for the console",
    "xboard / winboard protocol, version 2",
    "it learns from every position it searches",
};

const char *const DebugPositions[] = {
    "r4rk1/4Rp2/6p1/1p1p1bNp/p1qP3P/2P1Q3/P4PP1/4R1K1 b - - 0 0",
    "r1bq1r1k/ppp2pp1/2nbp2p/6NQ/3P4/2PB4/P1P2PPP/R1B2RK1 b - - 0 12",
    "2r2b1r/p1qk1ppp/2p1pn2/1B6/Pp6/4PP2/1PQB1P1P/2R2RK1 w - - 0 16 ",
    "r5k1/7p/1Rp2rp1/2Pp4/P2Qp3/4PqP1/3R1P1P/6K1 w - - 0 38",
    "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 2",
    "rnbqkbnr/ppp1pppp/8/8/2pP4/8/PP2PPPP/RNBQKBNR w KQkq - 0 3",
    "r1b1kb1r/ppp1n3/3q4/4pp2/4Q1p1/3B4/PPPP1PP1/R1B1NRK1 w kq - 0 15",
    "4b3/2R3B1/5P2/pk5p/2p2r1P/P1K5/1P6/8 w - - 0 63",
    "r3kb1r/ppp1pppp/2n2n2/q7/2BP2b1/2N5/PPP1NPPP/R1BQK2R w KQkq - 5 7 ",
    "r3kb1r/ppp1pppp/2n2n2/q4b2/2BP4/2N2P2/PPP1N1PP/R1BQK2R w KQkq - 1 8 ",
};

// Analysis starts on the present position once no command waits; the
// commands that change the position restart it.
int AnalysisPending = 0;

// The root moves "exclude" took out of the analysis, until "include" puts
// them back or the position changes.
Move Excluded[MAX_ROOT_MOVES];
int ExcludedCount = 0;

void PositionChanged() {
    ExcludedCount = 0;
    if (AnalyzeMode) AnalysisPending = 1;
}

// Each command returns 1 when it has handled the line, 0 to let the dispatch
// go on (only "setboard" with a refused position and a word that is no move).
bool LoopEnds = false;

int DoQuit(LineWords *) {
    LoopEnds = true;
    return 1;
}

int DoHelp(LineWords *) {
    for (const char *line : HelpLines) std::fputs(line, stdout);
    for (const char *line : AboutLines) std::printf("#       %s  \n", line);
    return 1;
}

// Set by "xboard": an interface is on the other end, which waits for the
// protocol's own answer to a move it sent and the engine refused.
int XboardMode = 0;

int DoXboard(LineWords *) {
    XboardMode = 1;
    std::printf("feature setboard=1\n");
    std::printf("feature smp=1\n");
    std::printf("feature done=1\n");
    std::printf("feature sigint=0\n");
    std::printf("feature sigterm=0\n");
    return 1;
}

// Without a number the budget and the control stay as they were. With one it
// sets the budget exactly and becomes the control: a GUI's "time" that follows
// may lower the budget to fit its clock, never raise it.
int DoSt(LineWords *words) {
    if (!SecondsToCentiseconds(NextWord(words), &TimePerMove)) return 1;
    Control.kind = FixedControl;
    Control.fixedTime = TimePerMove;
    Control.clockPending = 0;  // an earlier clock reading must not change what was set
    return 1;
}

// The GUI's depth limit: the engine's searches for its moves deepen at most
// this far until "new" (analysis goes on until told to stop).
// A word that is no positive number leaves the limit as it was.
int DoSd(LineWords *words) {
    const int64_t depth = LeadingInteger(NextWord(words));
    if (depth > 0) DepthLimit = depth < LAST_ITERATION ? int(depth) : LAST_ITERATION;
    return 1;
}

// The GUI's node rate: from now until "new" the engine counts its time in
// nodes, so that games at a fixed number of nodes a move play the same on any
// machine and under any load. 0 (or no number) gives the wall clock back.
int DoNps(LineWords *words) {
    const int rate = LeadingInteger(NextWord(words));
    NodeRate = rate > 0 && rate <= MAX_NODE_RATE ? rate : 0;
    return 1;
}

int DoTime(LineWords *words) {
    int64_t clockLeft;
    if (!ReadCentiseconds(NextWord(words), &clockLeft)) return 1;
    TimePerMove = BudgetAtTime(&Control, clockLeft, ClockPly());
    if (const char *warning = BudgetWarning(TimePerMove)) std::fputs(warning, stderr);
    return 1;
}

// Until the first "time" the budget is that of a full base period.
int DoLevel(LineWords *words) {
    const char *moves = NextWord(words);
    const char *base = NextWord(words);
    const char *increment = NextWord(words);
    if (!ParseLevel(moves, base, increment, &Control)) {
        std::fputs(
            "# error: level wants <moves per period> <minutes>[:<seconds>] <increment seconds>;"
            " time control unchanged \n",
            stderr);
        return 1;
    }
    TimePerMove = BudgetAtTime(&Control, Control.base, GamePlyCount());
    Control.clockPending = 0;  // a full period is only the guess until a "time" comes
    return 1;
}

// The opponent's clock plays no part in the budget.
int DoOtim(LineWords *) { return 1; }

int DoForce(LineWords *) {
    ForceMode = 1;
    return 1;
}

int DoUndo(LineWords *) {
    UndoGameMove();
    PositionChanged();
    return 1;
}

// xboard's "remove": the user takes back a move of theirs in a game, with the
// engine's reply after it, so two plies go, or none when the record holds fewer.
int DoRemove(LineWords *) {
    if (Pos.gamePly < 2) return 1;
    UndoGameMove();
    UndoGameMove();
    PositionChanged();
    return 1;
}

int DoRedo(LineWords *) {
    RedoGameMove();
    PositionChanged();
    return 1;
}

int DoNew(LineWords *) {
    VariantChess960 = 0;
    DepthLimit = 0;
    NodeRate = 0;
    SetStartPosition();
    ForceMode = 0;
    PositionChanged();
    return 1;
}

// From version 2 on, the features the engine supports and its options, each
// with its value in force, before the final "done".
int DoProtover(LineWords *words) {
    if (LeadingInteger(NextWord(words)) >= 2) {
        for (const char *feature : {"ping=1", "setboard=1", "analyze=1", "memory=1", "exclude=1", "nps=1",
                                    "variants=\"normal,fischerandom\""})
            std::printf("feature %s\n", feature);
        std::printf("feature myname=\"tarnvik %s\"\n", EngineVersion());
        SendOptionFeatures(XboardInput(0));
    }
    std::printf("feature done=1\n");
    return 1;
}

int DoPing(LineWords *words) {
    const char *number = NextWord(words);
    std::printf("pong %s\n", number != nullptr ? number : "");
    return 1;
}

int DoHard(LineWords *) {
    PonderOn = 1;
    return 1;
}

int DoEasy(LineWords *) {
    PonderOn = 0;
    return 1;
}

int DoPost(LineWords *) {
    PostThinking = 1;
    return 1;
}

int DoNopost(LineWords *) {
    PostThinking = 0;
    return 1;
}

int DoAnalyze(LineWords *) {
    AnalyzeMode = 1;
    AnalysisPending = 1;
    return 1;
}

int DoExit(LineWords *) {
    AnalyzeMode = 0;
    AnalysisPending = 0;
    return 1;
}

int DoStatus(LineWords *) {
    PrintStatus();
    return 1;
}

// Commands the engine takes and has no use for.
int DoNothing(LineWords *) { return 1; }

// The search threads of the next search, which also share the work of making new tables.
int XboardThreads() { return CoresCommand > 0 ? CoresCommand : ConfiguredThreads(); }

// "memory N": the hash tables take at most N megabytes.
int DoMemory(LineWords *words) {
    int64_t mib = 0;
    const char *text = NextWord(words);
    int power = ReadInteger(text, NO_BLANKS, INT64_C(1) << 40, &mib) ? HashPowerForMiB(mib) : 0;
    if (power == 0) {
        std::fprintf(stderr, "# error: memory %s: the smallest hash tables take %lld MB; unchanged \n",
                     text != nullptr ? text : "",
                     static_cast<long long>(HashMiBOfPower(SMALLEST_HASH_POWER)));
        return 1;
    }
    if (power == HashPowerInForce()) return 1;
    const int made = ResizeHashTables(power, XboardThreads());
    if (made != power)
        std::fprintf(stderr, "# error: memory %s: no memory for %lld MB; the hash tables keep %lld MB \n",
                     text, static_cast<long long>(HashMiBOfPower(power)),
                     static_cast<long long>(HashMiBOfPower(made)));
    return 1;
}

// "option NAME=VALUE" for the options announced on "protover 2".
int DoOption(LineWords *words) {
    SetXboardOption(RestOfLine(words));
    return 1;
}

// "strength N": play at about N Elo from now on ("full" or a number at the top
// or above: full strength); alone, it says the level in force.
int DoStrength(LineWords *words) {
    const char *word = NextWord(words);
    int64_t elo = 0;
    if (word == nullptr) {
        if (XboardStrength() == 0)
            std::printf("# strength: full (%d Elo)\n", STRENGTH_FULL_ELO);
        else
            std::printf("# strength: %d Elo\n", XboardStrength());
        return 1;
    }
    if (strcmp(word, "full") == 0) {
        LimitStrengthOption = 0;
        return 1;
    }
    if (!ReadInteger(word, NO_BLANKS, STRENGTH_FULL_ELO, &elo) || elo < 0) {
        std::fprintf(stderr, "# error: strength wants an Elo from %d to %d or \"full\"; unchanged \n",
                     STRENGTH_MIN_ELO, STRENGTH_FULL_ELO);
        return 1;
    }
    LimitStrengthOption = StrengthLevelOf(elo) != 0;
    if (LimitStrengthOption) EloOption = StrengthLevelOf(elo);
    return 1;
}

// "cores N": the GUI's number of search threads, kept within 1 and the CPUs
// the engine may run on; without a number the configured number applies again.
int DoCores(LineWords *words) {
    int64_t cores = 0;
    if (const char *word = NextWord(words)) ReadInteger(word, WHITE_SPACE, MAX_SEARCH_THREADS, &cores);
    CoresCommand = cores < 1 ? 0 : SearchThreadsFor(int(cores));
    if (cores > CoresCommand && CoresCommand > 0)
        std::fprintf(stderr, "# cores %lld: %d search threads, one per CPU this engine may run on \n",
                     static_cast<long long>(cores), CoresCommand);
    return 1;
}

int DoDeb(LineWords *words) {
    int number = LeadingInteger(NextWord(words));
    const char *fen = number >= 1 && number <= 10 ? DebugPositions[number - 1] : "";
    if (!ReadFen(fen)) std::fputs("#error\n", stderr);
    return 1;
}

int DoSetboard(LineWords *words) {
    if (!ReadFen(RestOfLine(words), VariantChess960)) return 0;
    PositionChanged();
    return 1;
}

// "variant fischerandom" starts a Chess960 game from the standard array until
// "setboard" gives its own; "variant normal" a standard one.
int DoVariant(LineWords *words) {
    const char *name = NextWord(words);
    if (name == nullptr || (strcmp(name, "normal") != 0 && strcmp(name, "fischerandom") != 0)) {
        std::printf("Error (unsupported variant): %s\n", name != nullptr ? name : "");
        return 1;
    }
    VariantChess960 = strcmp(name, "fischerandom") == 0;
    SetStartPosition(VariantChess960);
    PositionChanged();
    return 1;
}

int ExcludedAt(Move m) {
    for (int i = 0; i < ExcludedCount; i++)
        if (Excluded[i] == m) return i;
    return -1;
}

// "exclude MOVE", "exclude all", "include MOVE", "include all": the root
// moves the analysis leaves out. A move that is not legal here changes nothing.
int ChangeExclusions(LineWords *words, bool exclude) {
    const char *word = NextWord(words);
    if (word != nullptr && strcmp(word, "all") == 0) {
        ExcludedCount = 0;
        if (exclude) {
            searchPly = 0;
            GenerateLegalMoves();
            for (int i = MoveStack.first[0]; i < MoveStack.first[1] && ExcludedCount < MAX_ROOT_MOVES; i++)
                Excluded[ExcludedCount++] = MoveStack.moves[i];
        }
    } else {
        Move m;
        if (word == nullptr || !TextToMove(word, &m)) {
            std::fprintf(stderr, "# error: %s %s: no legal move \n", words->command,
                         word != nullptr ? word : "");
            return 1;
        }
        int at = ExcludedAt(m);
        if (exclude && at < 0 && ExcludedCount < MAX_ROOT_MOVES) Excluded[ExcludedCount++] = m;
        if (!exclude && at >= 0) Excluded[at] = Excluded[--ExcludedCount];
    }
    if (AnalyzeMode) AnalysisPending = 1;
    return 1;
}

int DoExclude(LineWords *words) { return ChangeExclusions(words, true); }

int DoInclude(LineWords *words) { return ChangeExclusions(words, false); }

int DoGo(LineWords *) {
    EngineTurn(false);
    return 1;
}

int DoPos(LineWords *) {
    ShowPosition();
    return 1;
}

// The name of "load" and "save": the argument, or the current game file.
void GameFileArgument(LineWords *words, char name[TEXT_BUFFER_BYTES]) {
    const char *word = NextWord(words);
    JoinText(name, TEXT_BUFFER_BYTES, word != nullptr ? word : GameFileName);
}

int DoLoad(LineWords *words) {
    char name[TEXT_BUFFER_BYTES];
    GameFileArgument(words, name);
    FileStatus status = FILE_OK;
    if (!LoadGame(name, &status))
        std::fprintf(stderr, "# error open file %s \n# %s: %s\n", name, name, FileStatusText(status));
    return 1;
}

int DoSave(LineWords *words) {
    char name[TEXT_BUFFER_BYTES];
    GameFileArgument(words, name);
    FileStatus status = FILE_OK;
    if (!SaveGame(name, &status))
        std::fprintf(stderr, "# error write file %s \n# %s: %s\n", name, name, FileStatusText(status));
    return 1;
}

// The result is not shown: the command exercises the evaluation only.
int DoScore(LineWords *) {
    BuildEvalTables();
    Evaluate(-1000000, 1000000);
    return 1;
}

int DoGetmoves(LineWords *) {
    char text[8];
    for (int i = 0; i < Pos.gamePly && i < HISTORY_SLOTS; i++)
        std::printf("%s ", MoveToText(Pos.moveHistory[i], text));
    std::printf("\n");
    return 1;
}

int DoTest(LineWords *) {
    for (int ply = 0; ply <= TEST_LAST_PLY; ply++) {
        int inControl = PlyToMoveNumber(ply) % MOVES_PER_CONTROL;
        if (inControl == 0) std::printf("   ---->");
        std::printf("(%d)%d ", ply, MOVES_PER_CONTROL - inControl);
    }
    std::printf("\n");
    return 1;
}

enum class Match { Equal, Contains, UserMove };

struct Command {
    const char *word;
    Match match;
    int (*run)(LineWords *);
};

// A move of the user: answered, unless in force mode or analysis, which
// analyses the new position instead.
int PlayUserMove(const char *text) {
    Move m;
    if (text == nullptr || !TextToMove(text, &m)) return 0;
    if (!InsertMoveInGame(m, USER_MOVE_SCORE)) return 0;
    PositionChanged();
    if (!ForceMode && !AnalyzeMode) EngineTurn(true);
    return 1;
}

int DoUserMove(LineWords *words) { return PlayUserMove(words->command); }

// Written as a move in coordinates ("e2e4", "e7e8q") or as castling: a word
// the user meant as a move, whether or not the position allows it.
bool LooksLikeMove(const char *word) {
    if (strcmp(word, "o-o") == 0 || strcmp(word, "o-o-o") == 0) return true;
    size_t length = strlen(word);
    return (length == 4 || length == 5) && SquareFromName(word) >= 0 && SquareFromName(word + 2) >= 0;
}

// A move the engine refuses: xboard waits for "Illegal move", the console
// keeps its own line.
void RefuseMove(const char *word) {
    if (XboardMode)
        std::printf("Illegal move: %s\n", word);
    else
        std::fprintf(stderr, "# unknow: %s\n", word);
}

int DoUsermoveWord(LineWords *words) {
    const char *move = NextWord(words);
    if (PlayUserMove(move)) return 1;
    if (!XboardMode || move == nullptr) return 0;
    RefuseMove(move);
    return 1;
}

// In dispatch order: the first entry that matches and handles the line wins.
const Command Commands[] = {
    {"quit", Match::Equal, DoQuit},
    {"help", Match::Contains, DoHelp},
    {"xboard", Match::Equal, DoXboard},
    {"st", Match::Equal, DoSt},
    {"sd", Match::Equal, DoSd},
    {"time", Match::Equal, DoTime},
    {"level", Match::Equal, DoLevel},
    {"otim", Match::Equal, DoOtim},
    {"force", Match::Equal, DoForce},
    {"undo", Match::Equal, DoUndo},
    {"remove", Match::Equal, DoRemove},
    {"redo", Match::Equal, DoRedo},
    {"new", Match::Equal, DoNew},
    {"protover", Match::Equal, DoProtover},
    {"cores", Match::Equal, DoCores},
    {"nps", Match::Equal, DoNps},
    {"deb", Match::Equal, DoDeb},
    {"setboard", Match::Equal, DoSetboard},
    {"variant", Match::Equal, DoVariant},
    {nullptr, Match::UserMove, DoUserMove},
    {"go", Match::Equal, DoGo},
    {"pos", Match::Equal, DoPos},
    {"load", Match::Equal, DoLoad},
    {"save", Match::Equal, DoSave},
    {"score", Match::Equal, DoScore},
    {"getmoves", Match::Equal, DoGetmoves},
    {"test", Match::Equal, DoTest},
    {"ping", Match::Equal, DoPing},
    {"hard", Match::Equal, DoHard},
    {"easy", Match::Equal, DoEasy},
    {"post", Match::Equal, DoPost},
    {"nopost", Match::Equal, DoNopost},
    {"analyze", Match::Equal, DoAnalyze},
    {"exit", Match::Equal, DoExit},
    {".", Match::Equal, DoStatus},
    {"usermove", Match::Equal, DoUsermoveWord},
    {"memory", Match::Equal, DoMemory},
    {"option", Match::Equal, DoOption},
    {"exclude", Match::Equal, DoExclude},
    {"include", Match::Equal, DoInclude},
    {"strength", Match::Equal, DoStrength},
    {"result", Match::Equal, DoNothing},
    {"computer", Match::Equal, DoNothing},
    {"name", Match::Equal, DoNothing},
    {"rating", Match::Equal, DoNothing},
    {"random", Match::Equal, DoNothing},
    {"accepted", Match::Equal, DoNothing},
    {"rejected", Match::Equal, DoNothing},
};

// What may run beside a ponder search without stopping it: nothing that
// changes the position, the game or the tables.
const char *const WHILE_THINKING[] = {"time",     "otim", "post",   "nopost", "ping",     ".",       "hard",
                                      "computer", "name", "rating", "random", "accepted", "rejected"};

// An analysis goes on beside these too: they change nothing it searches with.
const char *const BESIDE_ANALYSIS[] = {"easy", "st", "sd", "nps", "level", "result", "help", "xboard"};
// These change what the search uses (its tables, threads, lines or style) or
// its root moves: the analysis restarts on the same position once they have run.
const char *const RESTART_ANALYSIS[] = {"memory", "cores", "exclude", "include"};
const char *const RESTART_OPTIONS[] = {"MultiPV", "Play Style", "Classic Search", "Clear Hash"};

// The reader acts on "?" alone: it stops the engine's own search at once.
const ReaderWord XBOARD_WORDS[] = {{"?", ReaderStop}};
const ReaderProtocol XBOARD_READER = {
    .words = XBOARD_WORDS,
    .wordCount = int(sizeof XBOARD_WORDS / sizeof XBOARD_WORDS[0]),
    .delimiters = &COMMAND_DELIMITERS,
    .maxLineBytes = LINE_READ_CHARS,
    .cutLongLines = 1,
    .controlBytesAsBlanks = 0,
    .stopAtEnd = 0,
    .answer = nullptr,
    .tooLong = nullptr,
};

bool Matches(const Command &command, const char *word) {
    switch (command.match) {
    case Match::Equal: return strcmp(word, command.word) == 0;
    case Match::Contains: return strstr(word, command.word) != nullptr;
    case Match::UserMove: return true;
    }
    return false;
}

template <size_t N>
bool InList(const char *word, const char *const (&list)[N]) {
    for (const char *entry : list)
        if (strcmp(word, entry) == 0) return true;
    return false;
}

// A word some command takes (the dispatch table's words, not the moves).
bool IsCommandWord(const char *word) {
    for (const Command &command : Commands)
        if (command.match != Match::UserMove && Matches(command, word)) return true;
    return false;
}

// Whether the move reader would try the word as a move (it starts with a
// square's name, or is castling), which needs the board: such a word never
// runs beside an analysis, whose board is in the middle of its search. Only
// the look is judged.
bool MoveReaderTakes(const char *word) { return SquareFromName(word) >= 0 || LooksLikeMove(word); }

void DispatchLine(char *line) {
    LineWords words{line, nullptr};
    const char *word = NextWord(&words);
    if (word == nullptr) return;  // empty, or blanks only
    words.command = word;
    for (const Command &command : Commands) {
        if (Matches(command, word) && command.run(&words)) return;
    }
    if (LooksLikeMove(word))
        RefuseMove(word);
    else
        std::fprintf(stderr, "# unknow: %s\n", word);
}

}  // namespace

DuringAnalysis LineDuringAnalysis(const char *line) {
    char copy[TEXT_BUFFER_BYTES], *rest;
    const char *word = FirstWordOf(line, copy, &rest);
    if (word == nullptr || InList(word, WHILE_THINKING) || InList(word, BESIDE_ANALYSIS))
        return DuringAnalysis::RunsBeside;
    if (InList(word, RESTART_ANALYSIS)) return DuringAnalysis::Restarts;
    if (strcmp(word, "option") == 0) {
        char *name = rest + strspn(rest, " ");
        name[strcspn(name, "=\r\n")] = '\0';
        return InList(name, RESTART_OPTIONS) ? DuringAnalysis::Restarts : DuringAnalysis::RunsBeside;
    }
    // Any other command, and a move, changes the position or the game; a word
    // that is neither is answered as unknown and the search goes on.
    if (IsCommandWord(word) || MoveReaderTakes(word)) return DuringAnalysis::Ends;
    return DuringAnalysis::RunsBeside;
}

namespace {

int RunsWhileThinking(const char *line, int pondering) {
    if (!pondering) return LineDuringAnalysis(line) == DuringAnalysis::RunsBeside;
    char copy[TEXT_BUFFER_BYTES], *rest;
    const char *word = FirstWordOf(line, copy, &rest);
    return word == nullptr || InList(word, WHILE_THINKING);
}

}  // namespace

void CommandLoop() {
    SetLineRunner({.run = DispatchLine, .runsWhileThinking = RunsWhileThinking});
    StartReader(&XBOARD_READER);
    std::string line;
    uint64_t unused = 0;
    LoopEnds = false;
    while (!LoopEnds && NextLine(&line, &unused)) {
        // What the analysis of the position found is learnt while it is still on the board.
        if (LineDuringAnalysis(line.c_str()) == DuringAnalysis::Ends) LearnKeptAnalysis();
        DispatchLine(line.data());
        std::string waiting;
        // The analysis starts once no command waits: on the new position, or
        // on the same one after the line that stopped it.
        if (!LoopEnds && AnalyzeMode && AnalysisPending && !PeekLine(&waiting)) {
            AnalysisPending = 0;
            if (Analyze({.moves = Excluded, .count = ExcludedCount})) AnalysisPending = 1;
        }
    }
    LearnKeptAnalysis();
}
