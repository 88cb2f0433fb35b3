// Cache of full evaluations: a direct-mapped table of the scores of positions the
// evaluation has already worked out in full. Owns the cache record (file-local in
// eval/evalcache.cpp) and the signature that keys it; used by Evaluate only.
#pragma once

#include <cstdint>

// 2^15 entries of 16 bytes: 512 KB, the same at every hash size setting (the
// transposition tables grow with that setting; this table does not).
constexpr int EVAL_CACHE_BITS = 15;
constexpr uint32_t EVAL_CACHE_ENTRIES = 1u << EVAL_CACHE_BITS;

struct EvalCacheEntry {
    uint64_t signature;  // 0 in an empty entry; EvalSignature never returns 0
    int32_t score;       // the full evaluation for the side to move
    int32_t unused;
};
static_assert(sizeof(EvalCacheEntry) == 16);

struct EvalCacheRecord {
    EvalCacheEntry entries[EVAL_CACHE_ENTRIES];
};

// Everything a full evaluation reads, hashed to 64 bits: the square of every
// piece-list slot (the rook term rounds a running sum, so the same board with the
// pieces listed in another order may score differently), the key,
// the side to move, the castling rights and whether each side has castled, and
// the build of the piece-square tables.
uint64_t EvalSignature();

// 1 with *score set when the cache holds the signature.
int ProbeEvalCache(uint64_t signature, int *score);
void StoreEvalCache(uint64_t signature, int score);
