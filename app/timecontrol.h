// The time control an interface set with "level" or "st", kept by the command
// loop until the next one (a new game keeps it), and the budget a "time"
// command gives under it. Without either, "time" keeps the 40-move rule.
#pragma once

#include <cstdint>

enum ControlKind : int32_t {
    NoControl = 0,     // no "level" or "st" yet: "time" assumes 40 moves, repeated
    LevelControl = 1,  // "level": moves per period, base time, increment
    FixedControl = 2,  // "st" was the last control: a fixed time per move
};

struct TimeControl {
    int32_t kind;            // a ControlKind
    int32_t movesPerPeriod;  // 0: the base time is for the rest of the game
    int64_t base;            // centiseconds of a period
    int64_t increment;       // centiseconds gained with every move
    int64_t fixedTime;       // centiseconds of the last "st"
};

extern TimeControl Control;

// The three arguments of "level": moves per period (a whole number), base time
// (minutes, or minutes:seconds) and increment (seconds); fractions allowed.
// 1 with *control set to that level, 0 for anything else (*control untouched).
int ParseLevel(const char *moves, const char *base, const char *increment, TimeControl *control);

// The budget of the next move when the engine's clock shows clockLeft
// centiseconds and the game record holds gamePly plies.
int64_t BudgetUnderControl(const TimeControl &control, int64_t clockLeft, int gamePly);

// The warning line for a budget a person should know about, or null.
const char *BudgetWarning(int64_t budget);
