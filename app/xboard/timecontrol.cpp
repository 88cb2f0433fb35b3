// The front end's time control: reading the times of "level", "st" and "time",
// what "level" and "st" set, and how a "time" command turns the engine's clock
// into a budget under it. The rule itself is the search's (search/budget.h),
// shared with every other front end.
#include "app/xboard/timecontrol.h"

#include "search/budget.h"
#include "util/text.h"

TimeControl Control = {NoControl, 0, 0, 0, 0, 0, 0};

namespace {

// Budgets outside this range are still used, but a person should know.
constexpr int64_t SHORT_BUDGET = 300;   // 3 s
constexpr int64_t LONG_BUDGET = 30000;  // 5 min

// Bounds of what "level" accepts: far beyond any real game, small enough that
// no arithmetic on the times can overflow.
constexpr int64_t MAX_MOVES_PER_PERIOD = 10000;
constexpr int64_t MAX_WHOLE_UNITS = 1000000000;  // minutes of the base, seconds of the increment
constexpr int FRACTION_DIGITS = 6;               // later digits are read but do not count
constexpr int64_t FRACTION_SCALE = 1000000;

constexpr int64_t CENTISECONDS_PER_MINUTE = 6000;
constexpr int64_t CENTISECONDS_PER_SECOND = 100;

// "st" and "time" saturate at the longest time the budget rules count with.
constexpr int64_t MAX_WHOLE_SECONDS = MAX_CENTISECONDS / CENTISECONDS_PER_SECOND;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// An unsigned decimal number at p (digits, then optionally a point and
// digits; at least one digit) times unit, in centiseconds rounded down.
// Returns the text after it, or null when there is no such number or its
// whole part passes MAX_WHOLE_UNITS.
const char *ReadDecimal(const char *p, int64_t unit, int64_t *value) {
    bool anyDigit = false;
    int64_t whole = 0;
    p = ReadDigits(p, MAX_WHOLE_UNITS + 1, &whole, &anyDigit);
    if (whole > MAX_WHOLE_UNITS) return nullptr;
    int64_t fraction = 0, scale = FRACTION_SCALE;
    if (*p == '.') {
        for (p++; IsDigit(*p); p++) {
            anyDigit = true;
            if (scale > 1) {
                scale /= 10;
                fraction += (*p - '0') * scale;
            }
        }
    }
    if (!anyDigit) return nullptr;
    *value = whole * unit + fraction * unit / FRACTION_SCALE;
    return p;
}

int ReadMovesPerPeriod(const char *text, int32_t *moves) {
    // Digits only: no blanks, no sign.
    if (text == nullptr || !IsDigit(*text)) return 0;
    int64_t value = 0;
    const char *end = nullptr;
    ReadInteger(text, NO_BLANKS, MAX_MOVES_PER_PERIOD + 1, &value, &end);
    if (*end != '\0' || value > MAX_MOVES_PER_PERIOD) return 0;
    *moves = int32_t(value);
    return 1;
}

// Minutes, or minutes:seconds.
int ReadBaseTime(const char *text, int64_t *base) {
    if (text == nullptr) return 0;
    int64_t minutes = 0, seconds = 0;
    const char *p = ReadDecimal(text, CENTISECONDS_PER_MINUTE, &minutes);
    if (p == nullptr) return 0;
    if (*p == ':') p = ReadDecimal(p + 1, CENTISECONDS_PER_SECOND, &seconds);
    if (p == nullptr || *p != '\0') return 0;
    *base = minutes + seconds;
    return 1;
}

int ReadIncrement(const char *text, int64_t *increment) {
    if (text == nullptr) return 0;
    const char *p = ReadDecimal(text, CENTISECONDS_PER_SECOND, increment);
    return p != nullptr && *p == '\0';
}

}  // namespace

