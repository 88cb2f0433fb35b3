// CPU and memory figures from the kernel: the affinity mask, /proc/meminfo and
// the memory groups' files. The files are read as untrusted text: each is
// opened without blocking and kept only when it is a regular file (a FIFO or
// a device in their place must not hang the engine), each read is bounded,
// and an unreadable or malformed figure counts as unknown.

#include "util/machine.h"

#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "util/files.h"
#include "util/text.h"

namespace {

constexpr uint64_t NO_LIMIT = UINT64_MAX;
// Far beyond what the kernel writes in any of these files (the group list of
// a process under every version 1 controller takes about 1 kB); a longer file
// is read up to here.
constexpr size_t FILE_BYTES = 8192;
// Far deeper than any real hierarchy; the groups above this many levels
// under the process's own are not looked at.
constexpr int MAX_GROUP_LEVELS = 64;
constexpr int64_t NUMBER_CEILING = INT64_MAX;
constexpr uint64_t KIB = 1024;
constexpr int64_t KIB_CEILING = int64_t(UINT64_MAX / KIB);  // MemAvailable in bytes cannot overflow

// At most size - 1 bytes of the regular file at path, NUL-terminated; 0 when it
// is missing, no regular file or unreadable.
int ReadSmallFile(const char *path, char *text, size_t size) {
    int fd = OpenDataFile(path, nullptr);
    if (fd < 0) return 0;
    size_t used = 0;
    while (used + 1 < size) {
        ssize_t got = read(fd, text + used, size - 1 - used);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        used += size_t(got);
    }
    close(fd);
    text[used] = '\0';
    return 1;
}

// The whole text as one figure, as a memory group's files hold it: a number
// (saturated), or "max" for no limit, and then only the line end. 0 otherwise.
int ReadGroupFigure(const char *path, uint64_t *value) {
    char text[64];
    if (!ReadSmallFile(path, text, sizeof text)) return 0;
    const char *end = text;
    int64_t number = 0;
    if (std::strncmp(text, "max", 3) == 0) {
        *value = NO_LIMIT;
        end = text + 3;
    } else if (text[0] >= '0' && text[0] <= '9' &&
               ReadInteger(text, NO_BLANKS, NUMBER_CEILING, &number, &end)) {
        *value = uint64_t(number);
    } else {
        return 0;
    }
    return std::strspn(end, "\n") == std::strlen(end);
}

// MemAvailable from /proc/meminfo, in bytes; 0 when it cannot be read.
uint64_t MemoryAvailable(const char *path) {
    char text[FILE_BYTES];
    if (!ReadSmallFile(path, text, sizeof text)) return 0;
    constexpr char KEY[] = "MemAvailable:";
    constexpr size_t KEY_LENGTH = sizeof KEY - 1;
    const char *line = text;
    while (line != nullptr && std::strncmp(line, KEY, KEY_LENGTH) != 0) {
        line = std::strchr(line, '\n');
        if (line != nullptr) line++;
    }
    int64_t kib = 0;
    if (line == nullptr || !ReadInteger(line + KEY_LENGTH, SPACE_AND_TAB, KIB_CEILING, &kib) || kib < 0)
        return 0;
    return uint64_t(kib) * KIB;
}

// A memory group as this process's group list names it: its folder under the
// mount, and the names of its limit and usage files.
struct MemoryGroup {
    char folder[FILE_PATH_BYTES];
    size_t rootLength;  // the hierarchy's root: the folder is not cut above it
    const char *limitFile;
    const char *usageFile;
};

// A group's path as the kernel writes it: absolute, and no step of "." or ".."
// that would lead the walk up out of the hierarchy.
bool IsGroupPath(const char *path) {
    if (path[0] != '/') return false;
    for (const char *step = path; *step != '\0';) {
        step += std::strspn(step, "/");
        size_t length = std::strcspn(step, "/");
        if ((length == 1 && step[0] == '.') || (length == 2 && step[0] == '.' && step[1] == '.'))
            return false;
        step += length;
    }
    return true;
}

// Whether the comma-separated controller list names the memory controller.
bool NamesMemoryController(const char *list, size_t length) {
    for (size_t at = 0; at < length;) {
        size_t word = 0;
        while (at + word < length && list[at + word] != ',') word++;
        if (word == 6 && std::strncmp(list + at, "memory", 6) == 0) return true;
        at += word + 1;
    }
    return false;
}

// The memory group of this process from its group list ("ID:CONTROLLERS:PATH"
// lines): version 1's memory controller, whose own line wins, else version
// 2's unified hierarchy ("0::PATH"). 0 when there is none or it is malformed.
int FindMemoryGroup(const MachineFiles &files, MemoryGroup *group) {
    char text[FILE_BYTES];
    if (!ReadSmallFile(files.groups, text, sizeof text)) return 0;
    const char *unified = nullptr, *version1 = nullptr;
    for (char *line = text; *line != '\0';) {
        char *next = line + std::strcspn(line, "\n");
        if (*next != '\0') *next++ = '\0';
        char *controllers = std::strchr(line, ':');
        char *path = controllers != nullptr ? std::strchr(controllers + 1, ':') : nullptr;
        if (path != nullptr) {
            controllers++;
            if (std::strncmp(line, "0::", 3) == 0) unified = path + 1;
            if (NamesMemoryController(controllers, size_t(path - controllers))) version1 = path + 1;
        }
        line = next;
    }
    const char *path = version1 != nullptr ? version1 : unified;
    if (path == nullptr || !IsGroupPath(path)) return 0;
    // Version 1 mounts each controller's hierarchy in a folder of its own.
    const char *hierarchy = version1 != nullptr ? "/memory" : "";
    int root = std::snprintf(group->folder, sizeof group->folder, "%s%s", files.groupMount, hierarchy);
    if (root < 0 || size_t(root) >= sizeof group->folder) return 0;
    group->rootLength = size_t(root);
    size_t length = group->rootLength + std::strlen(path);
    if (length >= sizeof group->folder) return 0;
    std::memcpy(group->folder + group->rootLength, path, length - group->rootLength + 1);
    // The root group is the mount itself: "/" adds nothing to its folder.
    while (length > group->rootLength && group->folder[length - 1] == '/') group->folder[--length] = '\0';
    group->limitFile = version1 != nullptr ? "memory.limit_in_bytes" : "memory.max";
    group->usageFile = version1 != nullptr ? "memory.usage_in_bytes" : "memory.current";
    return 1;
}

// What the group in folder leaves: its limit less its usage; NO_LIMIT when it
// has no limit, or none that can be read.
uint64_t LevelLeft(const char *folder, const MemoryGroup &group) {
    char path[FILE_PATH_BYTES + 32];
    uint64_t limit = NO_LIMIT, usage = 0;
    std::snprintf(path, sizeof path, "%s/%s", folder, group.limitFile);
    if (!ReadGroupFigure(path, &limit) || limit == NO_LIMIT) return NO_LIMIT;
    std::snprintf(path, sizeof path, "%s/%s", folder, group.usageFile);
    if (!ReadGroupFigure(path, &usage)) usage = 0;
    return limit > usage ? limit - usage : 0;
}

// The least that any memory group leaves, from this process's own up to the
// hierarchy's root: a limit binds every group under it, so an unlimited group
// in a limited slice or container has only what the slice has left.
// NO_LIMIT when no group is limited or none can be read.
uint64_t GroupMemoryLeft(const MachineFiles &files) {
    MemoryGroup group;
    if (!FindMemoryGroup(files, &group)) return NO_LIMIT;
    uint64_t least = NO_LIMIT;
    for (int level = 0; level < MAX_GROUP_LEVELS; level++) {
        const uint64_t left = LevelLeft(group.folder, group);
        if (left < least) least = left;
        char *parent = std::strrchr(group.folder + group.rootLength, '/');
        if (parent == nullptr) break;  // the root was the last
        *parent = '\0';
    }
    return least;
}

}  // namespace

int UsableCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? int(online) : 1;
}

uint64_t AvailableMemoryBytes(const MachineFiles &files) {
    const uint64_t available = MemoryAvailable(files.memoryInfo);
    const uint64_t group = GroupMemoryLeft(files);
    if (group == NO_LIMIT) return available;
    // A group with nothing left still counts as known: one byte fits nothing.
    if (available == 0 || group < available) return group > 0 ? group : 1;
    return available;
}
