// tarnvik-uci: the engine for GUIs, match runners and bots that speak UCI.
// Same data files, start-up, learning and end of run as tarnvik; standard
// output carries UCI only, so everything start-up says for a person goes to
// standard error.
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "app/engine.h"
#include "app/uci/uci.h"

namespace {

// Whatever the shared start-up prints on standard output (a book file's
// complaints included) goes to standard error instead.
int LoadEngineQuietly() {
    int out = dup(STDOUT_FILENO);
    if (out < 0) return LoadEngine(stderr);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    int ok = LoadEngine(stderr);
    dup2(out, STDOUT_FILENO);
    close(out);
    return ok;
}

}  // namespace

int main(int argc, char **argv) {
    SetProgramDir(argc > 0 ? argv[0] : nullptr);
    SecondInstance = CheckSecondInstance();
    MakeConsoleUnbuffered();
    // A GUI that closes the pipe must not end the engine before it saves what it learnt.
    signal(SIGPIPE, SIG_IGN);
    PrintBanner(stderr);
    if (!LoadEngineQuietly()) return 1;
    InitSettings();
    StartUciReader();
    UciLoop();
    if (Settings.learn) WriteLearned();
    return 0;
}
