// Transposition table set-up and clearing; the probe and store are inline in trans.h.

#include "search/trans.h"

#include <sys/mman.h>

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

namespace {

// The tables come straight from the kernel as zero pages that are mapped only
// when first touched, as calloc gives them, and are asked to be backed by huge
// pages: every probe lands on a random entry, and with small pages nearly every
// one also misses the address translation cache.
TransEntry *AllocateTable(size_t entries) {
    const size_t bytes = entries * sizeof(TransEntry);
    void *table = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (table == MAP_FAILED) return nullptr;
#ifdef MADV_HUGEPAGE
    madvise(table, bytes, MADV_HUGEPAGE);
#endif
    return static_cast<TransEntry *>(table);
}

void FreeTable(TransEntry *&table, size_t entries) {
    if (table) munmap(table, entries * sizeof(TransEntry));
    table = nullptr;
}

}  // namespace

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
    for (TransEntry *&table : TransTable) FreeTable(table, size_t(TransEntries));
    TransEntries = 0;
    for (int side = 0; side < 2; ++side) {
        TransTable[side] = AllocateTable(size_t(entries));
        if (!TransTable[side]) {
            std::fprintf(stderr, "# error: HashInit: out of memory \n");
            FreeTable(TransTable[0], size_t(entries));
            return 0;
        }
    }
    TransEntries = entries;
    TransGeneration = 0;  // fresh zero pages are empty slots of generation 0
    // The keys come from the generator's starting state; nothing may draw before this.
    FillPieceKeys();
    std::fprintf(messages, "# get mem %" PRIu64 " byte(s) \n", TransBytes(uint64_t(entries)));
    return 1;
}
