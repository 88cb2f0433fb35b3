// Root search and the search of principal-line nodes.

#include "search/root.h"

#include <cstring>

#include "board/board.h"
#include "eval/eval.h"
#include "search/ordering.h"
#include "search/report.h"
#include "search/search.h"
#include "search/trans.h"

// Line copies come from a fixed pool (search/state.h) that the move decision
// empties after each iteration, so the search itself never allocates.

LineBlock *CopyLine(const Move *line) {
    if (LineBlocksUsed >= LINE_BLOCK_POOL) return nullptr;
    LineBlock *block = &LineBlockPool[LineBlocksUsed++];
    std::memset(static_cast<void *>(block), 0, sizeof *block);
    for (int i = 0; i < LINE_BLOCK_MOVES - 1 && line[i] != 0; ++i) block->moves[i] = line[i];
    return block;
}

void AppendLine(LineBlock *block) {
    if (!block) return;
    block->next = nullptr;
    if (LineQueueTail)
        LineQueueTail->next = block;
    else
        LineQueueHead = block;
    LineQueueTail = block;
}

void DrainLineQueue() {
    for (LineBlock *block = LineQueueHead; block; block = block->next) InsertLine(block->moves);
    ClearLineQueue();
}

void ClearLineQueue() {
    LineQueueHead = LineQueueTail = nullptr;
    LineBlocksUsed = 0;
}

namespace {

// The style zone: the upper part of the tree, where a move that beats alpha is
// confirmed by PvSearch after the play style's cheaper searches.
inline int InStyleZone(int newDepth, int childPly) {
    if (newDepth < STYLE_ZONE_MIN_DEPTH) return 0;
    int half = IterationDepth / 2;
    int span = half > STYLE_ZONE_MIN_PLIES ? half : STYLE_ZONE_MIN_PLIES;
    return childPly == 1 || IterationDepth - childPly >= span;
}

// One full-window AlphaBeta search of the move just made, for the style procedures.
inline int StyleSearch(int alpha, int beta, int depth, NodeFlags child, Move *localLine, Move hint) {
    localLine[searchPly] = 0;
    return -AlphaBeta(-beta, -alpha, depth, child, localLine, hint);
}

// Searches the move just made (child at searchPly) by the procedure of PlayStyle.
int SearchInStyleZone(int alpha, int beta, int newDepth, NodeFlags child, Move *localLine) {
    const int c = searchPly;
    auto confirm = [&]() {
        Move reply = localLine[c];
        localLine[c] = 0;
        return -PvSearch(-beta, -alpha, newDepth, child, localLine, reply);
    };
    int score;
    switch (PlayStyle) {
    case AttackLow: {
        score = StyleSearch(alpha, beta, newDepth - 1, child, localLine, 0);
        if (score <= alpha) return score;
        score = StyleSearch(alpha, beta, newDepth, child, localLine, localLine[c]);
        if (score <= alpha || score >= beta) return score;
        return confirm();
    }
    case AttackHigh: {
        score = StyleSearch(alpha, beta, newDepth - 1, child, localLine, 0);
        if (score <= alpha) {
            score = StyleSearch(alpha, beta, newDepth, child, localLine, 0);
            if (score <= alpha) return score;
        }
        return score >= beta ? score : confirm();
    }
    case Norm:
        score = StyleSearch(alpha, beta, newDepth, child, localLine, 0);
        return score > alpha ? confirm() : score;
    case MinMax: {
        int first = StyleSearch(alpha, beta, newDepth - 2, child, localLine, 0);
        score = StyleSearch(alpha, beta, newDepth - 1, child, localLine, localLine[c]);
        int hi = first > score ? first : score;
        int lo = first < score ? first : score;
        if (hi <= alpha || lo >= beta) return score;
        return confirm();
    }
    case AttackMid:
    default:
        score = StyleSearch(alpha, beta, newDepth - 1, child, localLine, 0);
        if (score <= alpha || score >= beta) return score;
        return confirm();
    }
}

}  // namespace

int PvSearch(int alpha, int beta, int depth, NodeFlags node, Move *line, Move hintMove) {
    const NodeStart start = OpenNode(alpha, beta, depth, node.inCheck);
    if (start.decided) return start.score;
    depth = start.depth;
    const int ply = searchPly;
    const int inCheck = node.inCheck;

    // The table only suggests a move here: principal-line nodes are always
    // searched so that the line is rebuilt.
    TransProbe probe = ProbeTrans(depth, alpha, beta, 0);
    // Move generation below the root; the root's list was made by the decision.
    if (ply >= 1 && !inCheck) {
        if (!GenerateMoves()) return KING_CAPTURE_SCORE - ply;
        if (MoveStack.first[ply + 1] == MoveStack.first[ply]) return 0;
    }
    MovePicker picker = NewMovePicker(node.onLine, probe.move, hintMove);
    Move m;
    if (!NextMove(picker, &m)) return NoMoveScore(inCheck);

    // The move loop: the upper tree is searched by the play style's procedure.
    Move localLine[LINE_BUFFER_MOVES];
    const int mover = Pos.side;
    const int prevTo = PreviousTo();
    int legal = 0;
    Move bestMove = 0;
    do {
        if (ply == 0 && RootMoveSkipped(m)) continue;
        if (!MakeLegalMove(m, inCheck)) continue;
        ++legal;
        if (ply == 0) NoteRootMove(m, legal);
        int givesCheck = MoveGivesCheck(m);
        // Root moves are never extended: every root move gets the same depth.
        int newDepth = depth - 1;
        if (ply >= 1 && (givesCheck | PawnToSeventh(m, mover) | start.singleReply)) newDepth += 1;
        const NodeFlags child = {.inCheck = givesCheck, .onLine = picker.fromLine};
        int score;
        localLine[ply + 1] = 0;
        if (InStyleZone(newDepth, ply + 1))
            score = SearchInStyleZone(alpha, beta, newDepth, child, localLine);
        else
            score = -AlphaBeta(-beta, -alpha, newDepth, child, localLine, 0);
        UnmakeMove(m);
        if (StopFlag) return 0;
        if (score <= alpha) continue;

        // A new best move, as in AlphaBeta; only the root searches on past beta.
        bestMove = m;
        alpha = score;
        if (MoveTo(m) != prevTo) Killer[ply] = m;
        if (score >= beta && ply >= 1) break;
        UpdateLine(line, localLine, m);
        LineKiller[ply] = m;
        if (ply == 0) {
            // Every root improvement is reported and queued, a fail-high included,
            // so the next iteration starts from the newest line; a further line
            // of MultiPV is reported only, so the best line stays first.
            if (PvIndex == 0) AppendLine(CopyLine(line));
            RecordBestLine(score, m, depth, line, score >= beta ? LowerBoundScore : ExactScore);
            if (score >= beta) break;
        }
    } while (NextMove(picker, &m));

    // Below the root the result is stored at the smallest depth, so that it
    // suggests a move but never cuts off a search; the root stores nothing.
    return CloseNode(alpha, beta, legal, inCheck, bestMove, ply >= 1 ? PV_STORE_DEPTH : 0);
}
