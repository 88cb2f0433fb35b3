// Limited strength: the levels weaken in order, search in proportion to a
// clock's budget, always play a far better move and sometimes not a close one;
// a limited decision learns nothing, stays small, paces itself to its budget
// and still stops at once when told.

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>

#include "book/book.h"
#include "search/budget.h"
#include "search/clock.h"
#include "search/strength.h"
#include "tests/search_support.h"

namespace {

std::string Text(Move m) {
    char buffer[8];
    return MoveToText(m, buffer);
}

TEST(StrengthPlan, EveryStepDownSearchesLessAndChoosesMoreFreely) {
    StrengthPlan above = PlanForElo(STRENGTH_FULL_ELO - 1);
    for (int elo = STRENGTH_FULL_ELO - 2; elo >= STRENGTH_MIN_ELO - 100; --elo) {
        const StrengthPlan plan = PlanForElo(elo);
        EXPECT_LE(plan.nodes, above.nodes) << elo;
        EXPECT_GE(plan.candidates, above.candidates) << elo;
        EXPECT_GE(plan.pushPermille, above.pushPermille) << elo;
        EXPECT_GE(plan.noise, above.noise) << elo;
        EXPECT_GE(plan.candidates, 1) << elo;
        EXPECT_LE(plan.candidates, MAX_STRENGTH_CANDIDATES) << elo;
        EXPECT_LT(plan.pushPermille, 1000) << elo;
        above = plan;
    }
    EXPECT_LT(PlanForElo(STRENGTH_MIN_ELO).nodes, PlanForElo(STRENGTH_FULL_ELO - 1).nodes / 100);
}

// Under a clock a level searches in proportion to its move's budget (in
// centiseconds, 15 being a move at 5 s + 0.05 s), within bounds, and chooses
// as before; a budget the caller got wrong cannot overflow the count.
TEST(StrengthPlan, NodesFollowTheBudgetWithinBounds) {
    const StrengthPlan base = PlanForElo(1700);
    const struct {
        int64_t budget;
        uint64_t percent;
    } cases[] = {
        {15, 100}, {30, 200}, {6, 40}, {1, 25}, {0, 25}, {-5, 25}, {3000, 6400}, {UNLIMITED_BUDGET, 6400},
    };
    for (const auto &c : cases) {
        const StrengthPlan plan = ScalePlanToBudget(base, c.budget);
        EXPECT_EQ(plan.nodes, base.nodes * c.percent / 100) << c.budget;
        EXPECT_EQ(plan.candidates, base.candidates) << c.budget;
        EXPECT_EQ(plan.pushPermille, base.pushPermille) << c.budget;
        EXPECT_EQ(plan.noise, base.noise) << c.budget;
    }
}

// Scores in the search's units (a pawn is 1000), the best first.
TEST(StrengthPick, AFarBetterMoveIsAlwaysTakenAndACloseOneNotAlways) {
    const int32_t mateAhead[] = {MATE_SCORE - 1, 900, 850, -200, -MATE_SCORE + 2};
    const int32_t rookAhead[] = {5000, 0, -100};
    const int32_t close[] = {120, 100, 90, 60};
    for (int elo : {STRENGTH_MIN_ELO, 1200, 1400, 1700, STRENGTH_FULL_ELO - 1}) {
        const StrengthPlan plan = PlanForElo(elo);
        std::set<int> closePicks;
        for (uint32_t seed = 1; seed <= 200; ++seed) {
            RandomSeed(seed);
            EXPECT_EQ(PickStrengthCandidate(mateAhead, 5, plan), 0) << elo << " " << seed;
            EXPECT_EQ(PickStrengthCandidate(rookAhead, 3, plan), 0) << elo << " " << seed;
            closePicks.insert(PickStrengthCandidate(close, 4, plan));
        }
        if (elo <= 1400) {
            EXPECT_GE(closePicks.size(), 3u) << elo;
        }
    }
    // One candidate (a single legal move) is the choice.
    RandomSeed(1);
    EXPECT_EQ(PickStrengthCandidate(close, 1, PlanForElo(STRENGTH_MIN_ELO)), 0);
}

class LimitedDecision : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitSearchQuietly(32); }
    void SetUp() override {
        searchPly = 0;
        BookClear();
    }
    void TearDown() override { BookClear(); }
    static SearchResult Decide(const char *fen, int elo, uint32_t seed, int64_t budget = 100000) {
        EXPECT_EQ(ReadFen(fen), 1) << fen;
        SearchInput input = TestInput(budget, LAST_ITERATION, seed);
        input.strengthElo = elo;
        input.threads = 4;  // a level searches with one thread whatever is asked
        SearchResult result;
        EXPECT_EQ(ChooseMove(input, &result), 1) << fen;
        return result;
    }
};

