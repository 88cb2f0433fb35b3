// The UCI options. Their defaults are the configuration's settings, so that
// tarnvik and tarnvik-uci in one directory start out alike; a value the engine
// cannot take is refused with an "info string" and the option keeps its value.
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "app/hashsize.h"
#include "app/learnfile.h"
#include "app/startup.h"
#include "app/uci/uci.h"
#include "config/config.h"
#include "eval/eval.h"
#include "search/budget.h"
#include "search/search.h"
#include "search/trans.h"

UciSettings Settings;

namespace {

constexpr int NAME_BYTES = 64;
constexpr int VALUE_BYTES = 64;
constexpr int STYLE_NAME_BYTES = 24;
constexpr int64_t MAX_MOVE_OVERHEAD_MS = 5000;

int ReadCheck(const char *value, int *out) {
    if (strcasecmp(value, "true") == 0)
        *out = 1;
    else if (strcasecmp(value, "false") == 0)
        *out = 0;
    else
        return 0;
    return 1;
}

void Refuse(const char *name, const char *value) {
    char shown[ECHO_BYTES];
    UciSend("info string %s: value \"%s\" refused, it stays as it was", name,
            Printable(value, shown, sizeof shown));
}

void SetHash(const char *value) {
    int64_t mib = 0;
    int power =
        ReadNumber(value, &mib) && mib <= HashMiBOfPower(LARGEST_HASH_POWER) ? HashPowerForMiB(mib) : 0;
    if (power == 0) {
        Refuse("Hash", value);
        return;
    }
    // Every page is mapped before the next command is read, so the "readyok"
    // that follows comes once the tables are ready for the search. Tables of
    // the size in force stay as they are: interfaces send the size before
    // every game, and making them again would cost that time each time.
    int made = power == HashPowerInForce() ? power : ResizeHashTables(power, Settings.threads);
    Settings.hashMiB = HashMiBOfPower(made);
    if (made != power)
        UciSend("info string Hash: no memory for %" PRId64 " MB, %" PRId64 " MB in use",
                HashMiBOfPower(power), Settings.hashMiB);
    else if (Settings.hashMiB != mib)
        UciSend("info string Hash: %" PRId64 " MB in use (the tables come in powers of two)",
                Settings.hashMiB);
}

// The style names as the GUI sees them: a blank becomes a hyphen, since "min"
// and "max" are words of the option syntax and a GUI would cut "min max" there.
const char *ShownStyleName(int style, char *out, size_t size) {
    std::snprintf(out, size, "%s", PlayStyleName[style]);
    for (char *p = out; *p != '\0'; p++)
        if (*p == ' ') *p = '-';
    return out;
}

// The name as shown or as the configuration spells it, in any case: hyphens
// read as blanks (no style's name holds a hyphen) and letters in lower case.
void SetPlayStyle(const char *value) {
    char name[STYLE_NAME_BYTES];
    size_t length = strnlen(value, sizeof name);
    int style = UNKNOWN_PLAY_STYLE;
    if (length < sizeof name) {
        for (size_t i = 0; i <= length; i++)
            name[i] = value[i] == '-' ? ' ' : char(std::tolower(static_cast<unsigned char>(value[i])));
        style = FindPlayStyle(name);
    }
    if (style == UNKNOWN_PLAY_STYLE)
        Refuse("Play Style", value);
    else
        Settings.playStyle = style;
}

// A spin option's number within its bounds; refused with the option's name otherwise.
int ReadSpin(const char *name, const char *value, int64_t low, int64_t high, int64_t *out) {
    if (ReadNumber(value, out) && *out >= low && *out <= high) return 1;
    Refuse(name, value);
    return 0;
}

void SetMoveOverhead(const char *value) {
    int64_t ms = 0;
    if (ReadSpin("Move Overhead", value, 0, MAX_MOVE_OVERHEAD_MS, &ms)) Settings.moveOverheadMs = ms;
}

void SetMultiPv(const char *value) {
    int64_t lines = 0;
    if (ReadSpin("MultiPV", value, 1, MAX_MULTI_PV, &lines)) Settings.multiPv = int(lines);
}

void SetThreads(const char *value) {
    int64_t threads = 0;
    if (!ReadSpin("Threads", value, 1, MAX_SEARCH_THREADS, &threads)) return;
    Settings.threads = SearchThreadsFor(int(threads));
    if (Settings.threads < threads)
        UciSend("info string Threads: %d in use, one per CPU this engine may run on", Settings.threads);
}

void SetElo(const char *value) {
    int64_t elo = 0;
    if (ReadSpin("UCI_Elo", value, STRENGTH_MIN_ELO, STRENGTH_FULL_ELO, &elo)) Settings.elo = int(elo);
}

void SetCheck(const char *name, const char *value, int *setting) {
    if (!ReadCheck(value, setting)) Refuse(name, value);
}

}  // namespace

