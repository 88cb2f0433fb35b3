// The time control an interface set with "level" or "st", kept by the command
// loop until the next one (a new game keeps it), and the budget a "time"
// command gives under it. Without either, "time" keeps the 40-move rule. The
// commands' text is read here; the search receives figures only.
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
    int64_t clockLeft;       // the engine's clock at the last "time"...
    int32_t clockPending;    // ...1 until the engine's turn has counted its budget from it
};

extern TimeControl Control;

// The three arguments of "level": moves per period (a whole number), base time
// (minutes, or minutes:seconds) and increment (seconds); fractions allowed.
// 1 with *control set to that level, 0 for anything else (*control untouched).
int ParseLevel(const char *moves, const char *base, const char *increment, TimeControl *control);

// The budget of "st": 0, leaving *budget alone, when the text does not start
// with a number.
int SecondsToCentiseconds(const char *text, int64_t *budget);
// The whole number of centiseconds a "time" command gives (sign allowed,
// saturated, trailing text ignored); 0, leaving *centiseconds alone, without one.
int ReadCentiseconds(const char *text, int64_t *centiseconds);

// "time": the budget when the engine's clock shows clockLeft centiseconds and
// the game record holds gamePly plies. Without a control that is the budget
// of the engine's next move. Under one it assumes the opponent moves first, as
// an interface's "time" is followed by the opponent's move, and the reading is
// kept for the engine's turn, which counts the budget again.
int64_t BudgetAtTime(TimeControl *control, int64_t clockLeft, int gamePly);
// The engine's turn, with the engine to move: the budget from the reading of
// the last "time" under the control in force, once; otherwise budget as it is.
int64_t BudgetAtTurn(TimeControl *control, int gamePly, int64_t budget);

// How far a hard move may stretch its budget at the engine's turn, from the
// same reading of the clock as its budget; 0 (the budget is the limit) but
// under a "level".
int64_t CeilingAtTurn(const TimeControl &control, int gamePly);

// The warning line for a budget a person should know about, or null.
const char *BudgetWarning(int64_t budget);
