// Root search and principal-line search (PvSearch), with the play-style
// procedures of the upper tree and the queue of root lines.
// Works on RootLine and the line queue (search/state.h); called by the move decision once or twice per
// iteration.
#pragma once

#include <cstdint>

#include "search/alphabeta.h"
#include "search/state.h"

constexpr int STYLE_ZONE_MIN_DEPTH = 3;
constexpr int STYLE_ZONE_MIN_PLIES = 5;
constexpr int PV_STORE_DEPTH = 1;  // principal-line nodes store their result at this depth

int PvSearch(int alpha, int beta, int depth, NodeFlags node, Move *line, Move hintMove);

// A copy of a zero-terminated line in a block of the pool; null when the pool is used up.
LineBlock *CopyLine(const Move *line);
// Links a block at the tail of the queue; a missing block is skipped.
void AppendLine(LineBlock *block);
// Feeds every queued line into the LineTree in order and empties the queue.
void DrainLineQueue();
// Empties the queue without using its lines.
void ClearLineQueue();
