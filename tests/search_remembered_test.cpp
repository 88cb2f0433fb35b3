// Remembered scores: what the book table answers for a node, by the depth it
// was searched to and whether it is a book position.

#include <gtest/gtest.h>

#include <cstdint>

#include "board/board.h"
#include "book/book.h"
#include "search/alphabeta.h"
#include "tests/search_support.h"

namespace {

class RememberedScores : public SearchNodeTest {};

TEST_F(RememberedScores, RememberedScoresAnswerByDepthAndBookFlag) {
    struct Case {
        int entryDepth, book, stored, alpha, beta, depth;
        int answered, score;
        int ply = 0;  // where in the search the position is met
    } cases[] = {
        {6, 0, 250, -50, 50, 5, 1, 250},  // searched deeper before: its score, whatever the window
        {5, 0, 250, 300, 400, 5, 1, 250},
        {4, 1, 250, -50, 50, 5, 0, 0},      // searched, but not deep enough
        {0, 1, 250, 16, 100, 5, 1, 16},     // a book position is worth at most 16
        {0, 1, 250, -100, -16, 5, 1, -16},  // and at least -16
        {0, 1, 250, 15, 100, 5, 0, 0},
        {0, 0, 250, 16, 100, 5, 0, 0},  // only a book position counts as balanced
        // A corrupt learnt score stays inside the search's range.
        {5, 0, INT32_MIN, -50, 50, 5, 1, -MATE_SCORE},
        {5, 0, INT32_MAX, -50, 50, 5, 1, MATE_SCORE},
        // A learnt mate counts from the position: met six plies into a search,
        // the mate in 2 it remembers is six plies further from the root.
        {5, 0, MATE_SCORE - 3, -50, 50, 5, 1, MATE_SCORE - 9, 6},
        {5, 0, 4 - MATE_SCORE, -50, 50, 5, 1, 10 - MATE_SCORE, 6},
        {5, 0, 700, -50, 50, 5, 1, 700, 6},
    };
    BookEntry *entry = BookNewEntry();
    ASSERT_NE(entry, nullptr);
    BookInsert(entry);
    for (const Case &c : cases) {
        entry->score = c.stored;
        entry->depth = int8_t(c.entryDepth);
        entry->book = int8_t(c.book);
        int score = 0;
        searchPly = c.ply;
        EXPECT_EQ(ProbeBookScore(c.alpha, c.beta, c.depth, &score), c.answered) << c.entryDepth;
        searchPly = 0;
        if (c.answered) {
            EXPECT_EQ(score, c.score) << c.entryDepth;
        }
    }
    // The same placement with the other side to move is another position.
    entry->depth = 9;
    entry->side = int8_t(Black);
    int score = 0;
    EXPECT_EQ(ProbeBookScore(-50, 50, 5, &score), 0);
    BookClear();
}

}  // namespace
