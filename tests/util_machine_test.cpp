// The memory the engine may still take, read from a folder that stands in for
// the kernel's files: /proc/meminfo, the process's group list and a control
// group hierarchy nested as systemd slices and containers nest it, with the
// figures an attacker or a broken system could leave in it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/temp_folder.h"
#include "util/machine.h"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t MIB = uint64_t(1) << 20;
const char *const FIFO = "(a FIFO)";  // in place of a file's text: a FIFO without a writer

class MemoryFigures : public TempFolderTest {
protected:
    // Writes each file (a path under the folder, and its text) and reads the figure back.
    uint64_t AvailableWith(const std::vector<std::pair<std::string, std::string>> &files) {
        for (const auto &[name, text] : files) {
            const fs::path path = fs::path(dir) / name;
            fs::create_directories(path.parent_path());
            if (text == FIFO)
                EXPECT_EQ(mkfifo(path.c_str(), 0600), 0) << name;
            else
                std::ofstream(path, std::ios::binary) << text;
        }
        const std::string meminfo = dir + "/meminfo", groups = dir + "/cgroup", mount = dir + "/mount";
        return AvailableMemoryBytes({meminfo.c_str(), groups.c_str(), mount.c_str()});
    }
};

// Eight gigabytes available to the whole system, as /proc/meminfo says it.
const std::pair<std::string, std::string> MEMINFO = {
    "meminfo", "MemTotal:       16384000 kB\nMemFree:         1000000 kB\nMemAvailable:    8388608 kB\n"};

std::string Mebibytes(uint64_t n) { return std::to_string(n * MIB) + "\n"; }

