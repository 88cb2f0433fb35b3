// The game record inside the position: recording a game move with its score,
// taking it back and replaying it. The moves live in the history slots of the
// position record, so that a game file can carry board and record together,
// and the book reader records its lines with the same primitive.
#include "board/gamerecord.h"

#include <cstdio>
#include <cstring>

#include "board/board.h"

namespace {

// Sum of the whole record taken eight bytes at a time, used to prove that a
// make/unmake pair of a new game move restores every byte before the move is
// made for good. Whole words keep a long game line cheap in checked builds,
// where every load is instrumented.
static_assert(POSITION_BYTES % sizeof(uint64_t) == 0);
uint64_t PositionWordSum() {
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(&Pos);
    uint64_t total = 0;
    for (size_t i = 0; i < POSITION_BYTES; i += sizeof(uint64_t)) {
        uint64_t word;
        std::memcpy(&word, bytes + i, sizeof word);
        total += word;
    }
    return total;
}

// Plies that have left the record of the game whose record now starts at
// DroppedStartKey. A set-up from FEN, a loaded game or a restored copy of an
// older record starts elsewhere, so it counts from its own start without
// anyone having to reset the count.
int32_t DroppedPlies = 0;
uint64_t DroppedStartKey = 0;

int PliesDroppedFromThisGame() {
    return DroppedPlies > 0 && Pos.startKey == DroppedStartKey ? DroppedPlies : 0;
}

template <typename T>
void ShiftOutFirstSlot(T (&slots)[HISTORY_SLOTS]) {
    std::memmove(&slots[0], &slots[1], sizeof(T) * (HISTORY_SLOTS - 1));
    slots[HISTORY_SLOTS - 1] = T{};
}

// The oldest ply leaves a full record: the position it led to becomes the
// start, with that position's key and the en-passant square the ply left
// (move generation reads the start's square before any move is on the record).
// Every later slot moves down by one, so the record keeps the game's last
// plies, far more than repetitions and the reversible-move count look back.
void DropOldestPly() {
    const int dropped = PliesDroppedFromThisGame() + 1;
    const Move first = Pos.moveHistory[0];
    const int sideAtNewStart = Pos.side ^ ((Pos.gamePly - 1) & 1);
    const int rows = Row(MoveFrom(first)) - Row(MoveTo(first));
    const bool doubleStep = MovePiece(first) == Pawn && !(first & PROMOTION) && (rows == 2 || rows == -2);
    Pos.epSquare = doubleStep ? MoveTo(first) + PawnStep[sideAtNewStart] : 0;
    Pos.startKey = Pos.keyHistory[0];
    ShiftOutFirstSlot(Pos.moveHistory);
    ShiftOutFirstSlot(Pos.keyHistory);
    ShiftOutFirstSlot(Pos.undoHistory);
    ShiftOutFirstSlot(Pos.scoreHistory);
    Pos.gamePly -= 1;
    Pos.gameLength -= 1;
    DroppedPlies = dropped;
    DroppedStartKey = Pos.startKey;
}

}  // namespace

int GamePlyCount() { return Pos.gamePly + PliesDroppedFromThisGame(); }

int InsertMoveInGame(Move m, int score) {
    if (Pos.gamePly < 0 || Pos.gamePly > MAX_GAME_MOVES || Pos.gameLength > MAX_GAME_MOVES) return 0;
    // A full record has no moves to redo: its cursor is at its end.
    if (Pos.gamePly == MAX_GAME_MOVES) DropOldestPly();
    const uint64_t before = PositionWordSum();
    MakeMove(m);
    UnmakeMove(m);
    if (PositionWordSum() != before) {
        std::fputs("---> InsertMoveInGame: error control summ ?! \n", stderr);
        AssertOrAbort(false);
    }
    MakeMove(m);
    Pos.gamePly += 1;
    searchPly = 0;
    // Moves that could have been redone are dropped, and their slots cleared:
    // a move left there would belong to no game, and a saved game holding one
    // would not replay as a game when it is loaded.
    for (int i = Pos.gamePly; i < Pos.gameLength && i < HISTORY_SLOTS; i++) Pos.moveHistory[i] = 0;
    Pos.gameLength = Pos.gamePly;
    Pos.scoreHistory[Pos.gamePly - 1] = score;
    return 1;
}

void UndoGameMove() {
    if (Pos.gamePly <= 0) return;
    searchPly = 0;
    Move m = Pos.moveHistory[Pos.gamePly - 1];
    UnmakeMove(m);                         // clears the slot's move, key and undo data
    Pos.moveHistory[Pos.gamePly - 1] = m;  // kept for "redo"
    Pos.gamePly -= 1;
    searchPly = 0;
}

void RedoGameMove() {
    if (Pos.gamePly < 0 || Pos.gamePly >= Pos.gameLength || Pos.gamePly >= HISTORY_SLOTS) return;
    Move m = Pos.moveHistory[Pos.gamePly];
    // A legal-move generation at this ply since the undo has cleared the slot.
    if (m == 0) return;
    searchPly = 0;
    MakeMove(m);
    Pos.gamePly += 1;
    searchPly = 0;
}
