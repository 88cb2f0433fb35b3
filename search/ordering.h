// Move ordering: the staged move picker and the memory it orders by.
// Works on Killer, LineKiller, HistoryTable and LineTree (search/state.h); the searches drive NextMove,
// the move decision ages the history and feeds principal lines into the tree.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "search/state.h"

constexpr int HISTORY_MAX = 32000;
constexpr int LINE_INSERT_MOVES = 80;  // moves of one line that InsertLine looks at
constexpr int FULL_SORT_MOVES = 30;    // a longer front part of good moves is sorted at once

// Ordering keys of the good moves.
constexpr int EN_PASSANT_KEY = 2000;
constexpr int RECAPTURE_BONUS = 5000;
constexpr int HASH_MOVE_BONUS = 20000;
constexpr int KILLER_BONUS = 1990;
constexpr int LINE_KILLER_BONUS = 990;

// Keys of the quiet moves: history dominates, then the distance gained towards
// the enemy's side, then the origin square; the base keeps every quiet key
// above zero even for a move that goes backwards across the whole board.
constexpr int HISTORY_KEY_WEIGHT = 16384;
constexpr int DIRECTION_KEY_WEIGHT = 64;
constexpr int QUIET_KEY_BASE = 4096;
constexpr int LAST_SQUARE = 63;  // Black counts its origins from the other end of the board

// The picker's stages, in the order it goes through them.
enum PickStage : int32_t {
    PickHint,       // the hint move first, when it is in the list
    FindLine,       // look up the node in the tree of remembered lines
    LineMoves,      // the tree's moves for the node; the root stops after them
    KeyGoodMoves,   // key captures, promotions, the hash move and the killers
    GoodMoves,      // hand them out, best key first
    KeyQuietMoves,  // key the rest
    QuietMoves,     // hand them out, best key first
    PickDone,       // every move handed out
};

struct MovePicker {
    PickStage stage;
    int32_t next;  // first move not handed out yet
    int32_t end;   // end of the range of the current stage
    int32_t sorted;
    int32_t fromLine;  // the move just handed out came from the hint or the tree
    int32_t onLine;    // input: the node lies on a remembered line
    Move hashMove;     // input
    Move killer;
    Move lineKiller;
    Move counter;
    const LineNode *lineCursor;
    Move hintMove;  // input
};

// Exchanges two entries of the move stack together with their keys.
inline void SwapMoveEntries(int a, int b) {
    Move m = MoveStack.moves[a];
    MoveStack.moves[a] = MoveStack.moves[b];
    MoveStack.moves[b] = m;
    int32_t k = MoveStack.sortKey[a];
    MoveStack.sortKey[a] = MoveStack.sortKey[b];
    MoveStack.sortKey[b] = k;
}

inline MovePicker NewMovePicker(int onLine, Move hashMove, Move hintMove) {
    MovePicker p{};
    p.onLine = onLine;
    p.hashMove = hashMove;
    p.hintMove = hintMove;
    return p;
}

// The move that led to the current node; 0 at the start of the history and
// after a null move.
inline Move PreviousMove() {
    int i = Pos.gamePly + searchPly - 1;
    return i < 0 ? 0 : Pos.moveHistory[i];
}

// Its to-square; 0 where there is no such move.
inline int PreviousTo() { return MoveTo(PreviousMove()); }

// The counter-move slot of the reply to the move that led here; none after a null move.
inline Move *CounterSlot() {
    const Move previous = PreviousMove();
    return previous == 0 ? nullptr : &CounterMove[Pos.side][MovePiece(previous)][MoveTo(previous)];
}

// Key of a capture or promotion before hash-move and killer terms; shared with Quiesce.
inline int CaptureKey(Move m, int prevTo) {
    int key = 0;
    if (m & CAPTURE) {
        if (m & EN_PASSANT)
            key = EN_PASSANT_KEY;
        else {
            key = PieceValue[Pos.board[MoveTo(m)] & 7] - MovePiece(m);
            if (MoveTo(m) == prevTo) key += RECAPTURE_BONUS;
        }
    }
    if (m & PROMOTION) key += PieceValue[MovePiece(m)];
    return key;
}

int NextMove(MovePicker &picker, Move *out);
void SortMoves(int lo, int hi);
void CreditHistory(Move move, int score, int beta);
void AgeHistory(int clear);
void ClearLineTree();
// Copies a tree, its links pointing into the copy's own pool.
void CopyLineTree(LineTreeRecord &to, const LineTreeRecord &from);
void InsertLine(const Move *line);
void ClearKillers();
