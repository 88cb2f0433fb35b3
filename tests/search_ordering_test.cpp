// Move ordering: the keys of good and quiet moves, the order the picker hands
// them out in, history credit and ageing, the tree of remembered lines and the
// queue of root lines.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board.h"
#include "search/ordering.h"
#include "search/root.h"
#include "tests/search_support.h"

namespace {

class MoveOrdering : public SearchNodeTest {};

// The moves of the node in the order NextMove hands them out, with their keys.
struct Picked {
    std::string move;
    int key;
};
// Takes the picker by value and reads each handed-out move's key at picker.next - 1, the entry
// NextMove has just advanced past.
std::vector<Picked> PickAll(MovePicker picker) {
    std::vector<Picked> out;
    Move m;
    while (NextMove(picker, &m)) {
        // Eight bytes hold the longest move text here, a promotion such as "e7d8q", plus its
        // terminator.
        char text[8];
        out.push_back({MoveToText(m, text), MoveStack.sortKey[picker.next - 1]});
    }
    return out;
}

// Returns -1 when the move is absent, so callers check the index with ASSERT_GE before using it.
int IndexOf(const std::vector<Picked> &list, const char *move) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].move == move) return int(i);
    return -1;
}

TEST_F(MoveOrdering, GoodMovesCarryCaptureRecaptureAndPromotionKeys) {
    struct Case {
        const char *fen, *previous, *move;
        int key;
    } cases[] = {
        // Pawn takes the queen that has just arrived: 10000 - 1 + 5000.
        {"4k3/8/3q4/8/4P3/8/8/4K3 b - -", "d6d5", "e4d5", 14999},
        {"4k3/8/8/3q4/4P3/8/8/4K3 b - -", "e8f8", "e4d5", 9999},
        {"4k3/3p4/8/4P3/8/8/8/4K3 b - -", "d7d5", "e5d6", 2000},
        {"3r4/4P3/7k/8/8/8/8/K7 b - -", "h6h5", "e7e8q", 10000},
        {"3r4/4P3/7k/8/8/8/8/K7 b - -", "h6h5", "e7d8q", 14995},
        {"3r4/4P3/7k/8/8/8/8/K7 b - -", "h6h5", "e7d8n", 7998},
    };
    for (const Case &c : cases) {
        SetUpNode(c.fen, c.previous);
        // No hash move and no hint, so every key here comes from capture, recapture and promotion
        // scoring alone.
        std::vector<Picked> picked = PickAll(NewMovePicker(0, 0, 0));
        int i = IndexOf(picked, c.move);
        ASSERT_GE(i, 0) << c.move;
        EXPECT_EQ(picked[i].key, c.key) << c.fen << " " << c.move;
        // At ply 1 the search move sits at moveHistory[gamePly], so this undoes SetUpNode's move
        // before the next case reads its own position.
        UnmakeMove(Pos.moveHistory[Pos.gamePly]);
    }
}

TEST_F(MoveOrdering, HashMoveAndKillersRankAmongCapturesAndHintComesOnce) {
    const char *fen = "4k3/p7/8/1b5p/2P3P1/8/8/1N2K1N1 b - -";
    SetUpNode(fen, "a7a6");
    const Move g1f3 = MakeMoveWord(Knight, 62, 45), b1c3 = MakeMoveWord(Knight, 57, 42),
               b1a3 = MakeMoveWord(Knight, 57, 40);
    // Killers are indexed by ply and the node is at ply 1; the killer's 1990 ranks above the 999
    // capture, while the line killer's 990 falls below it.
    Killer[1] = b1c3;
    LineKiller[1] = b1a3;
    std::vector<Picked> picked = PickAll(NewMovePicker(0, g1f3, 0));
    ASSERT_GE(picked.size(), 5u);
    const Picked expected[] = {{"g1f3", 20000}, {"c4b5", 2999}, {"b1c3", 1990}, {"g4h5", 999}, {"b1a3", 990}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(picked[i].move, expected[i].move) << i;
        EXPECT_EQ(picked[i].key, expected[i].key) << i;
    }
    // A hint equal to the hash move is handed out first and only once.
    ASSERT_EQ(GenerateMoves(), 1);
    // Moves at ply 1 span first[1] to first[2]; the hinted run must yield exactly this many, so
    // the hint is not handed out as an extra move.
    int moves = MoveStack.first[2] - MoveStack.first[1];
    std::vector<Picked> hinted = PickAll(NewMovePicker(0, g1f3, g1f3));
    EXPECT_EQ(int(hinted.size()), moves);
    EXPECT_EQ(hinted[0].move, "g1f3");
    int times = 0;
    for (const Picked &p : hinted) times += p.move == "g1f3";
    EXPECT_EQ(times, 1);
}

TEST_F(MoveOrdering, QuietMovesFollowHistoryThenDirection) {
    SetUpNode("4k3/8/8/8/8/8/4P3/R3K3 b - -", "e8d8");
    std::vector<Picked> picked = PickAll(NewMovePicker(0, 0, 0));
    int e4 = IndexOf(picked, "e2e4"), e3 = IndexOf(picked, "e2e3"), b1 = IndexOf(picked, "a1b1");
    EXPECT_LT(e4, e3);
    EXPECT_LT(e3, b1);
    // With empty history, e2e4 outranks e2e3, which outranks the rook move; 52 is e2's square, as
    // in MakeMoveWord(Pawn, 52, 36).
    EXPECT_EQ(picked[e4].key, 16 * 64 + 52 + 4096);
    // A little history outweighs any direction.
    ASSERT_EQ(GenerateMoves(), 1);
    // Square 57 is b1, so a history of 1 for a white rook arriving there lifts a1b1 to the front.
    HistoryTable[White][Rook][57] = 1;
    picked = PickAll(NewMovePicker(0, 0, 0));
    EXPECT_EQ(picked[0].move, "a1b1");
}

