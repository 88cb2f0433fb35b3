// The hash tables in megabytes, as interfaces ask for them (UCI's Hash option,
// xboard's memory command), and the search threads an interface may have.
// The tables come in powers of two: the "hash size"
// setting n gives each of the two tables 2^(n/2) entries, so only even
// settings make distinct sizes. Defined in app/hashsize.cpp.
#pragma once

#include <cstdint>

constexpr int SMALLEST_HASH_POWER = 16;  // HASH_SIZE_MIN / 2
constexpr int LARGEST_HASH_POWER = 30;   // HASH_SIZE_MAX / 2
int64_t HashMiBOfPower(int power);
// The largest tables that take no more than the megabytes asked; 0 when even
// the smallest take more.
int HashPowerForMiB(int64_t mib);
int HashPowerInForce();
// Replaces the tables, every page mapped before it returns (the work shared by
// up to threads threads); when the machine cannot give the memory for the new
// ones, keeps those in force. Returns the power in force afterwards.
int ResizeHashTables(int power, int threads);
// The search threads an interface's number gives: at least 1, at most the CPUs
// the engine may run on. More threads than CPUs would not search more, but each
// would wait for its turn on a CPU to see a stop, and the clock would pay.
int SearchThreadsFor(int asked);
