// Mates at their true distance: a table of positions with mates from one to
// eight moves for either side, searched until a mate as short as the known one
// is proven, whatever the root order. The distances were found independently:
// those of one and two moves by the exhaustive search below, all of them by
// hand with a deep search of another engine (Stockfish, a minute or more per
// position, the shortest mate it reports with the line of the first move).
#include <gtest/gtest.h>

#include <cstring>

#include "board/board.h"
#include "board/gamerecord.h"
#include "book/book.h"
#include "search/budget.h"
#include "search/search.h"
#include "search/state.h"
#include "tests/search_support.h"

namespace {

// 1 when the side to move can mate within the given number of moves: a plain
// search of every legal move, with nothing of the engine's search in it.
int MateWithin(int moves) {
    const int ply = searchPly;
    GenerateLegalMoves();
    const int first = MoveStack.first[ply], end = MoveStack.first[ply + 1];
    Move own[MAX_ROOT_MOVES];
    const int count = end - first;
    std::memcpy(own, &MoveStack.moves[first], sizeof(Move) * size_t(count));
    for (int i = 0; i < count; ++i) {
        MakeMove(own[i]);
        // The opponent has no reply that escapes: mated now, or every reply
        // leaves a mate within one move fewer.
        GenerateLegalMoves();
        const int replies = MoveStack.first[ply + 2] - MoveStack.first[ply + 1];
        int mated = replies == 0 && InCheck();
        if (replies > 0 && moves > 1) {
            Move answers[MAX_ROOT_MOVES];
            std::memcpy(answers, &MoveStack.moves[MoveStack.first[ply + 1]], sizeof(Move) * size_t(replies));
            mated = 1;
            for (int r = 0; r < replies && mated; ++r) {
                MakeMove(answers[r]);
                mated = MateWithin(moves - 1);
                UnmakeMove(answers[r]);
            }
        }
        UnmakeMove(own[i]);
        if (mated) return 1;
    }
    return 0;
}

// The distance being searched for: the decision stops once its best line is
// an exact mate at least that short, as "go mate" does, or, for the side being
// mated, once its best defence is mated at that distance (a shallower search
// may not yet have found the quickest mate against every defence).
int Expected = 0;
int StopAtTheMate() {
    const int moves = MateMoves(BestScore);
    if (BestBound != ExactScore || moves == 0) return SearchGoOn;
    const int found = Expected > 0 ? moves > 0 && moves <= Expected : moves == Expected;
    return found ? SearchStopNow : SearchGoOn;
}

class MateDistance : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        InitSearchQuietly(36);
        BookClear();
    }
};

TEST_F(MateDistance, EveryMateShownIsAMateOfItsTrueDistance) {
    struct Case {
        const char *fen;
        const char *moves;  // played first, so that the side being mated is to move; "" none
        int mate;           // moves to mate; negative when the side to move is mated
    } cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", "", 1},
        {"r5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", "", 1},
        {"2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1", "", 2},
        {"5k2/6pp/p1qN4/1p1p4/3P4/2PKP2Q/PP3r2/3R4 b - - 0 1", "", 2},
        {"k4r2/1R4pb/1pQp1n1p/3P4/5p1P/3P2P1/r1q1R2K/8 w - - 0 1", "", 3},
        {"r3k2r/pbp2pp1/3b1n2/1p6/3P3p/1B2N1Pq/PP1PQP1P/R1B2RK1 b kq - 0 1", "", 3},
        {"r3r2k/2R3pp/pp1q1p2/8/3P3R/7P/PP3PP1/3Q2K1 w - - 0 1", "", 4},
        {"3r2k1/p6p/2Q3p1/4q3/2P1p3/P3Pb2/1P3P1P/2K2BR1 b - - 0 1", "", 4},
        // Shown once as a mate in four: 2...Qe7 interposes.
        {"2q1nk1r/4Rp2/1ppp1P2/6Pp/3p1B2/3P3P/PPP1Q3/6K1 w - - 0 1", "", 5},
        {"2q1nk1r/4Rp2/1ppp1P2/6Pp/3p1B2/3P3P/PPP1Q3/6K1 w - - 0 1", "e7e8", -4},
        // Also shown once as a mate in four.
        {"r6k/p1Q4p/2p1b1rq/4p3/B3P3/4P3/PPP3P1/4RRK1 b - - 0 1", "", 5},
        {"2b3k1/4rrpp/p2p4/2pP2RQ/1pP1Pp1N/1P3P1P/1q6/6RK w - - 0 1", "", 6},
        {"r2r2k1/pb3ppp/1p1bp3/7q/3n2nP/PP1B2P1/1B1N1P2/RQ2NRK1 b - - 0 1", "", 6},
        {"r1bq1r2/pp4k1/4p2p/3pPp1Q/3N1R1P/2PB4/6P1/6K1 w - - 0 1", "f4g4", -7},
        {"r3k2r/pb1q1p2/8/2p1pP2/4p1p1/B1P1Q1P1/P1P3K1/R4R2 b kq - 0 1", "d7d2", -7},
        {"r1bq1r2/pp4k1/4p2p/3pPp1Q/3N1R1P/2PB4/6P1/6K1 w - - 0 1", "", 8},
        {"r3k2r/pb1q1p2/8/2p1pP2/4p1p1/B1P1Q1P1/P1P3K1/R4R2 b kq - 0 1", "", 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.moves + " mate " + std::to_string(c.mate));
        auto setUp = [&c] {
            ASSERT_EQ(ReadFen(c.fen), 1);
            searchPly = 0;
            if (c.moves[0] != '\0') {
                ASSERT_EQ(InsertMoveInGame(Parse(c.moves), 0), 1);
            }
        };
        // Short mates are checked by the exhaustive search: there, and not sooner.
        if (c.mate > 0 && c.mate <= 2) {
            setUp();
            EXPECT_EQ(MateWithin(c.mate), 1);
            if (c.mate == 2) {
                EXPECT_EQ(MateWithin(1), 0);
            }
        }
        // Both searches, each from two root orders.
        for (auto [classic, seed] : {std::pair{1, 1u}, {1, 2u}, {0, 1u}, {0, 2u}}) {
            setUp();
            SearchInput input = TestInput(UNLIMITED_BUDGET, 40, seed);
            input.classicSearch = classic;
            input.pastMate = 1;
            input.deferLearning = 1;
            input.control = StopAtTheMate;
            Expected = c.mate;
            SearchResult result;
            ASSERT_EQ(ChooseMove(input, &result), 1);
            EXPECT_EQ(MateMoves(result.score), c.mate) << "classic " << classic << ", seed " << seed;
            EXPECT_EQ(result.bound, ExactScore);
        }
    }
}

}  // namespace
