// Transposition table set-up and clearing; the probe and store are inline in trans.h.

#include "search/trans.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "search/search.h"
#include "util/text.h"

TransEntry *TransTable[2] = {nullptr, nullptr};
int32_t TransEntries = 0;
uint32_t TransGeneration = 0;

// Anything past a few digits is out of range anyway; the reader saturates here.
constexpr int64_t HASH_SIZE_CEILING = INT64_C(1000000000000);

void ClearTrans() {
    if (++TransGeneration != 0) return;
    // After 2^32 clearings the numbers come round again: entries written
    // generations ago could pass for new ones, so this one time the tables
    // are really emptied.
    for (TransEntry *table : TransTable)
        if (table) std::memset(static_cast<void *>(table), 0, size_t(TransEntries) * sizeof(TransEntry));
}

int TransFullPermille() {
    // The first thousand slots of each table stand for the whole, as the keys spread evenly.
    constexpr int SAMPLE = 500;
    int used = 0, seen = 0;
    for (TransEntry *table : TransTable)
        for (int i = 0; table && i < SAMPLE && i < TransEntries; ++i, ++seen) {
            const TransData e = ReadSlot(table[i]);
            used += e.generation == TransGeneration && e.bound != EmptySlot;
        }
    return seen ? used * 1000 / seen : 0;
}

int HashInit(const char *text, std::FILE *messages) {
    std::fprintf(messages, "# hash table init: \n");
    if (text == nullptr) text = "";
    int64_t n = 0;  // no number reads as 0, which is out of range
    ReadInteger(text, WHITE_SPACE, HASH_SIZE_CEILING, &n);
    if (n < HASH_SIZE_MIN || n > HASH_SIZE_MAX) {
        std::fprintf(stderr, "# error: \"hash size\"=%s   \n", text);
        return 0;
    }
    int32_t entries = int32_t(1) << (n / 2);
    // Start-up calls this once; a repeated call (the tests) replaces the tables.
    for (TransEntry *&table : TransTable) {
        std::free(table);
        table = nullptr;
    }
    TransEntries = 0;
    for (int side = 0; side < 2; ++side) {
        TransTable[side] = static_cast<TransEntry *>(std::calloc(size_t(entries), sizeof(TransEntry)));
        if (!TransTable[side]) {
            std::fprintf(stderr, "# error: HashInit: out of memory \n");
            std::free(TransTable[0]);
            TransTable[0] = nullptr;
            return 0;
        }
    }
    TransEntries = entries;
    TransGeneration = 0;  // calloc's zeros are empty slots of generation 0
    // The keys come from the generator's starting state; nothing may draw before this.
    FillPieceKeys();
    std::fprintf(messages, "# get mem %" PRIu64 " byte(s) \n", TransBytes(uint64_t(entries)));
    return 1;
}
