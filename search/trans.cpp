// Transposition table set-up and clearing; the probe and store are inline in trans.h.

#include "search/trans.h"

#include <sys/mman.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <thread>

#include "search/search.h"
#include "util/machine.h"
#include "util/text.h"

TransEntry *TransTable[2] = {nullptr, nullptr};
int32_t TransEntries = 0;
uint32_t TransGeneration = 0;

// Anything past a few digits is out of range anyway; the reader saturates here.
constexpr int64_t HASH_SIZE_CEILING = INT64_C(1000000000000);
// Bytes between two writes that map the tables' pages: the smallest page size.
constexpr uint64_t PAGE_STRIDE = 4096;
// The huge page size; the threads that map new tables take whole ones.
constexpr uint64_t HUGE_PAGE = uint64_t(2) << 20;
// Less than this per thread is not worth starting a thread for.
constexpr uint64_t BYTES_PER_MAPPING_THREAD = uint64_t(16) << 20;
// What the tables must leave of the memory the machine has to give: the rest
// of the program, and room for everything else running.
constexpr uint64_t MEMORY_LEFT_TO_THE_SYSTEM = uint64_t(256) << 20;

// Entries per table for a "hash size" setting.
constexpr uint64_t HashEntries(int hashSize) { return uint64_t(1) << (hashSize / 2); }

