// stats: what the engine has learnt and how much, and what the file costs it:
// its size and the time the engine's own loader takes to read it.

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "tools/learn/learntool.h"

namespace {

double Seconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

struct LearnCounts {
    long records, book, bookSearched, learnt;
    long depth[256];  // searched records by depth + 128
};

// A record has been searched when the engine recorded a result for it: every
// learnt record, and a book position once its depth is set.
LearnCounts CountTable() {
    LearnCounts counts;
    std::memset(&counts, 0, sizeof counts);
    for (const BookEntry *head : BookTable) {
        for (const BookEntry *e = head; e; e = e->next) {
            counts.records++;
            int searched = !e->book || e->depth != 0;
            if (e->book) {
                counts.book++;
                counts.bookSearched += searched;
            } else {
                counts.learnt++;
            }
            if (searched) counts.depth[e->depth + 128]++;
        }
    }
    return counts;
}

// The loader refused the file: say why, as check would.
int ExplainRefusal(const char *path) {
    size_t length = 0;
    uint8_t *buffer = ReadGoodLearnBytes(path, &length);
    if (!buffer) return 1;
    std::free(buffer);
    return Fail("the engine could not load %s: out of memory, or the file changed meanwhile", path);
}

}  // namespace

int CommandStats(int argc, char **argv) {
    if (argc != 1) return Fail("stats takes one FILE (try --help)");
    const char *path = argv[0];
    double start = Seconds();
    int loaded = LearnLoad(path);
    double seconds = Seconds() - start;
    // A file that cannot be read at all is named by the explanation too.
    if (!loaded) return ExplainRefusal(path);
    struct stat status;
    if (stat(path, &status) != 0) return Fail("cannot read %s: %s", path, std::strerror(errno));

    LearnCounts counts = CountTable();
    std::printf("file            %s\n", path);
    std::printf("size            %lld bytes\n", (long long)status.st_size);
    std::printf("records         %ld\n", counts.records);
    std::printf("book positions  %ld (searched %ld)\n", counts.book, counts.bookSearched);
    std::printf("learnt          %ld\n", counts.learnt);
    std::printf("engine load     %.3f s\n", seconds);
    std::printf("searched by depth\n");
    for (int d = 0; d < 256; d++)
        if (counts.depth[d]) std::printf("  depth %4d  %ld\n", d - 128, counts.depth[d]);
    return 0;
}
