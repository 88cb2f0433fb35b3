// What the machine offers the engine: the CPUs it may run on and the memory it
// can still have. The transposition tables ask before they are made, and the
// front ends before they take a number of search threads.
#pragma once

#include <cstdint>

// CPUs this process may run on: its affinity mask, else the online count; at least 1.
int UsableCpus();

// The kernel files the memory figures come from: the system's for the engine,
// a folder of the test's own for a test.
struct MachineFiles {
    const char *memoryInfo;  // /proc/meminfo, for MemAvailable
    const char *groups;      // /proc/self/cgroup: the control groups this process belongs to
    const char *groupMount;  // where the control group hierarchy is mounted
};
constexpr MachineFiles SYSTEM_MACHINE_FILES = {"/proc/meminfo", "/proc/self/cgroup", "/sys/fs/cgroup"};

// Bytes the engine could still take without pushing the system into swap or a
// memory group's limit: the kernel's MemAvailable, lowered to the least that
// any group leaves, from the process's own up to the hierarchy's root (limits
// are hierarchical: a container's or a slice's limit binds every group under
// it); 0 when neither can be read (then nothing is known).
uint64_t AvailableMemoryBytes(const MachineFiles &files = SYSTEM_MACHINE_FILES);
