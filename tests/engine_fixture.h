// The engine end to end: the real executable in a temporary directory with its
// data files, driven through standard input; exact standard output, standard
// error and exit status. Other engines may run at the same time (other tests,
// a person at the console). The engines started here get a network namespace of
// their own where the system allows it, so they cannot see the others' marker;
// where it does not, the "(2)" warning is taken out of the output, and tests
// that need the learn file written retry until the engine ran alone.
#pragma once

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/engine_support.h"
#include "tests/temp_folder.h"
#include "util/files.h"

inline const std::string BANNER = "# Chess, 3.2.x.s.x, Sep 14 2011 \n";
inline const std::string SECOND_WARNING = "# warning: tarnvik(2): learn file write disable \n";
inline const std::string HASH_LINES = "# hash table init: \n# get mem 50331648 byte(s) \n";
inline const std::string PROMPTS = "# <help> - help \n# move: ? \n";
inline const std::string START_OUTPUT = BANNER + HASH_LINES + PROMPTS;
inline const std::string NO_LEARN_FILE = "# learn file notfound, load book-file \n";

inline bool Exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

// Older than any write under way: a temporary that old was left by a killed write.
inline void MakeOld(const std::string &path) {
    timespec old = {time(nullptr) - STALE_TEMPORARY_SECONDS - 60, 0};
    timespec times[2] = {old, old};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

struct EngineRun {
    std::string out;
    std::string err;
    int status = -1;  // exit status, or -1 when the process did not exit normally
    bool secondInstance = false;
};

class Engine : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(system(("cp '" TARNVIK_EXE "' '" + dir + "/tarnvik'").c_str()), 0);
        ASSERT_EQ(system(("cp '" TARNVIK_DATA_DIR "/tarnvik.cfg' '" + dir + "/'").c_str()), 0);
        // A small book of its own, so that the tests do not depend on the shipped one.
        WriteText(Path("tarnvik.bk"), "e2e4 e7e5 g1f3 b8c6\nd2d4 d7d5 c2c4 e7e6\n");
    }

    // Runs the engine with the given standard input. argv0 is the program path
    // it is told it was started as; it runs in cwd (default: its directory).
    // With marked set, the marker of a running engine is made before it starts
    // (only its name taken, without an engine's answer, when markerAnswers is false).
    EngineRun RunEngine(const std::string &input, std::string argv0 = "", std::string cwd = "",
                        bool marked = false) {
        if (argv0.empty()) argv0 = Path("tarnvik");
        if (cwd.empty()) cwd = dir;
        WriteText(Path("stdin.txt"), input);
        pid_t child = fork();
        if (child == 0) {
            if (unshare(CLONE_NEWNET) != 0) unshare(CLONE_NEWUSER | CLONE_NEWNET);
            alarm(60);  // an engine that blocks fails its test instead of hanging it
            if (marked) HoldInstanceMarker(markerAnswers);  // the socket stays open across exec
            for (std::string &setting : environment) putenv(setting.data());
            if (addressLimit != 0) {
                rlimit limit{addressLimit, addressLimit};
                if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(106);
            }
            if (chdir(cwd.c_str()) != 0) _exit(101);
            if (!freopen(Path("stdin.txt").c_str(), "rb", stdin)) _exit(102);
            if (!freopen(Path("stdout.txt").c_str(), "wb", stdout)) _exit(103);
            if (!freopen(Path("stderr.txt").c_str(), "wb", stderr)) _exit(104);
            std::string exe = Path(program);
            char *const args[] = {argv0.data(), nullptr};
            execv(exe.c_str(), args);
            _exit(105);
        }
        EngineRun run;
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = ReadText(Path("stdout.txt"));
        run.err = ReadText(Path("stderr.txt"));
        size_t warning = run.out.find(SECOND_WARNING);
        if (warning != std::string::npos) {
            EXPECT_EQ(warning, BANNER.size()) << "the warning follows the banner";
            run.out.erase(warning, SECOND_WARNING.size());
            run.secondInstance = true;
        }
        for (const char *name : {"stdin.txt", "stdout.txt", "stderr.txt"}) unlink(Path(name).c_str());
        return run;
    }

    // Runs until no other engine was running at the start, so the end of the
    // run writes the learn file; skips the test if the machine stays busy.
    EngineRun RunAlone(const std::string &input) {
        for (int attempt = 0; attempt < 40; attempt++) {
            EngineRun run = RunEngine(input);
            if (!run.secondInstance) return run;
            unlink(Path("tarnvik.lrn").c_str());
            usleep(250000);
        }
        return EngineRun{};
    }

    // For the command tests: an empty learn file is read instead of the book,
    // so standard error holds only what the commands print.
    EngineRun RunCommands(const std::string &input) {
        WriteText(Path("tarnvik.lrn"), "");
        EngineRun run = RunEngine(input);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out.substr(0, START_OUTPUT.size()), START_OUTPUT);
        run.out.erase(0, START_OUTPUT.size());
        return run;
    }

    std::string program = "tarnvik";       // the program RunEngine starts, in dir
    rlim_t addressLimit = 0;               // the memory RunEngine's program may map; 0: no limit
    bool markerAnswers = true;             // a marked run's marker answers as a running engine's does
    std::vector<std::string> environment;  // NAME=VALUE settings for RunEngine's program
};
