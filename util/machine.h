// What the machine offers the engine: the CPUs it may run on and the memory it
// can still have. The transposition tables ask before they are made, and the
// front ends before they take a number of search threads.
#pragma once

#include <cstdint>

// CPUs this process may run on: its affinity mask, else the online count; at least 1.
int UsableCpus();

// Bytes the engine could still take without pushing the system into swap or its
// memory group's limit: the kernel's MemAvailable, lowered to what the group
// leaves; 0 when neither can be read (then nothing is known).
uint64_t AvailableMemoryBytes();
