// Cache of full evaluations: a table of the scores of positions the evaluation
// has already worked out in full, in buckets of four that fill one cache line.
// Owns the cache record (file-local in eval/evalcache.cpp) and the signature
// that keys it; used by Evaluate, and fetched ahead by the search.
#pragma once

#include <cstdint>

// 2^15 entries of 16 bytes: 512 KB per search thread, the same at every hash
// size setting (the transposition tables grow with that setting; this table
// does not). A probe reads one bucket of four entries, a 64-byte line: it
// costs the same memory access as one entry and finds scores that a
// direct-mapped table would have lost to a collision.
constexpr int EVAL_CACHE_BITS = 15;
constexpr uint32_t EVAL_CACHE_ENTRIES = 1u << EVAL_CACHE_BITS;
constexpr int EVAL_CACHE_WAYS = 4;
constexpr uint32_t EVAL_CACHE_BUCKETS = EVAL_CACHE_ENTRIES / EVAL_CACHE_WAYS;

struct EvalCacheEntry {
    uint64_t signature;  // 0 in an empty entry; EvalSignature never returns 0
    int32_t score;       // the full evaluation for the side to move
    int32_t unused;
};
static_assert(sizeof(EvalCacheEntry) == 16);

// Newest entry first; a new score pushes the oldest out of its bucket.
struct alignas(64) EvalCacheBucket {
    EvalCacheEntry entries[EVAL_CACHE_WAYS];
};
static_assert(sizeof(EvalCacheBucket) == 64);

struct EvalCacheRecord {
    EvalCacheBucket buckets[EVAL_CACHE_BUCKETS];
};

// Everything a full evaluation reads, hashed to 64 bits: the square of every
// piece-list slot (the rook term rounds a running sum, so the same board with the
// pieces listed in another order may score differently), the key,
// the side to move, the castling rights and whether each side has castled, and
// the build of the piece-square tables.
uint64_t EvalSignature();

// A position's bucket follows from its key alone, so that the bucket can be
// fetched while the signature is still being worked out; the signature, which
// holds the key, decides whether an entry is the position's.
constexpr uint32_t EvalCacheBucketOf(uint64_t key) { return uint32_t(key) & (EVAL_CACHE_BUCKETS - 1); }
// 1 with *score set when the cache holds the signature.
int ProbeEvalCache(uint64_t signature, int *score);
void StoreEvalCache(uint64_t signature, int score);
