// Alpha-beta search below the root, quiescence search, and the draw and
// remembered-score tests that the root search shares.
// Works on NullMoveActive and ReducedSearch (search/state.h); called by PvSearch (search/root.cpp).
#pragma once

#include <cstdint>

#include "board/board.h"
#include "search/state.h"

constexpr int LINE_BUFFER_MOVES = 100;  // a line buffer indexed by ply; plies up to 97 occur
constexpr int LINE_COPY_LIMIT = 96;     // a line is never copied beyond this index
constexpr int NULL_REDUCTION = 3;       // the null move's child searches this much shallower
constexpr int NULL_EVAL_MARGIN = 500;   // a null move needs a static score near beta
constexpr int FULL_WIDTH_MOVES = 3;     // moves searched without reduction at each node
constexpr int REPETITION_PLIES = 50;    // reversible plies in a row that count as a draw
constexpr int BOOK_DRAW_WINDOW = 16;    // a book position is worth between -16 and 16
// A node that would leave fewer free move-stack entries than this is scored statically;
// no position has more moves, so a node never writes past the stack.
constexpr int MOVE_STACK_RESERVE = 256;

// How a node was reached, as its parent knows it. Written with designated
// initialisers at the call, e.g. {.inCheck = givesCheck, .onLine = fromLine}.
struct NodeFlags {
    int inCheck = 0;    // the side to move is in check
    int onLine = 0;     // the move into the node came from a remembered line or the hint
    int afterNull = 0;  // the move into the node was a null move: no second one in a row
};

int AlphaBeta(int alpha, int beta, int depth, NodeFlags node, Move *line, Move hintMove);
int Quiesce(int alpha, int beta);

// What a node's opening, shared by AlphaBeta and PvSearch, found out.
struct NodeStart {
    int decided;      // 1: the node's score is known without searching its moves
    int score;        // that score
    int depth;        // the depth to search the moves with (at least 1 in check)
    int singleReply;  // in check with exactly one legal reply
};
// Scores a node that needs no move search: a full move stack, mate or a single
// reply in check, quiescence, the clock, the ply cap, draws and remembered scores.
NodeStart OpenNode(int alpha, int beta, int depth, int inCheck);
// The end of a node whose moves were searched: mate or stalemate without a legal
// move; otherwise the result is stored at storeDepth (0: not stored) and the
// best move credited in the history. Returns the node's score.
int CloseNode(int alpha, int beta, int legal, int inCheck, Move bestMove, int storeDepth);

// The score of a node without a legal move: mated in check, otherwise stalemate.
inline int NoMoveScore(int inCheck) { return inCheck ? searchPly - MATE_SCORE : 0; }

int RepetitionDraw();
// 1 with the remembered score stored in *score when the book table answers for this node.
int ProbeBookScore(int alpha, int beta, int depth, int *score);

// The draw score of a repetition or no-progress draw for the side to move.
int DrawScore();

// Makes a move of the node's list when it is legal: in check the list holds
// only legal moves; otherwise an illegal castling is skipped and a move that
// leaves the king attacked is taken back. 0 when the move was not made.
inline int MakeLegalMove(Move m, int inCheck) {
    if (!inCheck) {
        if ((m & CASTLE_FLAGS) && !CastleIsLegal(m)) return 0;
        MakeMove(m);
        if (MoveExposedKing(m)) {
            UnmakeMove(m);
            return 0;
        }
        return 1;
    }
    MakeMove(m);
    return 1;
}

// 1 when the move moves a pawn to its seventh rank (one step from promotion).
inline int PawnToSeventh(Move m, int mover) {
    return MovePiece(m) == Pawn && !(m & PROMOTION) && Row(MoveTo(m)) == (mover == White ? 1 : 6);
}

// Copies the child's line behind the node's move into the node's line buffer.
inline void UpdateLine(Move *line, const Move *localLine, Move move) {
    int ply = searchPly;
    if (ply + 1 < LINE_COPY_LIMIT) {
        int i = ply + 1;
        while (i < LINE_COPY_LIMIT && localLine[i] != 0) {
            line[i] = localLine[i];
            ++i;
        }
        line[i] = 0;
    }
    line[ply] = move;
}

// 1 when the move stack has no room for another full move list at this ply.
inline int MoveStackFull() { return MoveStack.first[searchPly] > MOVE_STACK_SIZE - MOVE_STACK_RESERVE; }
