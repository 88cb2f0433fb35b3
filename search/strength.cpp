// Limited strength: the plan of each level, the candidates of a limited
// decision, the choice among them and the pace of a decision done early.

#include "search/strength.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "search/clock.h"
#include "search/state.h"

namespace {

// The levels measured against Stockfish's UCI_Elo (and, below its lowest
// level, against each other); a level between two rows takes the straight
// line between them, the nodes on a logarithmic scale. The top row is just
// below full strength: many nodes and hardly any choice.
struct StrengthLevel {
    int elo;
    StrengthPlan plan;
};
constexpr StrengthLevel STRENGTH_LEVELS[] = {
    {STRENGTH_MIN_ELO, {1000, 5, 480, 1000}},
    {1400, {5000, 4, 280, 350}},
    {1700, {27000, 3, 150, 185}},
    {STRENGTH_FULL_ELO, {300000, 2, 0, 0}},
};
constexpr int STRENGTH_LEVEL_COUNT = int(sizeof STRENGTH_LEVELS / sizeof STRENGTH_LEVELS[0]);
static_assert(STRENGTH_LEVELS[0].elo == STRENGTH_MIN_ELO);
static_assert(STRENGTH_LEVELS[STRENGTH_LEVEL_COUNT - 1].elo == STRENGTH_FULL_ELO);

// A limited decision done early waits until this share of its budget has
// passed: about what a full-strength search of the same budget takes, so the
// clock is used as a player at this control would use it.
constexpr int64_t PACE_PERCENT = 50;
constexpr auto PACE_POLL = std::chrono::milliseconds(5);  // between two looks at the clock and the caller

constexpr int RANDOM_RANGE = 32768;  // RandomDraw gives 0 to 32767

// The levels' node counts are those of a move under 5 s + 0.05 s, the control
// they were measured at, whose budgets average about this many centiseconds.
// A level under a clock searches in proportion to its move's budget, as the
// engine's full search does: at every control it keeps the same share of its
// own full strength, and plays better with more time, as a person does and as
// the opponents it is measured against do. The share is held within bounds, so
// that a bullet move still scores its candidates and a move of minutes stays
// a level's search.
constexpr int64_t STRENGTH_REFERENCE_BUDGET = 15;
constexpr int64_t MIN_BUDGET_SCALE_PERCENT = 25;
constexpr int64_t MAX_BUDGET_SCALE_PERCENT = 6400;

int64_t Between(int64_t low, int64_t high, double share) {
    return low + int64_t(std::lround(double(high - low) * share));
}

}  // namespace

StrengthCandidate StrengthCandidates[MAX_STRENGTH_CANDIDATES];
int32_t StrengthCandidateCount = 0;

StrengthPlan PlanForElo(int elo) {
    if (elo <= STRENGTH_LEVELS[0].elo) return STRENGTH_LEVELS[0].plan;
    for (int i = 1; i < STRENGTH_LEVEL_COUNT; ++i) {
        const StrengthLevel &low = STRENGTH_LEVELS[i - 1], &high = STRENGTH_LEVELS[i];
        if (elo > high.elo) continue;
        const double share = double(elo - low.elo) / double(high.elo - low.elo);
        const double nodes =
            std::exp(std::log(double(low.plan.nodes)) +
                     share * (std::log(double(high.plan.nodes)) - std::log(double(low.plan.nodes))));
        StrengthPlan plan;
        plan.nodes = uint64_t(std::llround(nodes));
        plan.candidates = int(Between(low.plan.candidates, high.plan.candidates, share));
        plan.pushPermille = int(Between(low.plan.pushPermille, high.plan.pushPermille, share));
        plan.noise = int(Between(low.plan.noise, high.plan.noise, share));
        return plan;
    }
    return STRENGTH_LEVELS[STRENGTH_LEVEL_COUNT - 1].plan;
}

StrengthPlan ScalePlanToBudget(StrengthPlan plan, int64_t budget) {
    int64_t percent = budget < 0 ? 0 : budget > INT64_C(1) << 40 ? INT64_C(1) << 40 : budget;
    percent = percent * 100 / STRENGTH_REFERENCE_BUDGET;
    if (percent < MIN_BUDGET_SCALE_PERCENT) percent = MIN_BUDGET_SCALE_PERCENT;
    if (percent > MAX_BUDGET_SCALE_PERCENT) percent = MAX_BUDGET_SCALE_PERCENT;
    plan.nodes = plan.nodes * uint64_t(percent) / 100;
    return plan;
}

void ResetStrengthCandidates() { StrengthCandidateCount = 0; }

namespace {

void KeepCandidate(const Move *line, Move first, int32_t score, int32_t depth) {
    StrengthCandidate &kept = StrengthCandidates[StrengthCandidateCount++];
    int n = 0;
    kept.line[n++] = first;
    if (line[0] == first)
        for (; n < STRENGTH_LINE_MOVES - 1 && line[n] != 0; ++n) kept.line[n] = line[n];
    kept.line[n] = 0;
    kept.score = score;
    kept.depth = depth;
}

}  // namespace

void KeepStrengthCandidates(int lines) {
    StrengthCandidateCount = 0;
    if (BestMove == 0) return;
    KeepCandidate(BestLine, BestMove, BestScore, BestDepth);
    // The further lines of this iteration end at the first that found no move.
    for (int i = 1; i < lines && i < MAX_MULTI_PV && StrengthCandidateCount < MAX_STRENGTH_CANDIDATES; ++i) {
        const FurtherLineRecord &further = FurtherLines[i];
        if (further.moves[0] == 0) break;
        KeepCandidate(further.moves, further.moves[0], further.score, further.depth);
    }
}

int PickStrengthCandidate(const int32_t *scores, int count, const StrengthPlan &plan) {
    int pick = 0;
    int64_t pickValue = 0;
    for (int i = 0; i < count; ++i) {
        // 64-bit: a gap between two mate scores is twice the mate score.
        const int64_t gap = int64_t(scores[0]) - scores[i];
        const int64_t pushed = gap - gap * plan.pushPermille / 1000;
        const int64_t noise = int64_t(RandomDraw()) * (plan.noise + 1) / RANDOM_RANGE;
        const int64_t value = noise - pushed;
        if (i == 0 || value > pickValue) {
            pick = i;
            pickValue = value;
        }
    }
    return pick;
}

void PaceLimitedDecision() {
    for (;;) {
        // The caller's stop, its hold and the budget are seen as in a search.
        if (TestClock()) return;
        const int64_t budget = DecisionInput.budget;
        const int64_t target = budget / 100 * PACE_PERCENT + budget % 100 * PACE_PERCENT / 100;
        if (ClockNow - ClockStart >= target) return;
        std::this_thread::sleep_for(PACE_POLL);
    }
}
