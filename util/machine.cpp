// CPU and memory figures from the kernel: the affinity mask, /proc/meminfo and
// the memory group's files. Every file read here is a kernel file that answers
// at once; each read is bounded and an unreadable figure counts as unknown.

#include "util/machine.h"

#include <sched.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

constexpr int LINE_BYTES = 512;
constexpr uint64_t NO_LIMIT = UINT64_MAX;

// The first number on the line of path that starts with prefix (the whole
// first line when prefix is empty), times scale; 0 when there is none.
int ReadFigure(const char *path, const char *prefix, uint64_t scale, uint64_t *value) {
    std::FILE *file = std::fopen(path, "r");
    if (file == nullptr) return 0;
    char line[LINE_BYTES];
    int found = 0;
    const size_t length = std::strlen(prefix);
    while (!found && std::fgets(line, sizeof line, file) != nullptr) {
        if (std::strncmp(line, prefix, length) != 0) continue;
        uint64_t number = 0;
        // cgroup v2 writes "max" for no limit.
        if (std::strncmp(line + length, "max", 3) == 0) {
            *value = NO_LIMIT;
            found = 1;
        } else if (std::sscanf(line + length, "%" SCNu64, &number) == 1) {
            *value = number > NO_LIMIT / scale ? NO_LIMIT : number * scale;
            found = 1;
        }
    }
    std::fclose(file);
    return found;
}

// What the memory group this process belongs to leaves it: its limit less its
// usage; NO_LIMIT when there is no group limit or it cannot be read. Version 2
// names the group on the "0::" line of /proc/self/cgroup, version 1 on the
// line of its memory controller.
uint64_t GroupMemoryLeft() {
    std::FILE *file = std::fopen("/proc/self/cgroup", "r");
    if (file == nullptr) return NO_LIMIT;
    char line[LINE_BYTES];
    char limitPath[2 * LINE_BYTES] = "", usagePath[2 * LINE_BYTES] = "";
    while (std::fgets(line, sizeof line, file) != nullptr) {
        line[std::strcspn(line, "\n")] = '\0';
        const char *v1 = std::strstr(line, ":memory:");
        if (std::strncmp(line, "0::", 3) == 0) {
            std::snprintf(limitPath, sizeof limitPath, "/sys/fs/cgroup%s/memory.max", line + 3);
            std::snprintf(usagePath, sizeof usagePath, "/sys/fs/cgroup%s/memory.current", line + 3);
        } else if (v1 != nullptr) {
            std::snprintf(limitPath, sizeof limitPath, "/sys/fs/cgroup/memory%s/memory.limit_in_bytes",
                          v1 + 8);
            std::snprintf(usagePath, sizeof usagePath, "/sys/fs/cgroup/memory%s/memory.usage_in_bytes",
                          v1 + 8);
            break;  // the controller's own line wins over the unified one
        }
    }
    std::fclose(file);
    uint64_t limit = NO_LIMIT, usage = 0;
    if (limitPath[0] == '\0' || !ReadFigure(limitPath, "", 1, &limit) || limit == NO_LIMIT) return NO_LIMIT;
    if (!ReadFigure(usagePath, "", 1, &usage)) usage = 0;
    return limit > usage ? limit - usage : 0;
}

}  // namespace

int UsableCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? int(online) : 1;
}

uint64_t AvailableMemoryBytes() {
    uint64_t available = 0;
    if (!ReadFigure("/proc/meminfo", "MemAvailable:", 1024, &available)) available = 0;
    const uint64_t group = GroupMemoryLeft();
    if (group == NO_LIMIT) return available;
    // A group with nothing left still counts as known: one byte fits nothing.
    if (available == 0 || group < available) return group > 0 ? group : 1;
    return available;
}