// The least that any group leaves, from the process's own up to the root,
// bounds what the system has available.
TEST_F(MemoryFigures, EveryGroupUpToTheRootBoundsTheMemory) {
    struct Case {
        const char *what;
        std::vector<std::pair<std::string, std::string>> files;
        uint64_t expected;
    } cases[] = {
        {"an unlimited group in a slice limited to 400 MB",
         {{"cgroup", "0::/tarnvik.slice/engine.scope\n"},
          {"mount/tarnvik.slice/memory.max", Mebibytes(400)},
          {"mount/tarnvik.slice/memory.current", Mebibytes(100)},
          {"mount/tarnvik.slice/engine.scope/memory.max", "max\n"},
          {"mount/tarnvik.slice/engine.scope/memory.current", Mebibytes(60)}},
         300 * MIB},
        {"the own group tighter than its slice",
         {{"cgroup", "0::/tarnvik.slice/engine.scope\n"},
          {"mount/tarnvik.slice/memory.max", Mebibytes(400)},
          {"mount/tarnvik.slice/memory.current", Mebibytes(100)},
          {"mount/tarnvik.slice/engine.scope/memory.max", Mebibytes(200)},
          {"mount/tarnvik.slice/engine.scope/memory.current", Mebibytes(60)}},
         140 * MIB},
        {"a container three levels up, the levels between unlimited",
         {{"cgroup", "0::/container/user.slice/session.scope/\n"},
          {"mount/container/memory.max", Mebibytes(1024)},
          {"mount/container/memory.current", Mebibytes(1000)},
          {"mount/container/user.slice/memory.max", "max\n"},
          {"mount/container/user.slice/session.scope/memory.max", "max\n"}},
         24 * MIB},
        {"a slice that uses more than its limit leaves nothing, which is known",
         {{"cgroup", "0::/tarnvik.slice/engine.scope\n"},
          {"mount/tarnvik.slice/memory.max", Mebibytes(400)},
          {"mount/tarnvik.slice/memory.current", Mebibytes(500)}},
         1},
        {"the system has less than the groups leave",
         {{"cgroup", "0::/tarnvik.slice\n"}, {"mount/tarnvik.slice/memory.max", Mebibytes(64 * 1024)}},
         8192 * MIB},
        {"no group limited, the root without files of its own",
         {{"cgroup", "0::/user.slice\n"}, {"mount/user.slice/memory.max", "max\n"}},
         8192 * MIB},
        {"the process in the root group",
         {{"cgroup", "0::/\n"}, {"mount/memory.max", Mebibytes(300)}},
         300 * MIB},
        {"version 1's memory controller, whose line wins over the unified one",
         {{"cgroup", "12:cpu,cpuacct:/other\n4:memory:/process_api/job\n0::/unified\n"},
          {"mount/memory/memory.limit_in_bytes", "9223372036854771712\n"},
          {"mount/memory/process_api/memory.limit_in_bytes", Mebibytes(400)},
          {"mount/memory/process_api/memory.usage_in_bytes", Mebibytes(150)},
          {"mount/memory/process_api/job/memory.limit_in_bytes", "9223372036854771712\n"},
          {"mount/memory/process_api/job/memory.usage_in_bytes", Mebibytes(20)},
          {"mount/unified/memory.max", Mebibytes(10)}},
         250 * MIB},
        {"version 1's memory controller listed with another",
         {{"cgroup", "3:memory,hugetlb:/job\n"},
          {"mount/memory/job/memory.limit_in_bytes", Mebibytes(100)},
          {"mount/memory/job/memory.usage_in_bytes", Mebibytes(30)}},
         70 * MIB},
        // What the kernel would never write counts as unknown: that group is
        // passed over, and the others still bound the memory.
        {"a FIFO where the limit should be does not hold the engine up",
         {{"cgroup", "0::/tarnvik.slice/engine.scope\n"},
          {"mount/tarnvik.slice/memory.max", Mebibytes(400)},
          {"mount/tarnvik.slice/engine.scope/memory.max", FIFO},
          {"mount/tarnvik.slice/engine.scope/memory.current", FIFO}},
         400 * MIB},
        {"figures that are no numbers",
         {{"cgroup", "0::/a/b/c/d\n"},
          {"mount/a/memory.max", Mebibytes(900)},
          {"mount/a/b/memory.max", "-5\n"},
          {"mount/a/b/c/memory.max", "12 MB\n"},
          {"mount/a/b/c/d/memory.max", "\n"}},
         900 * MIB},
        {"a usage that cannot be read counts as none",
         {{"cgroup", "0::/a\n"},
          {"mount/a/memory.max", Mebibytes(100)},
          {"mount/a/memory.current", "lots\n"}},
         100 * MIB},
        {"a limit beyond any number",
         {{"cgroup", "0::/a\n"}, {"mount/a/memory.max", std::string(40, '9')}},
         8192 * MIB},
        {"a group path that climbs out of the hierarchy is not followed",
         {{"cgroup", "0::/../outside\n"}, {"outside/memory.max", Mebibytes(1)}},
         8192 * MIB},
        {"a relative group path",
         {{"cgroup", "0::outside\n"}, {"mountoutside/memory.max", Mebibytes(1)}},
         8192 * MIB},
        {"a group path longer than any folder",
         {{"cgroup", "0::/" + std::string(5000, 'x') + "\n"}, {"mount/memory.max", Mebibytes(1)}},
         8192 * MIB},
        {"no group list", {}, 8192 * MIB},
        {"a group list of garbage",
         {{"cgroup", "\xff::::\n:\n0:\n0::\n::/\n"}, {"mount/memory.max", Mebibytes(1)}},
         8192 * MIB},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::vector<std::pair<std::string, std::string>> files = c.files;
        files.push_back(MEMINFO);
        EXPECT_EQ(AvailableWith(files), c.expected);
    }
}

// Without MemAvailable the groups alone say what is left; with neither,
// nothing is known.
TEST_F(MemoryFigures, WithoutMemAvailableTheGroupsAloneCount) {
    const std::pair<std::string, std::string> slice[] = {{"cgroup", "0::/tarnvik.slice/engine.scope\n"},
                                                         {"mount/tarnvik.slice/memory.max", Mebibytes(400)}};
    EXPECT_EQ(AvailableWith({slice[0], slice[1], {"meminfo", "MemTotal: 1000 kB\n"}}), 400 * MIB);
    fs::remove_all(dir);
    EXPECT_EQ(AvailableWith({{"meminfo", "MemAvailable: lots\n"}, {"cgroup", "0::/\n"}}), 0u);
    fs::remove_all(dir);
    EXPECT_EQ(AvailableWith({{"meminfo", FIFO}}), 0u);
}

}  // namespace
