// The program: the start-up sequence, the command loop and the end of the run.
// Any failure before the command loop ends the process with exit status 1.
#include <cstdio>

#include "app/datafiles.h"
#include "app/learnfile.h"
#include "app/startup.h"
#include "app/xboard/gamefile.h"
#include "app/xboard/xboard.h"
#include "util/text.h"

int main(int argc, char **argv) {
    SetProgramDir(argc > 0 ? argv[0] : nullptr);
    SecondInstance = CheckSecondInstance();
    MakeConsoleUnbuffered();
    PrintBanner(stdout);
    if (!LoadEngine(stdout, nullptr)) return 1;  // refuses to start without tarnvik.cfg
    JoinText(GameFileName, sizeof GameFileName, MakeFilePath(LearnDir, GAME_FILE_NAME));
    PrintPrompts();
    CommandLoop();
    // The Learn option, when xboard set it, overrides the configuration.
    EndRun(LearnOption);
    return 0;
}
