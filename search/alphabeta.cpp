// Alpha-beta search of the nodes below the root, with the draw and
// remembered-score tests it shares with the root search.

#include "search/alphabeta.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "board/board.h"
#include "book/book.h"
#include "eval/eval.h"
#include "search/clock.h"
#include "search/ordering.h"
#include "search/report.h"
#include "search/search.h"
#include "search/settings.h"
#include "search/trans.h"

namespace {

constexpr int LOG_TABLE_SIZE = 64;

// Natural logarithms of 1..63 in hundredths, for the late-move reductions.
std::array<int, LOG_TABLE_SIZE> LogHundredths() {
    std::array<int, LOG_TABLE_SIZE> table{};
    for (int i = 1; i < LOG_TABLE_SIZE; ++i) table[i] = int(std::lround(100 * std::log(i)));
    return table;
}
const std::array<int, LOG_TABLE_SIZE> LOG_HUNDREDTHS = LogHundredths();

// The reduction of a late quiet move at this depth and move number: at least
// the classic ply.
int LateReduction(int depth, int moveNumber) {
    if (Techniques.reductionDivisor <= 0) return 1;
    const int d = std::min(depth, LOG_TABLE_SIZE - 1), m = std::min(moveNumber, LOG_TABLE_SIZE - 1);
    const int r = (Techniques.reductionBase + LOG_HUNDREDTHS[d] * LOG_HUNDREDTHS[m] / 100) /
                  Techniques.reductionDivisor;
    return std::max(r, 1);
}

}  // namespace

int DrawScore() { return Pos.side == RootSide ? -DRAW_CONTEMPT : 0; }

int RepetitionDraw() {
    int n = Pos.gamePly + searchPly - 1;
    if (searchPly < 1 || n < 4) return 0;
    int reversible = 0, repetitions = 0;
    for (int j = n; j >= 0; --j) {
        Move m = Pos.moveHistory[j];
        if (m == 0 || MovePiece(m) == Pawn || (m & (CAPTURE | PROMOTION | CASTLE_FLAGS))) return 0;
        if (++reversible == REPETITION_PLIES) return 1;
        if (j == 0) return 0;
        if (Pos.keyHistory[j - 1] == Pos.key) {
            // Inside the search (or at the root) one repetition is enough: the
            // side that can repeat once can repeat again. Before the root it takes two.
            if (++repetitions == 2 || j - 1 >= Pos.gamePly - 1) return 1;
        }
    }
    return 0;
}

int ProbeBookScore(int alpha, int beta, int depth, int *score) {
    if (!BookBucketMayHold(Pos.key)) return 0;
    const BookEntry *entry = BookTable[Pos.key & (BOOK_BUCKETS - 1)];
    // Key and side filter cheaply; the position text is built only when they match.
    char text[FEN_BUFFER_BYTES];
    int haveText = 0;
    for (; entry; entry = entry->next) {
        if (entry->key != Pos.key || entry->side != Pos.side) continue;
        if (!haveText) {
            WriteFen(text);
            haveText = 1;
        }
        if (std::strncmp(entry->text, text, FEN_BUFFER_BYTES) == 0) break;
    }
    if (!entry) return 0;
    if (entry->depth >= depth) {
        // The score may come from a learn file: keep it inside the search's
        // range, so that negating it up the tree cannot overflow. It was the
        // root score of an earlier decision, so a mate in it counts from this
        // position, not from this search's root.
        *score = ScoreFromTable(std::clamp(entry->score, -MATE_SCORE, MATE_SCORE), searchPly);
        return 1;
    }
    if (entry->book != 0 && entry->depth == 0) {
        if (alpha >= BOOK_DRAW_WINDOW) {
            *score = alpha;
            return 1;
        }
        if (beta <= -BOOK_DRAW_WINDOW) {
            *score = beta;
            return 1;
        }
    }
    return 0;
}