namespace {

// The tables come straight from the kernel as zero pages, and are asked to be
// backed by huge pages: every probe lands on a random entry, and with small
// pages nearly every one also misses the address translation cache.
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

// Maps the pages of one table from byte first to byte end: the kernel
// prefaults the whole range at once where it can, a write to every page does it
// otherwise. 0 when the kernel says it has no memory for them.
int MapPages(TransEntry *table, uint64_t first, uint64_t end) {
    char *bytes = reinterpret_cast<char *>(table);
#ifdef MADV_POPULATE_WRITE
    if (madvise(bytes + first, end - first, MADV_POPULATE_WRITE) == 0) return 1;
    if (errno != EINVAL) return 0;  // EINVAL: a kernel without it
#endif
    // volatile: a store of the zero already there must still be made.
    for (uint64_t at = first; at < end; at += PAGE_STRIDE) *static_cast<volatile char *>(bytes + at) = 0;
    return 1;
}

// A page is mapped only when first written, and with huge pages the kernel may
// have to find and clear 2 MB for it: left to the search, those faults would
// spend the first moves' time. The pages of new tables are mapped now instead,
// the work shared by as many threads as the search uses, up to the CPUs, each
// taking whole huge pages of both tables. 0 when the memory could not be had.
int MapTables(TransEntry *const tables[2], uint64_t entries, int threads) {
    const uint64_t bytes = entries * sizeof(TransEntry);
    int workers = threads < UsableCpus() ? threads : UsableCpus();
    if (workers < 1 || bytes < uint64_t(workers) * BYTES_PER_MAPPING_THREAD) workers = 1;
    const uint64_t share = (bytes / uint64_t(workers) + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
    int mapped[MAX_SEARCH_THREADS];
    auto work = [&](int worker) {
        const uint64_t first = uint64_t(worker) * share;
        const uint64_t end = first + share < bytes ? first + share : bytes;
        mapped[worker] = first >= end || (MapPages(tables[0], first, end) && MapPages(tables[1], first, end));
    };
    std::thread helpers[MAX_SEARCH_THREADS];
    int started = 0;
    for (int worker = 1; worker < workers; ++worker) {
        try {
            helpers[started] = std::thread(work, worker);
            ++started;
        } catch (...) {
            work(worker);  // no thread to be had: this one does that share too
        }
    }
    work(0);
    for (int i = 0; i < started; ++i) helpers[i].join();
    int all = 1;
    for (int worker = 0; worker < workers; ++worker) all &= mapped[worker];
    return all;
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
    // The first SAMPLE slots of each of the two tables (a thousand in all) stand
    // for the whole, as the keys spread evenly.
    constexpr int SAMPLE = 500;
    int used = 0, seen = 0;
    for (TransEntry *table : TransTable)
        for (int i = 0; table && i < SAMPLE && i < TransEntries; ++i, ++seen) {
            const TransData e = ReadSlot(table[i]);
            used += e.generation == TransGeneration && e.bound != EmptySlot;
        }
    return seen ? used * 1000 / seen : 0;
}

int ReadHashSize(const char *text, int *hashSize, std::FILE *messages) {
    if (text == nullptr) text = "";
    int64_t n = 0;  // no number reads as 0, which is out of range
    ReadInteger(text, WHITE_SPACE, HASH_SIZE_CEILING, &n);
    if (n < HASH_SIZE_MIN || n > HASH_SIZE_MAX) {
        std::fprintf(messages, "# hash table init: \n");
        std::fprintf(stderr, "# error: \"hash size\"=%s   \n", text);
        return 0;
    }
    *hashSize = int(n);
    return 1;
}

int HashSizeFits(int hashSize) {
    if (hashSize < HASH_SIZE_MIN || hashSize > HASH_SIZE_MAX) return 0;
    const uint64_t available = AvailableMemoryBytes();
    if (available == 0) return 1;  // nothing known: the kernel decides when the tables are made
    // The tables in force give their memory back before the new ones are touched.
    const uint64_t freed = TransBytes(uint64_t(TransEntries));
    const uint64_t needed = TransBytes(HashEntries(hashSize)) + MEMORY_LEFT_TO_THE_SYSTEM;
    return needed <= available + freed;
}

int HashInit(int hashSize, int threads, std::FILE *messages) {
    std::fprintf(messages, "# hash table init: \n");
    if (hashSize < HASH_SIZE_MIN || hashSize > HASH_SIZE_MAX) {
        std::fprintf(stderr, "# error: \"hash size\"=%d   \n", hashSize);
        return 0;
    }
    const uint64_t entries = HashEntries(hashSize);
    // Memory the machine cannot give is refused here: touched later, it would
    // bring the out-of-memory killer instead of an error.
    if (!HashSizeFits(hashSize)) {
        std::fprintf(stderr,
                     "# error: HashInit: out of memory: %" PRIu64 " MB asked, %" PRIu64
                     " MB available; the tables stay as they were \n",
                     TransBytes(entries) >> 20, AvailableMemoryBytes() >> 20);
        return 0;
    }
    TransEntry *made[2] = {AllocateTable(entries), AllocateTable(entries)};
    if (made[0] == nullptr || made[1] == nullptr) {
        std::fprintf(stderr, "# error: HashInit: out of memory; the tables stay as they were \n");
        for (TransEntry *&table : made) FreeTable(table, entries);
        return 0;
    }
    // The memory of the tables in force goes back first (their entries with
    // it), so that both sizes are never held at once.
    const size_t oldBytes = size_t(TransEntries) * sizeof(TransEntry);
    for (TransEntry *table : TransTable)
        if (table) madvise(table, oldBytes, MADV_DONTNEED);
    if (!MapTables(made, entries, threads)) {
        std::fprintf(stderr, "# error: HashInit: out of memory; the tables stay as they were, emptied \n");
        for (TransEntry *&table : made) FreeTable(table, entries);
        // Emptied, they are still the tables in force: mapped again for the search.
        if (TransTable[0] != nullptr) MapTables(TransTable, uint64_t(TransEntries), threads);
        return 0;
    }
    for (int side = 0; side < 2; ++side) {
        FreeTable(TransTable[side], size_t(TransEntries));
        TransTable[side] = made[side];
    }
    TransEntries = int32_t(entries);
    TransGeneration = 0;  // fresh zero pages are empty slots of generation 0
    // The keys come from the generator's starting state; nothing may draw before this.
    FillPieceKeys();
    std::fprintf(messages, "# get mem %" PRIu64 " byte(s) \n", TransBytes(entries));
    return 1;
}