TEST_F(MoveOrdering, RootHandsOutExactlyTheTreeRootList) {
    ASSERT_EQ(GenerateLegalMoves(), 1);
    const char *order[] = {"g1f3", "e2e4", "d2d4"};
    // Each inserted line goes to the front of the root list, so inserting in reverse leaves g1f3,
    // e2e4, d2d4.
    for (int i = 2; i >= 0; --i) {
        Move line[] = {Parse(order[i]), 0};
        ASSERT_EQ(GenerateLegalMoves(), 1);  // TextToMove rebuilt the list
        InsertLine(line);
    }
    // The root picker ignores both this killer and the a2a3 hash move, handing out only the three
    // tree moves.
    Killer[0] = Parse("b1c3");
    ASSERT_EQ(GenerateLegalMoves(), 1);
    std::vector<Picked> picked = PickAll(NewMovePicker(1, Parse("a2a3"), 0));
    ASSERT_EQ(picked.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(picked[i].move, order[i]);
}

TEST_F(MoveOrdering, HistoryCreditDependsOnBetaAndMate) {
    struct Case {
        int start, score, beta, expected;
    } cases[] = {
        {0, 999950, 1000000, 6}, {0, 999950, 999950, 5},          {0, 100, 200, 2},
        {0, 200, 200, 1},        {31999, 999950, 1000000, 32000},
    };
    Move m = MakeMoveWord(Knight, 62, 45);
    for (const Case &c : cases) {
        // Each case resets the entry so credits do not accumulate across cases. A score below beta
        // adds one more than a score at beta, near 999950 adds four more, and the last case stops
        // at 32000 instead of 32005.
        HistoryTable[White][Knight][45] = c.start;
        CreditHistory(m, c.score, c.beta);
        EXPECT_EQ(HistoryTable[White][Knight][45], c.expected) << c.score << " " << c.beta;
    }
}

TEST_F(MoveOrdering, AgeingFlattensOnlyEntriesAboveTheAverage) {
    HistoryTable[White][Pawn][1] = 10;
    HistoryTable[White][Knight][2] = 30;
    HistoryTable[Black][Queen][3] = 90;
    HistoryTable[Black][7][4] = 5000;  // piece code 7 is never counted or touched
    AgeHistory(0);
    EXPECT_EQ(HistoryTable[White][Pawn][1], 10);
    EXPECT_EQ(HistoryTable[White][Knight][2], 30);
    // Only the 90 entry stands above the average and is cut to 2; 10 and 30 keep their values.
    EXPECT_EQ(HistoryTable[Black][Queen][3], 2);
    EXPECT_EQ(HistoryTable[Black][7][4], 5000);

    AgeHistory(1);
    HistoryTable[White][Pawn][1] = HistoryTable[Black][King][2] = 1;
    // With the two entries equal, neither is above the average, so both stay at 1.
    AgeHistory(0);
    EXPECT_EQ(HistoryTable[White][Pawn][1], 1);
    EXPECT_EQ(HistoryTable[Black][King][2], 1);
}

TEST_F(MoveOrdering, InsertLineMovesKnownMovesToTheFront) {
    // The tree stores plain move words, so arbitrary numbers serve as moves.
    const Move a = 101, b = 102, c = 103, x = 201, y = 202;
    for (Move m : {c, b, a}) {
        Move line[] = {m, 0};
        InsertLine(line);
    }
    ASSERT_EQ(LineTree.count, 3);
    Move second[] = {b, x, y, 0};
    InsertLine(second);
    EXPECT_EQ(LineTree.count, 5);  // b found, x and y new
    std::vector<Move> roots;
    for (const LineNode *n = LineTree.rootChild; n; n = n->next) roots.push_back(n->move);
    // Inserting c, b, a gives a, b, c; the known b then moves to the front.
    EXPECT_EQ(roots, (std::vector<Move>{b, a, c}));
    ASSERT_NE(LineTree.rootChild->child, nullptr);
    EXPECT_EQ(LineTree.rootChild->child->move, x);
    EXPECT_EQ(LineTree.rootChild->child->child->move, y);

    // A full pool adds nothing but still follows the moves it has.
    LineTree.count = LINE_TREE_NODES;
    Move third[] = {c, x, 0};
    InsertLine(third);
    EXPECT_EQ(LineTree.rootChild->move, c);
    EXPECT_EQ(LineTree.rootChild->child, nullptr);
}

TEST_F(MoveOrdering, RootLinesBeyondThePoolAreSkippedNotWritten) {
    ClearLineQueue();
    const Move line[] = {301, 302, 0};
    for (int i = 0; i < LINE_BLOCK_POOL; ++i) AppendLine(CopyLine(line));
    // Every block is taken, so a further copy fails and AppendLine(nullptr) queues nothing; the
    // copy of other fails the same way.
    EXPECT_EQ(CopyLine(line), nullptr);
    AppendLine(nullptr);
    const Move other[] = {303, 0};
    AppendLine(CopyLine(other));
    // Draining inserts each queued line and frees its block, so only 301 and 302 reach the tree
    // and head ends null.
    DrainLineQueue();
    EXPECT_EQ(LineQueueHead, nullptr);
    EXPECT_EQ(LineTree.count, 2);  // the one line, inserted many times
    EXPECT_EQ(LineTree.rootChild->move, Move(301));
    EXPECT_NE(CopyLine(other), nullptr);  // the pool is free again
    ClearLineQueue();
}

}  // namespace