TEST_F(LimitedDecision, MatesInOneAreSeenAtEveryLevelAndNothingIsLearnt) {
    const struct {
        const char *fen, *mate;
    } cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - -", "d1d8"},
        {"r1bqkbnr/pppp1ppp/2n5/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 2 3", "h5f7"},
    };
    for (const auto &c : cases)
        for (int elo : {STRENGTH_MIN_ELO, 1300, 1700, STRENGTH_FULL_ELO - 1})
            for (uint32_t seed = 1; seed <= 4; ++seed) {
                const SearchResult result = Decide(c.fen, elo, seed);
                EXPECT_EQ(Text(result.move), c.mate) << c.fen << " at " << elo;
                EXPECT_EQ(result.source, FromSearch);
                EXPECT_EQ(result.weakened, 1);
                EXPECT_EQ(BookCount(), 0) << "a limited decision was learnt at " << elo;
                LearnDecision(result);  // a deferred decision the caller learns later
                EXPECT_EQ(BookCount(), 0) << "a limited ponder decision was learnt at " << elo;
            }
    // Cut short by the clock, a limited search plays its best so far, unlearnt too.
    const SearchResult stopped = Decide("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
                                        STRENGTH_FULL_ELO - 1, 1, 1);
    EXPECT_NE(stopped.move, 0);
    EXPECT_EQ(stopped.weakened, 1);
    EXPECT_EQ(BookCount(), 0);
}

// The lowest level searches a few thousand nodes at most and varies its move
// where several are about as good; full strength (0, or the top) is the
// unlimited search and learns as always.
TEST_F(LimitedDecision, LowLevelsSearchLittleAndVaryFullStrengthIsUntouched) {
    const char *middleGame = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
    std::set<std::string> moves;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        const SearchResult result = Decide(middleGame, STRENGTH_MIN_ELO, seed);
        EXPECT_LT(result.nodes, 20 * PlanForElo(STRENGTH_MIN_ELO).nodes);
        Move legal = 0;
        EXPECT_EQ(TextToMove(Text(result.move).c_str(), &legal), 1);
        moves.insert(Text(result.move));
    }
    EXPECT_GE(moves.size(), 2u);

    for (int full : {0, STRENGTH_FULL_ELO}) {
        BookClear();
        const SearchResult result = Decide(middleGame, full, 7, 30);
        EXPECT_EQ(result.weakened, 0);
        EXPECT_GE(result.depth, 3);
        EXPECT_EQ(BookCount(), 1) << "a full-strength decision is learnt";
    }
}

int64_t DecisionMs(int stopAfterMs, int64_t budget) {
    static std::chrono::steady_clock::time_point start, stopAt;
    start = std::chrono::steady_clock::now();
    stopAt = start + std::chrono::milliseconds(stopAfterMs);
    SearchInput input = TestInput(budget);
    input.strengthElo = STRENGTH_MIN_ELO;
    input.paceLimited = 1;
    input.control = []() -> int {
        return std::chrono::steady_clock::now() >= stopAt ? SearchStopNow : SearchGoOn;
    };
    SearchResult result;
    EXPECT_EQ(SetStartPosition(), 1);
    EXPECT_EQ(ChooseMove(input, &result), 1);
    EXPECT_NE(result.move, 0);
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
        .count();
}

// A node-limited search is done in a millisecond; a paced one takes about half
// its budget, as a full search of that budget would, and a stop from the
// caller ends the wait at once.
TEST_F(LimitedDecision, PacesToHalfItsBudgetUnlessStopped) {
    const int64_t paced = DecisionMs(1000000, 40);  // 0.4 s
    EXPECT_GE(paced, 190);
    EXPECT_LT(paced, 380);
    const int64_t stopped = DecisionMs(50, 100000);  // 1000 s, stopped after 0.05 s
    EXPECT_LT(stopped, 2000);
}

}  // namespace
