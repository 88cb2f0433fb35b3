// The file lock between holders in one process, as between programs, and
// against whatever a user or an attacker on the same machine leaves at the
// lock file's name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "tests/temp_folder.h"
#include "util/filelock.h"

namespace fs = std::filesystem;

namespace {

using FileLocks = TempFolderTest;

// The two locks of the lock file between holders in one process, as between
// programs: the write lock excludes every other writer, the run lock is shared
// by engines and excludes a program that asks for it alone.
TEST_F(FileLocks, LocksExcludeAsTheirKindsSay) {
    const std::string learn = Path("learn");
    struct Case {
        const char *what;
        FileLockKind firstKind;
        int firstExclusive;
        FileLockKind secondKind;
        int secondExclusive;
        bool secondGets;
    } cases[] = {
        {"two writers", FILE_LOCK_WRITE, 1, FILE_LOCK_WRITE, 1, false},
        {"two running engines", FILE_LOCK_RUN, 0, FILE_LOCK_RUN, 0, true},
        {"a tool asking past a running engine", FILE_LOCK_RUN, 0, FILE_LOCK_RUN, 1, false},
        {"a writer beside a running engine", FILE_LOCK_RUN, 0, FILE_LOCK_WRITE, 1, true},
    };
    for (const Case &c : cases) {
        FileLock first = NO_FILE_LOCK, second = NO_FILE_LOCK;
        FileStatus status = FILE_OK;
        ASSERT_EQ(TakeFileLock(&first, learn.c_str(), c.firstKind, c.firstExclusive, 0, &status), 1)
            << c.what;
        EXPECT_TRUE(fs::is_regular_file(Path("learn.lock"))) << c.what;
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(TakeFileLock(&second, learn.c_str(), c.secondKind, c.secondExclusive, 200, &status),
                  c.secondGets ? 1 : 0)
            << c.what;
        if (!c.secondGets) {
            EXPECT_EQ(status, FILE_HELD) << c.what;
            EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200)) << c.what;
        }
        // The last to let go removes the lock file; one still held keeps it.
        ReleaseFileLock(&first);
        EXPECT_EQ(fs::exists(Path("learn.lock")), c.secondGets) << c.what;
        ReleaseFileLock(&second);
        EXPECT_FALSE(fs::exists(Path("learn.lock"))) << c.what;
    }

    // A writer waiting for the lock gets it once the holder lets go, on a lock
    // file of its own when the holder removed the one it waited on.
    FileLock holder = NO_FILE_LOCK, waiter = NO_FILE_LOCK;
    ASSERT_EQ(TakeFileLock(&holder, learn.c_str(), FILE_LOCK_WRITE, 1, 0, nullptr), 1);
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ReleaseFileLock(&holder);
    });
    EXPECT_EQ(TakeFileLock(&waiter, learn.c_str(), FILE_LOCK_WRITE, 1, 5000, nullptr), 1);
    later.join();
    FileLock third = NO_FILE_LOCK;
    EXPECT_EQ(TakeFileLock(&third, learn.c_str(), FILE_LOCK_WRITE, 1, 0, nullptr), 0);
    ReleaseFileLock(&waiter);
    EXPECT_EQ(TakeFileLock(&third, learn.c_str(), FILE_LOCK_WRITE, 1, 0, nullptr), 1);
    ReleaseFileLock(&third);
}

// Whatever someone put at the lock file's name is not taken for the lock, nor
// followed, nor blocked on.
TEST_F(FileLocks, ALockFileThatIsNotThisUsersOwnIsRefused) {
    WriteText(Path("victim"), "precious");
    struct Case {
        const char *what;
        std::function<void()> plant;
    } cases[] = {
        {"a link", [&] { fs::create_symlink("victim", Path("learn.lock")); }},
        {"a dangling link", [&] { fs::create_symlink("nowhere", Path("learn.lock")); }},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(Path("learn.lock").c_str(), 0600), 0); }},
        {"a directory", [&] { fs::create_directory(Path("learn.lock")); }},
        {"another user's file",
         [&] {
             WriteText(Path("learn.lock"), "");
             if (geteuid() == 0) {
                 ASSERT_EQ(chown(Path("learn.lock").c_str(), 65534, 65534), 0);
             }
         }},
    };
    for (const Case &c : cases) {
        if (std::string(c.what) == "another user's file" && geteuid() != 0) continue;
        fs::remove_all(Path("learn.lock"));
        c.plant();
        FileLock lock = NO_FILE_LOCK;
        FileStatus status = FILE_OK;
        EXPECT_EQ(TakeFileLock(&lock, Path("learn").c_str(), FILE_LOCK_WRITE, 1, 0, &status), 0) << c.what;
        EXPECT_EQ(status, FILE_LOCK_UNSAFE) << c.what;
        ReleaseFileLock(&lock);
        EXPECT_TRUE(fs::exists(fs::symlink_status(Path("learn.lock")))) << c.what;
    }
    EXPECT_EQ(ReadText(Path("victim")), "precious");
    EXPECT_FALSE(fs::exists(Path("nowhere")));
}

}  // namespace
