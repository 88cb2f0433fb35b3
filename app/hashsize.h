// The hash tables in megabytes, as interfaces ask for them (UCI's Hash option,
// xboard's memory command). They come in powers of two: the "hash size"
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
// Replaces the tables; when there is no memory for the new ones, falls back to
// smaller ones, those in force before first, so that the engine can go on.
// Returns the power made, 0 when none could be.
int ResizeHashTables(int power);
