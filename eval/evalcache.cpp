// The evaluation cache and its signature (see evalcache.h).
#include "eval/evalcache.h"

#include "board/position.h"
#include "eval/tables.h"

namespace {

// The one cache. A search thread that evaluates on its own needs a cache of its
// own: making this thread_local is the whole change.
EvalCacheRecord EvalCache;

// Fixed odd multipliers, one per piece-list slot, drawn once from a SplitMix64
// sequence; weighing each slot by its own multiplier makes the sum tell apart
// the same pieces listed in another order.
constexpr uint64_t SplitMix(uint64_t x) {
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

struct SlotWeights {
    uint64_t weight[32];
};

constexpr SlotWeights MakeSlotWeights() {
    SlotWeights w{};
    for (int slot = 0; slot < 32; slot++)
        w.weight[slot] = SplitMix(0x9e3779b97f4a7c15ull * uint64_t(slot + 1)) | 1;
    return w;
}

constexpr SlotWeights SLOT_WEIGHTS = MakeSlotWeights();
constexpr uint64_t STATE_WEIGHT = 0xd6e8feb86659fd93ull;
constexpr uint64_t TABLES_WEIGHT = 0xa0761d6478bd642full;

}  // namespace

uint64_t EvalSignature() {
    uint64_t slots = 0;
    for (int slot = 0; slot < 32; slot++) {
        const int sq = Pos.pieceList[slot];
        // Square + 1 in the low byte (0 for an empty slot), the piece above it.
        const uint64_t entry = sq < 0 ? 0 : uint64_t(sq + 1) | uint64_t(Pos.board[sq & 63] & 7) << 8;
        slots += entry * SLOT_WEIGHTS.weight[slot];
    }
    const uint64_t state = uint64_t(Pos.side & 1) | uint64_t(Pos.castleRights & 15) << 1 |
                           uint64_t(Pos.castled[White] > 0) << 5 | uint64_t(Pos.castled[Black] > 0) << 6 |
                           uint64_t(Pos.listLast[White] & 63) << 7 | uint64_t(Pos.listLast[Black] & 63) << 13;
    const uint64_t signature =
        SplitMix(Pos.key ^ slots ^ (state + 1) * STATE_WEIGHT ^ EvalTablesBuilt * TABLES_WEIGHT);
    return signature == 0 ? 1 : signature;
}

int ProbeEvalCache(uint64_t signature, int *score) {
    const EvalCacheEntry &entry = EvalCache.entries[signature & (EVAL_CACHE_ENTRIES - 1)];
    if (entry.signature != signature) return 0;
    *score = entry.score;
    return 1;
}

void StoreEvalCache(uint64_t signature, int score) {
    EvalCache.entries[signature & (EVAL_CACHE_ENTRIES - 1)] = EvalCacheEntry{signature, score, 0};
}
