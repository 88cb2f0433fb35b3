// The front end's time control (reading "level", "st" and "time", and the
// budget under them), the resign rule and the console's report line of the
// search.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/xboard/game.h"
#include "app/xboard/searchline.h"
#include "app/xboard/timecontrol.h"
#include "board/board.h"
#include "board/gamerecord.h"
#include "board/position.h"

namespace {

TEST(ClockText, StSecondsRoundToTheNearestCentisecondHalvesToEven) {
    struct Case {
        const char *text;
        int64_t centiseconds;
    } cases[] = {
        {"7.5", 750},
        {"10", 1000},
        {"0.004", 0},
        {"0.005", 0},  // tie goes to even 0
        {"0.015", 2},
        {"0.025", 2},
        {"0.0251", 3},
        {"0.0149", 1},
        {"0.006", 1},
        {"1.999", 200},
        {".5", 50},
        {"3.", 300},
        {"-1.5", -150},
        {"2.5junk", 250},
        {"99999999999999999999999", 100000000000000LL},
    };
    for (const Case &c : cases) {
        int64_t budget = -7;
        EXPECT_EQ(SecondsToCentiseconds(c.text, &budget), 1) << c.text;
        EXPECT_EQ(budget, c.centiseconds) << c.text;
    }
    for (const char *notANumber : {"", "abc", ".", "-", "x7"}) {
        int64_t budget = 123;
        EXPECT_EQ(SecondsToCentiseconds(notANumber, &budget), 0) << notANumber;
        EXPECT_EQ(budget, 123);
    }
    int64_t budget = 123;
    EXPECT_EQ(SecondsToCentiseconds(nullptr, &budget), 0);
}

TEST(ClockText, TimeReadsWholeCentisecondsSaturated) {
    struct Case {
        const char *text;
        int64_t centiseconds;
    } cases[] = {
        {"30000", 30000},
        {"1001", 1001},
        {"-5", -5},
        {"250ms", 250},
        {"99999999999999999999", 100000000000000LL},  // saturated, no overflow
    };
    for (const Case &c : cases) {
        int64_t left = -7;
        EXPECT_EQ(ReadCentiseconds(c.text, &left), 1) << c.text;
        EXPECT_EQ(left, c.centiseconds) << c.text;
    }
    int64_t left = 123;
    EXPECT_EQ(ReadCentiseconds("soon", &left), 0);
    EXPECT_EQ(ReadCentiseconds(nullptr, &left), 0);
    EXPECT_EQ(left, 123);
}

TEST(Level, ReadsMovesBaseAndIncrementOrKeepsTheControl) {
    struct Case {
        const char *moves, *base, *increment;
        int32_t movesPerPeriod;
        int64_t baseTime, incrementTime;  // centiseconds
    } valid[] = {
        {"0", "1", "0", 0, 6000, 0},
        {"40", "5", "0", 40, 30000, 0},
        {"0", "2", "1", 0, 12000, 100},
        {"40", "0:30", "0", 40, 3000, 0},
        {"0", "1:05.5", "0.25", 0, 6550, 25},
        {"0", "0.5", "1.5", 0, 3000, 150},
        {"0", "0", "3", 0, 0, 300},
        {"10000", "1000000000", "1000000000", 10000, 6000000000000, 100000000000},
    };
    for (const Case &c : valid) {
        TimeControl control = {FixedControl, 7, 7, 7, 250, 0, 0};
        ASSERT_EQ(ParseLevel(c.moves, c.base, c.increment, &control), 1)
            << c.moves << " " << c.base << " " << c.increment;
        EXPECT_EQ(control.kind, LevelControl);
        EXPECT_EQ(control.movesPerPeriod, c.movesPerPeriod) << c.base;
        EXPECT_EQ(control.base, c.baseTime) << c.base;
        EXPECT_EQ(control.increment, c.incrementTime) << c.increment;
    }
    const char *malformed[][3] = {
        {nullptr, nullptr, nullptr},
        {"40", "5", nullptr},
        {"-1", "5", "0"},
        {"40", "-5", "0"},
        {"40", "5", "-1"},
        {"4x", "5", "0"},
        {"40", "5m", "0"},
        {"40", "1:", "0"},
        {"40", ":30", "0"},
        {"40", "1:30:00", "0"},
        {"40", "5", "1s"},
        {"", "5", "0"},
        {"10001", "5", "0"},
        {"0", "1000000001", "0"},
        {"0", "5", "99999999999999999999"},
        {"0", ".", "0"},
    };
    for (const auto &words : malformed) {
        TimeControl control = {FixedControl, 7, 7, 7, 250, 0, 0};
        EXPECT_EQ(ParseLevel(words[0], words[1], words[2], &control), 0)
            << (words[0] ? words[0] : "-") << " " << (words[1] ? words[1] : "-") << " "
            << (words[2] ? words[2] : "-");
        EXPECT_EQ(control.kind, FixedControl);
        EXPECT_EQ(control.movesPerPeriod, 7);
        EXPECT_EQ(control.base, 7);
        EXPECT_EQ(control.fixedTime, 250);
    }
}

// "time" comes with the opponent to move (its move follows) or with the engine
// to move ("go" follows); the budget the engine's turn uses must be the same.
TEST(Level, TimeGivesTheBudgetOfTheControlInForce) {
    const TimeControl none = {NoControl, 0, 0, 0, 0, 0, 0};
    const TimeControl sudden = {LevelControl, 0, 6000, 0, 0, 0, 0};
    const TimeControl forty = {LevelControl, 40, 6000, 0, 0, 0, 0};
    const TimeControl increment = {LevelControl, 0, 12000, 100, 0, 0, 0};
    const TimeControl st2 = {FixedControl, 0, 0, 0, 200, 0, 0};
    const TimeControl st0 = {FixedControl, 0, 0, 0, 0, 0, 0};
    const char *const SHORT = "# warning:  time is < 3 sec \n";
    const char *const LONG = "# warning:  time is > 5 min \n";
    struct Case {
        const char *what;
        const TimeControl *control;
        int64_t clock;
        int timePly, turnPly;  // the record's plies at "time" and at the engine's turn
        int64_t budget;        // of the turn
        const char *warning;   // of "time"
    } cases[] = {
        // Without a control, 40 moves repeated, counted from the move number at "time".
        {"no control, start", &none, 30000, 0, 0, 750, nullptr},
        {"no control, ply 78", &none, 30000, 78, 79, 30000, nullptr},
        {"no control, short", &none, 1000, 0, 0, 25, SHORT},
        {"no control, long", &none, 2000000, 0, 1, 50000, LONG},
        // Moves per period: the engine's own moves count.
        {"40/1, white's first on go", &forty, 6000, 0, 0, (6000 - 20 - 39 * 5) / 40, SHORT},
        {"40/1, black's first", &forty, 6000, 0, 1, (6000 - 20 - 39 * 5) / 40, SHORT},
        {"40/1, white's 40th", &forty, 800, 77, 78, 780, nullptr},
        {"40/1, white's 41st starts a period", &forty, 6000, 79, 80, (6000 - 20 - 39 * 5) / 40, SHORT},
        {"40/1, black's 40th", &forty, 800, 78, 79, 780, nullptr},
        {"40/1, black's 40th on go", &forty, 800, 79, 79, 780, SHORT},  // "time" guessed the 41st
        {"40/1, black's 41st on go", &forty, 6000, 81, 81, (6000 - 20 - 39 * 5) / 40, SHORT},
        // Sudden death and increments.
        {"sudden death at the start", &sudden, 6000, 0, 0, (6000 - 20 - 149 * 5) / 30, SHORT},
        {"sudden death, last seconds", &sudden, 300, 240, 241, (300 - 20 - 29 * 5) / 30, SHORT},
        {"2+1", &increment, 12000, 20, 21, (12000 - 20) / 30 + 75, nullptr},
        // "st" followed by "time": the fixed time unless the clock is shorter.
        {"st 2, time 200", &st2, 200, 40, 41, 200, SHORT},
        {"st 2, time 90000", &st2, 90000, 40, 41, 200, SHORT},
        {"st 2, time 100", &st2, 100, 40, 41, 80, SHORT},
        {"st 0, time 90000", &st0, 90000, 0, 0, 0, SHORT},
    };
    for (const Case &c : cases) {
        TimeControl control = *c.control;
        int64_t atTime = BudgetAtTime(&control, c.clock, c.timePly);
        EXPECT_STREQ(BudgetWarning(atTime), c.warning) << c.what;
        EXPECT_EQ(BudgetAtTurn(&control, c.turnPly, atTime), c.budget) << c.what;
        // A second turn without a new "time" keeps what it was given.
        EXPECT_EQ(BudgetAtTurn(&control, c.turnPly + 2, 123), 123) << c.what;
    }
}

TEST(ResignRule, CountsFallingEngineScoresAtOrBelowAQueen) {
    struct Case {
        std::vector<int32_t> engineScores;  // the engine's moves, in odd slots
        int expected;
    } cases[] = {
        {{-5000, -10000, -11000, -12000, -13000, -14000}, 4},
        {{-10000, -11000, -12000, -13000, -14000, -15000}, 5},  // a longer run no longer counts 4
        {{-9999, -20000, -30000}, 1},                           // the earlier score must be <= -10000
        {{-12000, -12000, -13000}, 1},                          // equal scores end the run
        {{-20000, -15000}, 0},                                  // rising
        {{0, -20000, -30000}, 1},                               // a book move (0) ends the run
        {{-30000}, 0},
    };
    for (const Case &c : cases) {
        for (int32_t &score : Pos.scoreHistory) score = USER_MOVE_SCORE;
        int slot = 1;
        for (int32_t score : c.engineScores) {
            Pos.scoreHistory[slot] = score;
            slot += 2;
        }
        EXPECT_EQ(CountLosingMoves(slot - 2), c.expected) << c.engineScores.size() << " moves";
    }
    // Slots 0 and 1 have nothing two plies before them.
    EXPECT_EQ(CountLosingMoves(1), 0);
    EXPECT_EQ(CountLosingMoves(0), 0);
}

TEST(ConsoleReport, LineHasFixedColumnsAndAtMost14Moves) {
    Move e2e4 = MakeMoveWord(Pawn, 52, 36), e7e5 = MakeMoveWord(Pawn, 12, 28);
    Move e7e8q = MakeMoveWord(Queen, 12, 4) | PROMOTION;
    Move two[] = {e2e4, e7e5, 0};
    Move promotion[] = {e7e8q, 0};
    Move twenty[21] = {};
    for (int i = 0; i < 20; ++i) twenty[i] = i % 2 ? e7e5 : e2e4;
    std::string fourteen;
    for (int i = 0; i < 14; ++i) fourteen += i % 2 ? "e7e5 " : "e2e4 ";
    // A proven mate shows as xboard's 100000 + N (mated: -100000 - N); a
    // bound at a mate score is no proof and shows as its number, and a lower
    // bound ends in xboard's "!".
    struct Case {
        int depth, score, bound;
        int64_t elapsed;
        uint64_t nodes;
        const Move *line;
        std::string text;
    } cases[] = {
        {7, 1234, ExactScore, 345, 123456, two, " 7  123  345     123456 e2e4 e7e5 "},
        {7, -1234, ExactScore, 345, 123456, two, " 7 -123  345     123456 e2e4 e7e5 "},
        {5, MATE_SCORE - 5, ExactScore, 0, 0, promotion, " 5 100003    0          0 e7e8q "},
        {5, MATE_SCORE - 1, ExactScore, 0, 0, promotion, " 5 100001    0          0 e7e8q "},
        {6, 4 - MATE_SCORE, ExactScore, 0, 0, two, " 6 -100002    0          0 e2e4 e7e5 "},
        {5, MATE_SCORE - 5, LowerBoundScore, 0, 0, promotion, " 5 99999    0          0 e7e8q!"},
        {4, 250, LowerBoundScore, 0, 0, two, " 4   25    0          0 e2e4 e7e5!"},
        {9, MATE_BOUND, ExactScore, 0, 0, promotion, " 9 99990    0          0 e7e8q "},
        {12, 0, ExactScore, 10, 99999999999ULL, twenty, "12    0   10 99999999999 " + fourteen},
    };
    for (const Case &c : cases) {
        char buffer[REPORT_LINE_BYTES];
        EXPECT_EQ(FormatSearchLine(buffer, {c.depth, c.score, c.bound, c.elapsed, c.nodes, c.line, 1, 0}),
                  c.text);
    }
}

}  // namespace
