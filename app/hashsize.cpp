// The transposition tables sized in megabytes, as interfaces ask for them
// (UCI's Hash option, xboard's memory command), and the search threads an
// interface may have.
#include "app/hashsize.h"

#include <cstdio>

#include "search/search.h"
#include "search/trans.h"
#include "util/machine.h"

int64_t HashMiBOfPower(int power) { return int64_t(TransBytes(uint64_t(1) << power) >> 20); }

int HashPowerForMiB(int64_t mib) {
    int power = 0;
    for (int p = SMALLEST_HASH_POWER; p <= LARGEST_HASH_POWER; p++)
        if (HashMiBOfPower(p) <= mib) power = p;
    return power;
}

int HashPowerInForce() {
    int power = 0;
    while (power < 62 && (int64_t(1) << power) < TransEntries) power++;
    return power;
}

int ResizeHashTables(int power, int threads) {
    // Refused, the tables in force stay as they were.
    return HashInit(2 * power, threads, stderr) ? power : HashPowerInForce();
}

int SearchThreadsFor(int asked) {
    const int cpus = UsableCpus();
    return asked < 1 ? 1 : asked > cpus ? cpus : asked;
}

static_assert(SMALLEST_HASH_POWER == HASH_SIZE_MIN / 2 && LARGEST_HASH_POWER == HASH_SIZE_MAX / 2);
