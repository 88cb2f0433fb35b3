// Static evaluation: piece-square tables and play styles, the evaluation itself
// and king safety. Called by the search at its leaves and by the "score" command.
// There is no eval.cpp: each group below names the file that defines it.
#pragma once

#include <cstdint>

// eval/tables.cpp: the play styles and the piece-square tables.
enum PlayStyleCode : int { AttackLow = 0, AttackMid = 1, AttackHigh = 2, Norm = 3, MinMax = 4 };
constexpr int PLAY_STYLES = 5;
constexpr int UNKNOWN_PLAY_STYLE = -1;  // a name that is none of the styles
extern int PlayStyle;  // starts as AttackMid; set by the move decision, read by the root search
extern const char *const PlayStyleName[PLAY_STYLES];  // "attack low", ..., "min max", by code
// The code of the style with exactly this name (as the configuration and
// xboard spell it); UNKNOWN_PLAY_STYLE for any other text or null.
int FindPlayStyle(const char *name);

void BuildEvalTables();

// eval/evaluate.cpp, with KingSafety in eval/kingsafety.cpp.
int Evaluate(int alpha, int beta);  // score for the side to move
// eval/evalcache.cpp: starts loading the evaluation cache's entries for the
// current position, for a caller that will soon evaluate it in full.
void PrefetchEvaluation();
// 1 when, after the side to move plays a capture or promotion that wins it
// `gain` in material, Evaluate in any window of the side that replies whose
// upper end is beta would take its lazy exit with a score at or above beta;
// *score is then that score, the material balance from the replier's side.
// 0 when that cannot be told without making the move, also whenever the
// position after it might be a dead draw, which Evaluate tests first.
int ReplyStandsPat(int gain, int beta, int *score);
// The full evaluation worked out afresh, without the exits and the cache of
// Evaluate: the attack maps built and both sides summed.
int FullEvaluation();
int KingSafety(int side);

// Mobility and pin score of a bishop or rook of `side` on `square`, read from the
// side's own attack map and the enemy's (both AttackMap rows of the current build).
int SliderMobility(int square, int piece, int side, const uint32_t *ownMap, const uint32_t *enemyMap);

// One side's sum in the full evaluation: its material plus the terms of all its
// pieces, read from the attack maps of the last BuildAttackMaps (eval/attackmap.h).
// A full Evaluate returns the side to move's sum minus the other side's.
int SideEvaluation(int side);