// The seconds are read as a decimal text, not as a double, so that an exact
// half of a centisecond (0.005, 0.015) goes to the even neighbour as written.
int SecondsToCentiseconds(const char *text, int64_t *budget) {
    if (text == nullptr) return 0;
    bool negative = false;
    bool anyDigit = false;
    int64_t whole = 0;
    const char *p =
        ReadDigits(SkipBlanksAndSign(text, WHITE_SPACE, &negative), MAX_WHOLE_SECONDS, &whole, &anyDigit);
    int fraction[2] = {0, 0};  // tenths and hundredths
    int firstDropped = 0;      // the thousandths digit decides the rounding...
    bool restNonZero = false;  // ...and any later digit breaks a tie upwards
    if (*p == '.') {
        p++;
        for (int i = 0; IsDigit(*p); i++, p++) {
            anyDigit = true;
            int digit = *p - '0';
            if (i < 2)
                fraction[i] = digit;
            else if (i == 2)
                firstDropped = digit;
            else if (digit != 0)
                restNonZero = true;
        }
    }
    if (!anyDigit) return 0;
    int64_t centiseconds = whole * 100 + fraction[0] * 10 + fraction[1];
    bool roundUp = firstDropped > 5 || (firstDropped == 5 && (restNonZero || (centiseconds & 1)));
    if (roundUp && centiseconds < MAX_CENTISECONDS) centiseconds += 1;
    *budget = negative ? -centiseconds : centiseconds;
    return 1;
}

int ReadCentiseconds(const char *text, int64_t *centiseconds) {
    return ReadInteger(text, WHITE_SPACE, MAX_CENTISECONDS, centiseconds);
}

int ParseLevel(const char *moves, const char *base, const char *increment, TimeControl *control) {
    TimeControl level = *control;
    if (!ReadMovesPerPeriod(moves, &level.movesPerPeriod) || !ReadBaseTime(base, &level.base) ||
        !ReadIncrement(increment, &level.increment))
        return 0;
    level.kind = LevelControl;
    *control = level;
    return 1;
}

namespace {

// The budget under a control when the engine has made movesPlayed moves.
int64_t ControlBudget(const TimeControl &control, int64_t clockLeft, int movesPlayed) {
    if (control.kind == LevelControl)
        return MoveBudget(clockLeft, control.increment, control.movesPerPeriod, movesPlayed, 0);
    // "st 0" or less asked for no thinking at all; the clock cannot raise that.
    if (control.fixedTime <= 0) return control.fixedTime;
    return MoveBudget(clockLeft, 0, 0, movesPlayed, control.fixedTime);
}

}  // namespace

int64_t BudgetAtTime(TimeControl *control, int64_t clockLeft, int gamePly) {
    if (control->kind == NoControl) return RepeatedControlBudget(clockLeft, gamePly);
    control->clockLeft = clockLeft;
    control->clockPending = 1;
    // With the opponent to move, the engine has made half the plies rounded up.
    return ControlBudget(*control, clockLeft, PlyToMoveNumber(gamePly));
}

int64_t BudgetAtTurn(TimeControl *control, int gamePly, int64_t budget) {
    if (control->kind == NoControl || !control->clockPending) return budget;
    control->clockPending = 0;
    // With the engine to move, it has made half the plies rounded down, since
    // the game or its set-up position began. Counting at the turn keeps a
    // period's last move right whether "go" or the opponent's move follows "time".
    return ControlBudget(*control, control->clockLeft, gamePly > 0 ? gamePly / 2 : 0);
}

int64_t CeilingAtTurn(const TimeControl &control, int gamePly) {
    if (control.kind != LevelControl) return 0;
    return MoveCeiling(control.clockLeft, control.increment, control.movesPerPeriod,
                       gamePly > 0 ? gamePly / 2 : 0, 0);
}

const char *BudgetWarning(int64_t budget) {
    if (budget < SHORT_BUDGET) return "# warning:  time is < 3 sec \n";
    if (budget > LONG_BUDGET) return "# warning:  time is > 5 min \n";
    return nullptr;
}