void InitSettings() {
    Settings.hashMiB = HashMiBOfPower(HashPowerInForce());
    Settings.ownBook = strcmp(GetConfigValue("book move"), "auto") == 0;
    Settings.learn = ConfiguredLearnWrite() != LEARN_WRITE_DISABLED;
    Settings.ponder = 0;
    Settings.moveOverheadMs = LAG_RESERVE * 10;
    Settings.multiPv = 1;
    Settings.threads = ConfiguredThreads();
    Settings.chess960 = 0;
    Settings.classicSearch = ConfiguredClassicSearch();
    Settings.limitStrength = ConfiguredStrength() != 0;
    Settings.elo = Settings.limitStrength ? ConfiguredStrength() : STRENGTH_FULL_ELO;
    // A style the configuration does not name leaves the one in force, as a search would.
    Settings.playStyle = FindPlayStyle(GetConfigValue("play style"));
    if (Settings.playStyle == UNKNOWN_PLAY_STYLE)
        Settings.playStyle = PlayStyle >= 0 && PlayStyle < PLAY_STYLES ? PlayStyle : AttackMid;
}

void SendOptions() {
    UciSend("option name Hash type spin default %" PRId64 " min %" PRId64 " max %" PRId64, Settings.hashMiB,
            HashMiBOfPower(SMALLEST_HASH_POWER), HashMiBOfPower(LARGEST_HASH_POWER));
    UciSend("option name Threads type spin default %d min 1 max %d", Settings.threads, MAX_SEARCH_THREADS);
    UciSend("option name Ponder type check default %s", Settings.ponder ? "true" : "false");
    UciSend("option name OwnBook type check default %s", Settings.ownBook ? "true" : "false");
    char styles[256], name[STYLE_NAME_BYTES];
    int used = 0;
    for (int style = 0; style < PLAY_STYLES; style++)
        used += std::snprintf(styles + used, sizeof styles - size_t(used), " var %s",
                              ShownStyleName(style, name, sizeof name));
    UciSend("option name Play Style type combo default %s%s",
            ShownStyleName(Settings.playStyle, name, sizeof name), styles);
    UciSend("option name Learn type check default %s", Settings.learn ? "true" : "false");
    UciSend("option name Clear Hash type button");
    UciSend("option name MultiPV type spin default %d min 1 max %d", Settings.multiPv, MAX_MULTI_PV);
    UciSend("option name Move Overhead type spin default %" PRId64 " min 0 max %" PRId64,
            Settings.moveOverheadMs, MAX_MOVE_OVERHEAD_MS);
    UciSend("option name Classic Search type check default %s", Settings.classicSearch ? "true" : "false");
    UciSend("option name UCI_Chess960 type check default false");
    UciSend("option name UCI_LimitStrength type check default %s", Settings.limitStrength ? "true" : "false");
    UciSend("option name UCI_Elo type spin default %d min %d max %d", Settings.elo, STRENGTH_MIN_ELO,
            STRENGTH_FULL_ELO);
}

void SetOption(char *rest) {
    char *cursor = rest;
    char *word = NextWord(&cursor);
    char name[NAME_BYTES], value[VALUE_BYTES];
    if (word == nullptr || strcasecmp(word, "name") != 0 || !JoinWords(&cursor, "value", name, sizeof name) ||
        name[0] == '\0') {
        UciSend("info string setoption: expected \"setoption name NAME [value VALUE]\"");
        return;
    }
    if (!JoinWords(&cursor, nullptr, value, sizeof value)) {
        Refuse(name, "(too long)");
        return;
    }
    if (strcasecmp(name, "Hash") == 0)
        SetHash(value);
    else if (strcasecmp(name, "Threads") == 0)
        SetThreads(value);
    else if (strcasecmp(name, "OwnBook") == 0)
        SetCheck("OwnBook", value, &Settings.ownBook);
    else if (strcasecmp(name, "Learn") == 0)
        SetCheck("Learn", value, &Settings.learn);
    else if (strcasecmp(name, "Classic Search") == 0)
        SetCheck("Classic Search", value, &Settings.classicSearch);
    else if (strcasecmp(name, "Ponder") == 0)
        SetCheck("Ponder", value, &Settings.ponder);
    else if (strcasecmp(name, "Play Style") == 0)
        SetPlayStyle(value);
    else if (strcasecmp(name, "MultiPV") == 0)
        SetMultiPv(value);
    else if (strcasecmp(name, "Move Overhead") == 0)
        SetMoveOverhead(value);
    else if (strcasecmp(name, "UCI_Chess960") == 0)
        SetCheck("UCI_Chess960", value, &Settings.chess960);
    else if (strcasecmp(name, "UCI_LimitStrength") == 0)
        SetCheck("UCI_LimitStrength", value, &Settings.limitStrength);
    else if (strcasecmp(name, "UCI_Elo") == 0)
        SetElo(value);
    else if (strcasecmp(name, "Clear Hash") == 0)
        ClearTrans();
    else {
        char shown[ECHO_BYTES];
        UciSend("info string setoption: no option named \"%s\"", Printable(name, shown, sizeof shown));
    }
}
