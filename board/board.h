// Operations on the global position: attack tables and tests, move generation,
// make/unmake, FEN in and out, move text and the board display.
// Used by every other subsystem; the data they work on is in board/position.h.
// There is no board.cpp: each group below names the file that defines it.
#pragma once

#include "board/position.h"

// board/attack.cpp: the target squares of every step of StepDelta from every
// square, worked out at compile time so that the generator and the attack test
// walk plain square lists instead of stepping and testing Square88 values: for
// a slider step the squares along the ray, nearest first; for a knight or king
// step the one square, when it is on the board.
struct StepTargets {
    int8_t length;
    int8_t squares[7];
};
struct StepTargetTable {
    StepTargets step[64][16];  // [square][step index of StepDelta]
};
extern const StepTargetTable StepSquares;

// board/attack.cpp: the ray (StepDelta index 0..7) from a square towards another
// on the same file, rank or diagonal, indexed like AttackMask by
// Square88(other) - Square88(from) + 119; -1 when they share no line.
struct LineTable {
    int8_t ray[240];
};
extern const LineTable Lines;
inline int LineIndex(int from, int to) { return Lines.ray[Square88(to) - Square88(from) + 119]; }

// board/attack.cpp: attack tables, indexed by Square88(attacker) - Square88(target) + 119.
extern int AttackMask[256];
extern int AttackStep[256];
void InitAttackTables();
int SquareAttacked(int target, int attacker);  // 1 if colour `attacker` attacks `target`
int InCheck();                                 // 1 if the side to move is in check
// For a move just made from a position in which neither king was attacked, as
// in the search's move loops: whether it left the mover's own king attacked,
// and whether it attacks the other king. The answers of SquareAttacked, found
// from the squares the move changed.
int MoveExposedKing(Move m);
int MoveGivesCheck(Move m);

// board/movegen.cpp: move generation into MoveStack at ply searchPly. 0 means the position is
// illegal (the side to move could capture the enemy king) and the list is empty.
int GenerateMoves();
int GenerateCaptures();
int GenerateLegalMoves();
int CastleIsLegal(Move m);

// board/makemove.cpp
void MakeMove(Move m);    // m = 0 is the null move
void UnmakeMove(Move m);  // m must be the move made last

// board/fen.cpp
// 1 on success; on 0 the position is unchanged. A board that would put a piece
// elsewhere than its rank and file say (a rank of other than eight squares
// before it, or fewer than eight ranks) is refused.
// With chess960 set the position starts a Chess960 game (see castleLayout),
// and the castling field may name the rooks' files.
int ReadFen(const char *text, int chess960 = 0);
// 1 when the text's board field is exactly eight ranks of exactly eight squares.
int FenBoardIsRegular(const char *text);
int SetStartPosition(int chess960 = 0);
constexpr int FEN_BUFFER_BYTES = 82;
void WriteFen(char *buffer);  // at least FEN_BUFFER_BYTES

// board/notation.cpp
char *MoveToText(Move m, char *buffer = nullptr);  // buffer of 6 bytes, or a static one
int TextToMove(const char *text, Move *out);
void ShowPosition();

// board/consistency.cpp: recomputes everything derivable from the board and checks the record's
// invariants; 1 when the record is consistent. Used to refuse corrupt game files.
// The history is checked by taking every move back and playing it again: the
// first gamePly + searchPly slots must hold moves (game moves legal, search
// moves pseudo-legal or null) that lead from the record's start (a FEN set-up,
// or where the plies a long game let go left it) to exactly this
// record, and the moves kept for redo must be legal in turn. Pos, MoveStack and
// searchPly are borrowed and given back unchanged.
int PositionIsConsistent(const Position &p);
