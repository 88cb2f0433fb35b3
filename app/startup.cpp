// The frame of one run: the console, the banner, building the tables and
// loading the data files (where they are is app/datafiles.cpp; the learn
// file's part and the second-instance marker are app/learnfile.cpp).
#include "app/startup.h"

#include <cstdio>
#include <cstring>

#include "app/datafiles.h"
#include "app/hashsize.h"
#include "app/learnfile.h"
#include "board/board.h"
#include "book/book.h"
#include "config/config.h"
#include "eval/eval.h"
#include "search/search.h"
#include "search/strength.h"
#include "search/trans.h"
#include "util/text.h"

namespace {

constexpr const char *VERSION_TEXT = "3.2.x.s.x";
constexpr const char *BUILD_DATE_TEXT = "Sep 14 2011";

}  // namespace

int InitEngine(FILE *messages) {
    InitAttackTables();
    int hashSize = 0;
    if (!ReadHashSize(GetConfigValue("hash size"), &hashSize, messages)) return 0;
    // Tables larger than the machine can give would not let the engine start:
    // the largest that fit are made instead, and the setting's fate is told.
    int fitting = hashSize;
    while (fitting >= HASH_SIZE_MIN && !HashSizeFits(fitting)) fitting -= 2;
    if (fitting < HASH_SIZE_MIN) fitting = hashSize;  // HashInit reports why not
    if (fitting != hashSize)
        std::fprintf(stderr, "# error: \"hash size\"=%d needs more memory than the machine has; %d in use \n",
                     hashSize, fitting);
    if (!HashInit(fitting, ConfiguredThreads(), messages)) return 0;
    BuildEvalTables();
    return 1;
}

SearchInput PlayInput(int64_t budget) {
    SearchInput input = {};
    input.budget = budget;
    input.useBook = strcmp(GetConfigValue("book move"), "auto") == 0;
    input.playStyle = FindPlayStyle(GetConfigValue("play style"));
    input.lastIteration = LAST_ITERATION;
    input.threads = ConfiguredThreads();
    input.strengthElo = ConfiguredStrength();
    input.paceLimited = 1;
    input.classicSearch = ConfiguredClassicSearch();
    return input;
}

int ReportUnknownPlayStyle() {
    const int style = PlayStyle >= 0 && PlayStyle < PLAY_STYLES ? PlayStyle : AttackMid;
    std::fprintf(stderr, "# error: play style unknow \n");
    std::fprintf(stderr, "#        use default play style - <%s> \n", PlayStyleName[style]);
    return style;
}

int ConfiguredStrength() {
    int64_t elo = 0;
    ReadInteger(GetConfigValue("strength"), WHITE_SPACE, STRENGTH_FULL_ELO, &elo);
    return StrengthLevelOf(elo);
}

int ConfiguredClassicSearch() {
    const char *cursor = GetConfigValue("search"), *word = nullptr;
    size_t length = 0;
    if (!FindWord(&cursor, WHITE_SPACE, &word, &length)) return 0;
    const int classic = length == 7 && strncmp(word, "classic", 7) == 0;
    return classic && !FindWord(&cursor, WHITE_SPACE, &word, &length);
}

int ConfiguredThreads() {
    int64_t threads = 1;
    ReadInteger(GetConfigValue("threads"), WHITE_SPACE, MAX_SEARCH_THREADS, &threads);
    return SearchThreadsFor(int(threads));
}

void MakeConsoleUnbuffered() {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stdin, nullptr, _IONBF, 0);
}

const char *EngineVersion() { return VERSION_TEXT; }

void PrintBanner(FILE *messages) {
    std::fprintf(messages, "# Chess, %s, %s \n", VERSION_TEXT, BUILD_DATE_TEXT);
    if (SecondInstance == 2) std::fprintf(messages, "# warning: tarnvik(2): learn file write disable \n");
}

namespace {

// Set when the run found no configuration and took the front end's built-in
// settings: a missing book then means no book positions rather than no start.
int BuiltInSettings = 0;

// The configuration file, else, when there is none anywhere and the front end
// has settings of its own, those. A name that is there but refused (a
// directory, a device, a dangling link) stays an error: the user put it there.
int LoadSettings(const char *builtInConfig) {
    const char *path = MakeFilePath(DataDir, CONFIG_FILE_NAME);
    if (ReadConfig(path)) return 1;
    if (builtInConfig == nullptr || NameExists(path) || !ReadConfigText(builtInConfig)) {
        std::fputs("conf.file not found\n", stderr);
        return 0;
    }
    BuiltInSettings = 1;
    char exeDir[TEXT_BUFFER_BYTES];
    const char *looked = ExecutableDir(exeDir, sizeof exeDir) ? exeDir : DataDir[0] != '\0' ? DataDir : "./";
    std::fprintf(stderr,
                 "# %s not found in %s nor in the installed data folder: built-in settings as shipped\n",
                 CONFIG_FILE_NAME, looked);
    return 1;
}

}  // namespace

int LoadEngine(FILE *messages, const char *builtInConfig) {
    FindDataDirs();
    if (!LoadSettings(builtInConfig)) return 0;
    return InitEngine(messages) && SetStartPosition() && LoadLearnedOrBook(messages, BuiltInSettings);
}

void PrintPrompts() {
    std::printf("# <help> - help \n");
    std::printf("# move: ? \n");
}
