// What the engine tests share: settings given as configuration text (the only
// way settings reach the engine), the engine's tables built once per suite,
// the instance marker of a running engine, and an engine program driven
// through pipes.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "config/config.h"

// Reads the text as a configuration file; lines read later take precedence.
inline void LoadConfig(const std::string &text) {
    std::string path = ::testing::TempDir() + "tarnvik-config-XXXXXX";
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
    close(fd);
    ASSERT_EQ(ReadConfig(name.data()), 1);
    unlink(name.data());
}

// Builds the tables with the given settings; the start-up report stays out of the test output.
inline void InitEngineQuietly(const std::string &config) {
    LoadConfig(config);
    ::testing::internal::CaptureStdout();
    int ok = InitEngine();
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(ok, 1);
}

// Binds the name a running engine of this user holds and listens on it, as a
// running engine does; with answers false it only binds the name, as anyone
// could who wants to switch the user's learning off.
inline void HoldInstanceMarker(bool answers = true) {
    int marker = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string name = "tarnvik.instance." + std::to_string(getuid());
    memcpy(address.sun_path + 1, name.data(), name.size());
    bind(marker, reinterpret_cast<sockaddr *>(&address),
         socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size()));
    if (answers) listen(marker, 4);
}

// How often an engine whose standard error went to the file made hash tables
// of mib MB: each making ends with its "# get mem" line.
inline int TablesMade(const std::string &errorFile, int64_t mib) {
    std::ifstream in(errorFile);
    const std::string made = "# get mem " + std::to_string(mib << 20) + " byte(s) ";
    int count = 0;
    for (std::string line; std::getline(in, line);) count += line == made;
    return count;
}

// A fixture for dialogues with one engine program: a fresh folder holding a copy
// of it beside small tables and a book it never plays from, so that every move
// is searched and every search starts at once.
class EngineFolderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitEngineQuietly("hash size=32\n"); }

    void MakeFolder(const std::string &exe, const std::string &program) {
        std::string pattern = "/tmp/" + program + "_XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        dir = name.data();
        ASSERT_EQ(system(("cp '" + exe + "' '" + dir + "/" + program + "'").c_str()), 0);
        std::ofstream(dir + "/tarnvik.cfg")
            << "hash size=32\nbook move=\"never\"\nplay style=\"attack mid\"\n";
        std::ofstream(dir + "/tarnvik.bk") << "e2e4 e7e5 g1f3 b8c6\n";
    }

    void TearDown() override {
        if (dir.empty()) return;
        ASSERT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
    }

    std::string dir;
};

// An engine program talked to through pipes, line by line, while it runs. It
// gets a network namespace of its own, so it cannot see the instance marker of
// engines started elsewhere; with marked set, it finds one held at its start.
// Its standard error goes to errorFile, or nowhere.
class PipedEngine {
public:
    PipedEngine(const std::string &exe, const std::string &cwd, bool marked = false,
                const std::string &errorFile = "") {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        pid = fork();
        if (pid == 0) {
            if (unshare(CLONE_NEWNET) != 0) unshare(CLONE_NEWUSER | CLONE_NEWNET);
            if (marked) HoldInstanceMarker();  // the socket stays open across exec
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            // Start-up lines for a person stay out of the test log.
            int quiet = errorFile.empty() ? open("/dev/null", O_WRONLY)
                                          : open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (quiet >= 0) dup2(quiet, STDERR_FILENO);
            for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
            if (chdir(cwd.c_str()) != 0) _exit(101);
            execl(exe.c_str(), exe.c_str(), static_cast<char *>(nullptr));
            _exit(102);
        }
        close(in[0]);
        close(out[1]);
        toEngine = in[1];
        fromEngine = out[0];
        signal(SIGPIPE, SIG_IGN);
    }

    ~PipedEngine() {
        CloseInput();
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (fromEngine >= 0) close(fromEngine);
    }

    void Send(const std::string &text) {
        size_t sent = 0;
        while (sent < text.size()) {
            ssize_t n = write(toEngine, text.data() + sent, text.size() - sent);
            if (n <= 0) return;
            sent += size_t(n);
        }
    }

    // The next whole line without its line end; false when none came in time.
    bool ReadLine(std::string *line, int timeoutMs) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            size_t end = buffer.find('\n');
            if (end != std::string::npos) {
                *line = buffer.substr(0, end);
                buffer.erase(0, end + 1);
                return true;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd ready{fromEngine, POLLIN, 0};
            if (left.count() <= 0 || poll(&ready, 1, int(left.count())) <= 0) return false;
            char chunk[4096];
            ssize_t n = read(fromEngine, chunk, sizeof chunk);
            if (n <= 0) return false;
            buffer.append(chunk, size_t(n));
        }
    }

    // Every line up to and including the first that starts with prefix; the
    // lines read so far when none comes in time (the last one then lacks it).
    std::vector<std::string> ReadUntil(const std::string &prefix, int timeoutMs) {
        std::vector<std::string> lines;
        std::string line;
        while (ReadLine(&line, timeoutMs)) {
            lines.push_back(line);
            if (line.compare(0, prefix.size(), prefix) == 0) break;
        }
        return lines;
    }

    void CloseInput() {
        if (toEngine >= 0) close(toEngine);
        toEngine = -1;
    }

    // The exit status once the engine ends on its own; -1 when it did not end normally in time.
    int Wait(int timeoutMs) {
        for (int waited = 0; waited < timeoutMs; waited += 10) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            usleep(10000);
        }
        return -1;
    }

    pid_t pid = -1;

private:
    int toEngine = -1;
    int fromEngine = -1;
    std::string buffer;  // read but not yet returned
};
