// Transposition table: two direct-mapped arrays, one per side to move.
// Owns TransTable and TransEntries; sized by HashInit at start-up and on a
// front end's resize (every page mapped before it returns), cleared by every
// move decision, probed and filled by AlphaBeta and PvSearch of every search
// thread at once.
// Clearing starts a new generation instead of writing the tables: an entry of
// an older generation reads as an empty slot, so a decision never spends its
// time touching every page of a large table.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/position.h"
#include "search/search.h"

enum TransBound : int32_t { EmptySlot = 0, UpperBound = 1, LowerBound = 2, Exact = 3 };

// One slot as the search reads it.
struct TransData {
    uint64_t key;
    int32_t score;  // from the side to move's point of view; a mate counted from this node (ScoreToTable)
    int16_t bound;
    int16_t depth;        // iteration depths stay far below 2^15
    uint32_t generation;  // the clearing it was written after; only the current one counts
    uint32_t move;        // 0 with an upper bound
};

// One slot as it is stored: every search thread reads and writes the tables
// without a lock, a word at a time. The first word is the key xor'd with the
// other two, so a slot read while another thread was writing it, with words of
// two different entries, decodes to a key that matches neither: a torn slot
// reads as someone else's position and is never used.
struct TransEntry {
    uint64_t check;  // key ^ data ^ tag
    uint64_t data;   // score, bound and depth
    uint64_t tag;    // generation and move
};
static_assert(sizeof(TransEntry) == 24);

inline uint64_t LoadWord(uint64_t &word) {
    return std::atomic_ref<uint64_t>(word).load(std::memory_order_relaxed);
}
inline void StoreWord(uint64_t &word, uint64_t value) {
    std::atomic_ref<uint64_t>(word).store(value, std::memory_order_relaxed);
}

inline TransData ReadSlot(TransEntry &e) {
    const uint64_t check = LoadWord(e.check), data = LoadWord(e.data), tag = LoadWord(e.tag);
    return {check ^ data ^ tag,
            int32_t(uint32_t(data)),
            int16_t(uint16_t(data >> 32)),
            int16_t(uint16_t(data >> 48)),
            uint32_t(tag),
            uint32_t(tag >> 32)};
}

inline void WriteSlot(TransEntry &e, const TransData &d) {
    const uint64_t data =
        uint64_t(uint32_t(d.score)) | uint64_t(uint16_t(d.bound)) << 32 | uint64_t(uint16_t(d.depth)) << 48;
    const uint64_t tag = uint64_t(d.generation) | uint64_t(d.move) << 32;
    StoreWord(e.check, d.key ^ data ^ tag);
    StoreWord(e.data, data);
    StoreWord(e.tag, tag);
}

// The accepted range of the "hash size" setting; each array gets 2^(n/2) entries.
constexpr int HASH_SIZE_MIN = 32;
constexpr int HASH_SIZE_MAX = 61;

extern TransEntry *TransTable[2];  // indexed by the side to move
extern int32_t TransEntries;       // entries per array, a power of two
extern uint32_t TransGeneration;   // the generation of entries that count

// Bytes taken by both arrays for a given entry count; 64-bit because the
// largest tables exceed 4 GB.
constexpr uint64_t TransBytes(uint64_t entries) { return 2 * entries * sizeof(TransEntry); }

void ClearTrans();
// How full the tables are in thousandths, from a sample of their first entries.
int TransFullPermille();

// Result of a probe: cut = 1 with score set when the entry ends the node;
// otherwise move is the stored move of a matching entry (0 when none).
struct TransProbe {
    int cut;
    int32_t score;
    Move move;
};

inline TransEntry &TransSlot() {
    return TransTable[Pos.side][uint32_t(Pos.key) & uint32_t(TransEntries - 1)];
}

// The current position's slot, decoded.
inline TransData ReadTransSlot() { return ReadSlot(TransSlot()); }

// Starts loading the entry of the current position into the cache. The search
// calls it right after making a move whose node will probe the table, so that
// the load from memory overlaps the work the node does before its probe.
inline void PrefetchTrans() {
    if (TransTable[Pos.side]) __builtin_prefetch(&TransSlot());
}

// A mate score counts plies from the root, but a position can be met again at
// another ply, by a transposition or in a later decision. Kept between nodes,
// a mate counts from the node that found it; read back, from the root again.
// Counted from the root, a mate stored at ply 3 and read at ply 7 would claim a
// mate four plies sooner than there is, and cut off the defence that delays it.
inline int ScoreToTable(int score, int ply) {
    return score > MATE_BOUND ? score + ply : score < -MATE_BOUND ? score - ply : score;
}
inline int ScoreFromTable(int score, int ply) {
    return score > MATE_BOUND ? score - ply : score < -MATE_BOUND ? score + ply : score;
}

inline TransProbe ProbeTrans(int depth, int alpha, int beta, int allowCut) {
    const TransData e = ReadTransSlot();
    if (e.key != Pos.key || e.generation != TransGeneration) return {0, 0, 0};
    if (allowCut && e.depth >= depth) {
        const int score = ScoreFromTable(e.score, searchPly);
        if (e.bound == Exact || (e.bound == LowerBound && score >= beta) ||
            (e.bound == UpperBound && score <= alpha))
            return {1, score, e.move};
    }
    return {0, 0, e.move};
}

// Depth and bound share one priority: an exact result is worth two more plies
// than a lower bound and four more than an upper bound; equal priority replaces.
inline void StoreTrans(int bound, int score, int depth, Move move) {
    TransEntry &slot = TransSlot();
    const TransData e = ReadSlot(slot);
    if (e.generation == TransGeneration && e.bound != EmptySlot && e.depth + 2 * e.bound > depth + 2 * bound)
        return;
    WriteSlot(slot, {Pos.key, ScoreToTable(score, searchPly), int16_t(bound), int16_t(depth), TransGeneration,
                     move});
}
