// bench [classic] [DEPTH [THREADS]]: searches the bench positions
// (search/bench.h) with the default search, or the classic one, to a fixed
// iteration depth and prints, per position, its best move, score, nodes and
// milliseconds, then the total node count (the signature of that search and
// the evaluation at one thread) and the speed.
// The last two lines are "Nodes: N" and "NPS: X".

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "search/bench.h"

namespace {

// A whole number from min to max, or 0.
long ReadArgument(const char *text, long min, long max) {
    char *end = nullptr;
    long value = std::strtol(text, &end, 10);
    return *end == '\0' && value >= min && value <= max ? value : 0;
}

void PrintPosition(int number, const char *, const SearchResult &result, double seconds) {
    char text[8];
    std::printf("%2d %-6s %8d %12" PRIu64 " %8.0f ms\n", number,
                result.move ? MoveToText(result.move, text) : "none", result.score, result.nodes,
                seconds * 1000);
}

}  // namespace

int main(int argc, char **argv) {
    int next = 1;
    const int classic = argc > next && std::strcmp(argv[next], BENCH_CLASSIC_WORD) == 0;
    next += classic;
    long depth = argc > next ? ReadArgument(argv[next], 2, BENCH_MAX_DEPTH) : BENCH_DEFAULT_DEPTH;
    long threads = argc > next + 1 ? ReadArgument(argv[next + 1], 1, MAX_SEARCH_THREADS) : 1;
    if (depth == 0 || threads == 0 || argc > next + 2) {
        std::fprintf(stderr, "usage: bench [%s] [DEPTH 2..%d [THREADS 1..%d]]\n", BENCH_CLASSIC_WORD,
                     BENCH_MAX_DEPTH, MAX_SEARCH_THREADS);
        return 1;
    }
    BenchTotals totals;
    if (!RunBench(int(depth), int(threads), classic, stderr, PrintPosition, &totals)) return 1;
    std::printf("Search: %s\n", classic ? "classic" : "default");
    std::printf("Depth: %ld\n", depth);
    std::printf("Threads: %ld\n", threads);
    std::printf("Nodes: %" PRIu64 "\n", totals.nodes);
    std::printf("NPS: %.0f\n", totals.seconds > 0 ? double(totals.nodes) / totals.seconds : 0.0);
    return 0;
}