NodeStart OpenNode(int alpha, int beta, int depth, int inCheck) {
    const int ply = searchPly;
    NoteNodePly(ply);
    NodeStart start = {1, 0, depth, 0};
    auto decided = [&start](int score) {
        start.score = score;
        return start;
    };
    // Mate distance: below the root no line can mate sooner than with the next
    // move, nor be mated sooner than here. A window beyond those bounds is
    // decided at once; without this, proving how far a found mate is would
    // search every longer mate as deeply as the first.
    if (ply >= 1) {
        if (alpha >= MATE_SCORE - ply - 1) return decided(alpha);
        if (beta <= ply - MATE_SCORE) return decided(beta);
    }
    // A node that could overrun the move stack is scored statically.
    if (MoveStackFull()) return decided(Evaluate(alpha, beta));
    // In check only legal replies count (the root keeps the legal list the move
    // decision made), and the node is never a quiescence node, since standing
    // pat would ignore the threat.
    if (inCheck) {
        if (ply >= 1) {
            if (!GenerateLegalMoves()) return decided(KING_CAPTURE_SCORE - ply);
            int count = MoveStack.first[ply + 1] - MoveStack.first[ply];
            if (count == 0) return decided(ply - MATE_SCORE);
            if (count == 1) start.singleReply = 1;
        }
        if (start.depth < 1) start.depth = 1;
    }
    // Lines far longer than the iteration (chains of extensions) go to quiescence.
    if (!inCheck && ply > 3 * IterationDepth) start.depth = 0;
    if (start.depth <= 0) return decided(Quiesce(alpha, beta));
    // Every node counts towards the clock; a stopped search unwinds with 0.
    if (CheckTime()) return decided(0);
    // Past the deepest ply the line buffers hold, the static score stands.
    if (ply > MAX_SEARCH_PLY) return decided(Evaluate(alpha, beta));
    // Below the root (the root must produce a move), a repetition or a long run
    // of reversible moves is a draw.
    if (ply >= 1 && RepetitionDraw()) return decided(DrawScore());
    // Scores remembered from earlier decisions; not below a null move, where the
    // position cannot arise in a game.
    if (ply >= 5 && !NullMoveActive) {
        int remembered;
        if (ProbeBookScore(alpha, beta, start.depth, &remembered)) return decided(remembered);
    }
    start.decided = 0;
    return start;
}

int CloseNode(int alpha, int beta, int legal, int inCheck, Move bestMove, int storeDepth) {
    if (legal == 0) return NoMoveScore(inCheck);
    if (storeDepth > 0) {
        int bound = bestMove == 0 ? UpperBound : alpha >= beta ? LowerBound : Exact;
        StoreTrans(bound, alpha, storeDepth, bestMove);
    }
    if (bestMove) CreditHistory(bestMove, alpha, beta);
    return alpha;
}

