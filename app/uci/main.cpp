// tarnvik-uci: the engine for GUIs, match runners and bots that speak UCI.
// Same data files, start-up, learning and end of run as tarnvik; standard
// output carries UCI only, so everything start-up says for a person goes to
// standard error. "tarnvik-uci bench [classic] [DEPTH]" runs the bench
// instead, as distributed testing frameworks ask of an engine.
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/datafiles.h"
#include "app/learnfile.h"
#include "app/startup.h"
#include "app/uci/uci.h"
#include "generated/shipped_config.h"
#include "search/bench.h"

namespace {

// The bench at one thread, without data files, the second-instance marker or
// learning: the same positions and node count as tools/bench. The last line is
// "N nodes M nps".
int RunBenchCommand(int argc, char **argv) {
    int next = 2;
    const int classic = argc > next && std::strcmp(argv[next], BENCH_CLASSIC_WORD) == 0;
    next += classic;
    long depth = BENCH_DEFAULT_DEPTH;
    if (argc > next) {
        char *end = nullptr;
        depth = std::strtol(argv[next], &end, 10);
        if (*end != '\0' || depth < 2 || depth > BENCH_MAX_DEPTH || argc > next + 1) {
            std::fprintf(stderr, "usage: tarnvik-uci bench [%s] [DEPTH 2..%d]\n", BENCH_CLASSIC_WORD,
                         BENCH_MAX_DEPTH);
            return 1;
        }
    }
    BenchTotals totals;
    if (!RunBench(int(depth), 1, classic, stderr, nullptr, &totals)) return 1;
    double nps = totals.seconds > 0 ? double(totals.nodes) / totals.seconds : 0.0;
    std::printf("%" PRIu64 " nodes %.0f nps\n", totals.nodes, nps);
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc > 1 && std::strcmp(argv[1], "bench") == 0) return RunBenchCommand(argc, argv);
    SetProgramDir(argc > 0 ? argv[0] : nullptr);
    SecondInstance = CheckSecondInstance();
    MakeConsoleUnbuffered();
    // A GUI that closes the pipe must not end the engine before it saves what it learnt.
    signal(SIGPIPE, SIG_IGN);
    PrintBanner(stderr);
    // Everything start-up says for a person (the book file's complaints
    // included) goes to standard error. Without any configuration file the
    // program starts with the shipped settings it carries, as a
    // distributed-testing worker runs it: the bare program, no data beside it.
    if (!LoadEngine(stderr, SHIPPED_CONFIG_TEXT)) return 1;
    InitSettings();
    StartUciReader();
    UciLoop();
    EndRun(Settings.learn);
    return 0;
}
