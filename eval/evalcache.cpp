// The evaluation cache and its signature (see evalcache.h).
#include "eval/evalcache.h"

#include <cstring>

#include "board/position.h"
#include "eval/eval.h"
#include "eval/tables.h"

namespace {

// One cache per search thread, as the evaluation tables it is keyed by.
constinit thread_local EvalCacheRecord EvalCache = {};

constexpr uint64_t SplitMix(uint64_t x) {
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

// One step of the signature: a bijection of the running value for a given word,
// so that two lists that agree up to some word and differ in it stay apart to the end.
constexpr uint64_t MixWord(uint64_t h, uint64_t word) {
    h = (h ^ word) * 0x9e3779b97f4a7c15ull;
    return h ^ (h >> 32);
}

constexpr uint64_t STATE_WEIGHT = 0xd6e8feb86659fd93ull;
constexpr uint64_t TABLES_WEIGHT = 0xa0761d6478bd642full;

}  // namespace

uint64_t EvalSignature() {
    // The square of each slot plus one (0 for an empty slot), a byte each: the
    // pieces on them are in the key.
    uint8_t slots[32];
    for (int slot = 0; slot < 32; slot++) slots[slot] = uint8_t(Pos.pieceList[slot] + 1);
    const uint64_t state = uint64_t(Pos.side & 1) | uint64_t(Pos.castleRights & 15) << 1 |
                           uint64_t(Pos.castled[White] > 0) << 5 | uint64_t(Pos.castled[Black] > 0) << 6 |
                           uint64_t(Pos.listLast[White] & 63) << 7 | uint64_t(Pos.listLast[Black] & 63) << 13;
    uint64_t h = SplitMix(Pos.key ^ (state + 1) * STATE_WEIGHT ^ EvalTablesBuilt * TABLES_WEIGHT);
    for (int word = 0; word < 4; word++) {
        uint64_t bytes;
        std::memcpy(&bytes, slots + 8 * word, 8);
        h = MixWord(h, bytes);
    }
    return h == 0 ? 1 : h;
}

void PrefetchEvaluation() { __builtin_prefetch(&EvalCache.buckets[EvalCacheBucketOf(Pos.key)]); }

int ProbeEvalCache(uint64_t signature, int *score) {
    const EvalCacheBucket &bucket = EvalCache.buckets[EvalCacheBucketOf(Pos.key)];
    for (const EvalCacheEntry &entry : bucket.entries) {
        if (entry.signature == signature) {
            *score = entry.score;
            return 1;
        }
    }
    return 0;
}

void StoreEvalCache(uint64_t signature, int score) {
    EvalCacheEntry *entries = EvalCache.buckets[EvalCacheBucketOf(Pos.key)].entries;
    for (int i = EVAL_CACHE_WAYS - 1; i > 0; i--) entries[i] = entries[i - 1];
    entries[0] = EvalCacheEntry{signature, score, 0};
}
