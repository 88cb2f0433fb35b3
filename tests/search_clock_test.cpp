// The search clock and its report: the stop rule, the node limit's stop and
// what a new best line keeps and reports.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "board/board.h"
#include "board/gamerecord.h"
#include "search/clock.h"
#include "search/report.h"
#include "tests/search_support.h"

namespace {

class ClockAndReport : public SearchNodeTest {};

TEST_F(ClockAndReport, ClockStopsAtNinetyFivePercentOfTheBudget) {
    EXPECT_EQ(StopThreshold(750), 712);
    EXPECT_EQ(StopThreshold(-750), -712);
    EXPECT_EQ(StopThreshold(INT64_MAX), INT64_MAX / 100 * 95 + INT64_MAX % 100 * 95 / 100);
    // A positive budget never truncates to no time at all.
    EXPECT_EQ(StopThreshold(1), 1);
    EXPECT_EQ(StopThreshold(2), 1);
    EXPECT_EQ(StopThreshold(21), 19);
    EXPECT_EQ(StopThreshold(0), 0);

    // A positive budget, however small, waits for the first complete
    // iteration: a scored root move alone was compared with nothing.
    for (int64_t budget : {int64_t(750), int64_t(1)}) {
        DecisionInput.budget = budget;
        StopFlag = 0;
        ClockStart = ReadClock() - 713;
        BestMove = 0;
        CompletedDepth = 0;
        EXPECT_EQ(TestClock(), 0) << budget;
        BestMove = Parse("e2e4");
        EXPECT_EQ(TestClock(), 0) << budget;
        CompletedDepth = FIRST_ITERATION;
        EXPECT_EQ(TestClock(), 1) << budget;
    }
    DecisionInput.budget = 750;
    StopFlag = 0;
    ClockStart = ReadClock() - 650;
    EXPECT_EQ(TestClock(), 0);
    // A clock that jumped back restarts the decision's time instead of going negative.
    ClockStart = ReadClock() + 100000;
    EXPECT_EQ(TestClock(), 0);
    EXPECT_EQ(ClockStart, ClockNow);

    // With no budget the first reading stops the search, CLOCK_CHECK_NODES in,
    // scored move or not.
    BestMove = 0;
    CompletedDepth = 0;
    DecisionInput.budget = 0;
    NodeCount = 0;
    NextClockTest = CLOCK_CHECK_NODES;
    StopFlag = 0;
    ClockStart = ReadClock();
    int stops = 0;
    for (uint64_t i = 1; i < CLOCK_CHECK_NODES; ++i) stops += CheckTime();
    EXPECT_EQ(stops, 0);
    EXPECT_EQ(CheckTime(), 1);
    EXPECT_EQ(CheckTime(), 1);
    StopFlag = 0;
    DecisionInput.budget = START_BUDGET;
}

// A node limit brings the clock reading forward to the node that reaches it,
// however the limit falls between two regular readings, and whether or not a
// root move has a score yet: the limit is the caller's exact measure.
TEST_F(ClockAndReport, NodeLimitStopsAtItsNode) {
    DecisionInput.budget = START_BUDGET;
    ClockStart = ReadClock();
    for (uint64_t limit : {uint64_t(1), CLOCK_CHECK_NODES - 1, CLOCK_CHECK_NODES + 1, uint64_t(1000)}) {
        for (Move best : {Parse("e2e4"), Move(0)}) {
            DecisionInput.nodeLimit = limit;
            BestMove = best;
            NodeCount = 0;
            ScheduleClockTest();
            StopFlag = 0;
            uint64_t stoppedAt = 0;
            for (uint64_t node = 1; node <= 2 * limit + CLOCK_CHECK_NODES && stoppedAt == 0; ++node)
                if (CheckTime()) stoppedAt = node;
            EXPECT_EQ(stoppedAt, limit) << limit;
        }
    }
    DecisionInput.nodeLimit = 0;
    BestMove = 0;
    StopFlag = 0;
}

TEST_F(ClockAndReport, RecordBestLineKeepsGameMovesAndTenMovesOfTheLine) {
    Move e2e4 = Parse("e2e4");
    ASSERT_EQ(InsertMoveInGame(e2e4, USER_MOVE_SCORE), 1);
    Move line[13] = {};
    for (int i = 0; i < 12; ++i) line[i] = MakeMoveWord(Knight, 1 + i, 18 + i);
    ClockStart = ClockNow = 0;
    static SearchLine reported;
    DecisionInput.report = [](const SearchLine &report) { reported = report; };
    RecordBestLine(-250, line[0], 15, line, LowerBoundScore);
    DecisionInput.report = nullptr;
    EXPECT_EQ(reported.depth, 15);
    EXPECT_EQ(reported.score, -250);
    EXPECT_EQ(reported.bound, LowerBoundScore);
    for (int i = 0; i < 13; ++i) EXPECT_EQ(reported.moves[i], line[i]) << i;
    EXPECT_EQ(BestMove, line[0]);
    EXPECT_EQ(BestScore, -250);
    EXPECT_EQ(BestDepth, 15);
    EXPECT_EQ(LastLine[0], e2e4);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(LastLine[1 + i], line[i]);
    EXPECT_EQ(LastLine[11], Move(0));
    EXPECT_EQ(LastLineGameKey, Pos.startKey);
}

// MultiPV: the lines of an iteration are reported together, best first and
// numbered in that order, whatever order they were found in; a further line
// that outscores the best line becomes the decision's move and line.
TEST_F(ClockAndReport, AllLinesAreReportedBestFirstAndTheMoveIsTheFirstLine) {
    const Move a = Parse("e2e4"), b = Parse("d2d4"), c = Parse("g1f3");
    const Move lineA[] = {a, 0}, lineB[] = {b, 0}, lineC[] = {c, 0};
    static std::vector<std::pair<int, int>> shown;  // line number, score
    static std::vector<Move> firstMoves;
    DecisionInput.report = [](const SearchLine &line) {
        shown.push_back({line.lineNumber, line.score});
        firstMoves.push_back(line.moves[0]);
    };
    struct Case {
        int scores[3];  // of the best line, then the further lines in the order found
        Move move;      // the decision's move afterwards
    } cases[] = {
        {{-207, -206, -207}, b},
        {{30, 20, 10}, a},
        {{10, 20, 30}, c},
        {{10, 10, 10}, a},  // equal scores keep the order found
    };
    for (const Case &k : cases) {
        RecordBestLine(k.scores[0], a, 9, lineA, ExactScore);
        PvIndex = 1;
        RecordBestLine(k.scores[1], b, 9, lineB, ExactScore);
        PvIndex = 2;
        RecordBestLine(k.scores[2], c, 9, lineC, ExactScore);
        PvIndex = 0;
        shown.clear();
        firstMoves.clear();
        ReportAllLines(3);
        ASSERT_EQ(shown.size(), 3u);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(shown[i].first, i + 1);
        EXPECT_GE(shown[0].second, shown[1].second);
        EXPECT_GE(shown[1].second, shown[2].second);
        EXPECT_EQ(BestMove, k.move);
        EXPECT_EQ(firstMoves[0], k.move);
        EXPECT_EQ(BestLine[0], k.move);
        EXPECT_EQ(BestScore, shown[0].second);
    }
    DecisionInput.report = nullptr;
}

}  // namespace