int AlphaBeta(int alpha, int beta, int depth, NodeFlags node, Move *line, Move hintMove) {
    const NodeStart start = OpenNode(alpha, beta, depth, node.inCheck);
    if (start.decided) return start.score;
    depth = start.depth;
    const int ply = searchPly;
    const int inCheck = node.inCheck;

    // Transposition table; no cut-offs on remembered lines, which must be
    // searched to rebuild the principal line.
    TransProbe probe = ProbeTrans(depth, alpha, beta, !node.onLine);
    if (probe.cut) return probe.score;

    Move localLine[LINE_BUFFER_MOVES];
    int mateThreat = 0;
    // A null window is a node off the principal line: only there may the
    // default search's pruning cut, and never on a remembered line.
    const int prunable = beta - alpha == 1 && !inCheck && !node.onLine;

    // Reverse futility: near the horizon a static score far above beta
    // stands; the opponent is unlikely to win that much back in so few plies.
    if (prunable && depth <= Techniques.reverseFutilityDepth && beta < MATE_BOUND && beta > -MATE_BOUND) {
        const int bar = beta + Techniques.reverseFutilityMargin * depth;
        if (Evaluate(bar - 1, bar) >= bar) return beta;
    }

    // Null move: a side that can pass and still reach beta is doing well
    // enough. Never in check (passing would be illegal), never twice in a row,
    // and only while both queens are on, where zugzwang is rare.
    if (QueensOnBoard && !node.afterNull && !inCheck) {
        if (depth <= NULL_REDUCTION ||
            Evaluate(beta - NULL_EVAL_MARGIN - 1, beta - NULL_EVAL_MARGIN) >= beta - NULL_EVAL_MARGIN) {
            int savedNull = NullMoveActive;
            NullMoveActive = 1;
            MoveStack.first[ply + 1] = MoveStack.first[ply];
            MakeMove(0);
            localLine[ply + 1] = 0;
            const int reduction =
                NULL_REDUCTION + (Techniques.nullDepthDivisor > 0 ? depth / Techniques.nullDepthDivisor : 0);
            int score = -AlphaBeta(-beta, -beta + 1, depth - reduction, {.afterNull = 1}, localLine, 0);
            UnmakeMove(0);
            NullMoveActive = savedNull;
            if (StopFlag) return 0;
            if (score >= beta) return beta;
            // Passing loses to a mate: every move here deserves a closer look.
            if (score < -MATE_BOUND && beta > -MATE_BOUND) mateThreat = 1;
        }
    }

    // Move generation; in check the legal list of the node's opening stands.
    if (!inCheck) {
        if (!GenerateMoves()) return KING_CAPTURE_SCORE - ply;
        if (MoveStack.first[ply + 1] == MoveStack.first[ply]) return 0;
    }

    // The move loop, in the picker's order.
    MovePicker picker = NewMovePicker(node.onLine, probe.move, hintMove);
    Move m;
    if (!NextMove(picker, &m)) return NoMoveScore(inCheck);
    const int mover = Pos.side;
    const int prevTo = PreviousTo();
    // Futility: near the horizon, when even a margin above the static score
    // stays at or below alpha, quiet moves cannot be expected to raise it.
    int futile = 0;
    if (prunable && depth <= Techniques.futilityDepth && alpha > -MATE_BOUND && alpha < MATE_BOUND) {
        const int bar = alpha - Techniques.futilityMargin * depth;
        futile = Evaluate(bar, bar + 1) <= bar;
    }
    int legal = 0;
    Move bestMove = 0;
    do {
        // Pseudo-legal moves are tried and taken back when they leave the king attacked.
        if (!MakeLegalMove(m, inCheck)) continue;
        ++legal;
        // Extensions: one ply at most, for a check, a pawn on the seventh, a
        // mate threat or a forced reply.
        int givesCheck = MoveGivesCheck(m);
        int pawnSeventh = PawnToSeventh(m, mover);
        // Futility and late-move pruning skip quiet moves only, and never the first.
        const int quiet = !(m & (CAPTURE | PROMOTION)) && !givesCheck && !pawnSeventh;
        if (quiet && legal > 1 &&
            (futile || (prunable && depth <= Techniques.lateMoveDepth &&
                        legal > Techniques.lateMoveBase + depth * depth))) {
            UnmakeMove(m);
            continue;
        }
        int extend = givesCheck | pawnSeventh | mateThreat | start.singleReply;
        int newDepth = depth - 1 + (extend ? 1 : 0);
        // The child probes the table, or (on the horizon) evaluates at once.
        if (newDepth > 0 || givesCheck)
            PrefetchTrans();
        else
            PrefetchEvaluation();
        const NodeFlags child = {.inCheck = givesCheck, .onLine = picker.fromLine};
        int score;
        // Late-move reduction: after the first moves, a quiet move is first
        // searched one ply shallower with a null window and searched fully only
        // when it beats alpha.
        localLine[ply + 1] = 0;
        if (legal <= FULL_WIDTH_MOVES || newDepth <= 0) {
            score = -AlphaBeta(-beta, -alpha, newDepth, child, localLine, 0);
        } else {
            int reduction = (givesCheck || pawnSeventh) ? 0 : 1;
            // A deeper reduction stops at the horizon's quiescence, where the classic ply may reach.
            if (quiet && !extend)
                reduction = std::min(LateReduction(depth, legal), std::max(newDepth - 1, 1));
            int savedReduced = ReducedSearch;
            ReducedSearch = 1;
            score = -AlphaBeta(-alpha - 1, -alpha, newDepth - reduction, child, localLine, 0);
            ReducedSearch = savedReduced;
            if (score > alpha && (score < beta || reduction > 0) && !StopFlag) {
                localLine[ply + 1] = 0;
                score = -AlphaBeta(-beta, -alpha, newDepth, child, localLine, 0);
            }
        }
        UnmakeMove(m);
        // A stopped search's scores mean nothing.
        if (StopFlag) return 0;
        if (score <= alpha) continue;
        // A new best move: it becomes a killer (unless it merely recaptures), and
        // below beta its line is kept.
        bestMove = m;
        alpha = score;
        if (MoveTo(m) != prevTo) Killer[ply] = m;
        if (score >= beta) {
            if (Techniques.counterMoveKey > 0 && !(m & (CAPTURE | PROMOTION)))
                if (Move *slot = CounterSlot()) *slot = m;
            break;
        }
        UpdateLine(line, localLine, m);
        LineKiller[ply] = m;
    } while (NextMove(picker, &m));

    return CloseNode(alpha, beta, legal, inCheck, bestMove, depth);
}
