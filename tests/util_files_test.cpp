// The file primitives against the files a user or an attacker on the same
// machine can leave: FIFOs and devices that would block or never end, links
// planted at temporary names, targets kept elsewhere through links, names
// already taken, and temporaries left by a killed write.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "tests/temp_folder.h"
#include "util/files.h"

namespace fs = std::filesystem;

namespace {

// Every name in the directory, links and all.
std::set<std::string> Names(const std::string &dir) {
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

using Files = TempFolderTest;

TEST_F(Files, ReadingTakesOnlyRegularFilesWithinTheBound) {
    WriteText(Path("text"), "abcdef");
    WriteText(Path("empty"), "");
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);  // no writer: a blocking open would wait forever
    fs::create_symlink("/dev/zero", Path("zero"));
    fs::create_symlink("text", Path("link"));
    fs::create_symlink("nowhere", Path("dangling"));
    fs::create_directory(Path("directory"));
    struct Case {
        const char *name;
        size_t limit;
        FileStatus status;
        const char *content;  // null when refused
    } cases[] = {
        {"text", 6, FILE_OK, "abcdef"},
        {"link", 6, FILE_OK, "abcdef"},
        {"empty", 6, FILE_OK, ""},
        {"text", 5, FILE_TOO_LARGE, nullptr},
        {"missing", 6, FILE_MISSING, nullptr},
        {"dangling", 6, FILE_MISSING, nullptr},
        {"fifo", 6, FILE_NOT_REGULAR, nullptr},
        {"zero", 6, FILE_NOT_REGULAR, nullptr},
        {"directory", 6, FILE_NOT_REGULAR, nullptr},
    };
    for (const Case &c : cases) {
        FileStatus status = FILE_OK;
        size_t length = 99;
        uint8_t *bytes = ReadWholeFile(Path(c.name).c_str(), c.limit, &length, &status);
        EXPECT_EQ(status, c.status) << c.name;
        if (c.content == nullptr) {
            EXPECT_EQ(bytes, nullptr) << c.name;
            EXPECT_EQ(length, 0u) << c.name;
        } else {
            ASSERT_NE(bytes, nullptr) << c.name;
            EXPECT_EQ(std::string(reinterpret_cast<char *>(bytes), length), c.content) << c.name;
        }
        free(bytes);

        // The stream for the text readers makes the same choice.
        FILE *stream = OpenDataStream(Path(c.name).c_str(), &status);
        EXPECT_EQ(stream != nullptr, c.status == FILE_OK || c.status == FILE_TOO_LARGE) << c.name;
        if (stream != nullptr) fclose(stream);
    }
}

// The temporary names of earlier versions were fixed or guessable; a link
// planted at any of them must not lead the write anywhere.
TEST_F(Files, AWriteNeverFollowsLinksPlantedAtTemporaryNames) {
    WriteText(Path("victim"), "precious");
    WriteText(Path("game.dat"), "old");
    const std::string planted[] = {"game.dat.tmp", "game.dat." + std::to_string(getpid()) + ".tmp",
                                   "game.dat.tmp.XXXXXX"};
    for (const std::string &name : planted) fs::create_symlink(Path("victim"), Path(name));
    const std::set<std::string> before = Names(dir);

    FileStatus status = FILE_WRITE_FAILED;
    ASSERT_EQ(WriteFileSafely(Path("game.dat").c_str(), "new", 3, &status), 1);
    EXPECT_EQ(status, FILE_OK);
    EXPECT_EQ(ReadText(Path("game.dat")), "new");
    EXPECT_EQ(ReadText(Path("victim")), "precious");
    EXPECT_EQ(Names(dir), before);  // no temporary left, every planted link as it was
    for (const std::string &name : planted) EXPECT_TRUE(fs::is_symlink(Path(name))) << name;
}

// A link at the target that this user made, to a file of this user, in a folder
// no one else can write, is written through, so a file kept elsewhere stays
// there and is updated; the temporary file is made beside the real target.
TEST_F(Files, AWriteGoesThroughLinksToTheRealTarget) {
    fs::create_directory(Path("elsewhere"));
    struct Case {
        const char *what;
        std::string link;    // the name written to
        std::string target;  // where the bytes must land
    } cases[] = {
        {"relative link", "relative", "elsewhere/a"},
        {"absolute link", "absolute", Path("elsewhere/b")},
        {"link to a link", "chain", "relative"},
    };
    for (const Case &c : cases) {
        std::string target = c.target[0] == '/' ? c.target : Path(c.target);
        if (!fs::is_symlink(target)) WriteText(target, "old");
        fs::create_symlink(c.target, Path(c.link));
        ASSERT_EQ(WriteFileSafely(Path(c.link).c_str(), c.what, strlen(c.what), nullptr), 1) << c.what;
        EXPECT_TRUE(fs::is_symlink(Path(c.link))) << c.what;
        EXPECT_EQ(ReadText(Path(c.link)), c.what) << c.what;
    }
    EXPECT_EQ(Names(Path("elsewhere")), (std::set<std::string>{"a", "b"}));  // no temporary left

    // The replacement keeps the permissions given to the old file.
    WriteText(Path("private"), "old");
    ASSERT_EQ(chmod(Path("private").c_str(), 0600), 0);
    ASSERT_EQ(WriteFileSafely(Path("private").c_str(), "new", 3, nullptr), 1);
    EXPECT_EQ(fs::status(Path("private")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

// A link someone else could have planted is neither read through nor written
// through, and one to nowhere never makes the file it names.
TEST_F(Files, UntrustedLinksAreRefused) {
    const uid_t other = 65534;  // nobody
    bool canChown = geteuid() == 0;
    fs::create_directory(Path("shared"));
    fs::permissions(Path("shared"), fs::perms::all);  // drwxrwxrwx: any user can plant or swap a link here
    WriteText(Path("victim"), "precious");
    WriteText(Path("theirs"), "precious");
    if (canChown) {
        ASSERT_EQ(chown(Path("theirs").c_str(), other, other), 0);
    }
    struct Case {
        const char *what;
        std::string link, target;
        bool needsChown;
        FileStatus status;
    } cases[] = {
        {"to another user's file", "to-theirs", Path("theirs"), true, FILE_LINK_NOT_OWNED},
        {"owned by another user", "planted", Path("victim"), true, FILE_LINK_NOT_OWNED},
        {"in a folder anyone can write", "shared/link", Path("victim"), false, FILE_LINK_SHARED_DIR},
        {"to nothing", "dangling", Path("made-through-link"), false, FILE_LINK_DANGLING},
    };
    for (const Case &c : cases) {
        if (c.needsChown && !canChown) continue;
        fs::create_symlink(c.target, Path(c.link));
        if (std::string(c.link) == "planted") {
            ASSERT_EQ(lchown(Path(c.link).c_str(), other, other), 0);
        }
        FileStatus status = FILE_OK;
        EXPECT_EQ(LinksAreTrusted(Path(c.link).c_str(), &status), 0) << c.what;
        EXPECT_EQ(status, c.status) << c.what;
        status = FILE_OK;
        EXPECT_EQ(WriteFileSafely(Path(c.link).c_str(), "new", 3, &status), 0) << c.what;
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_TRUE(fs::is_symlink(Path(c.link))) << c.what;
    }
    EXPECT_EQ(ReadText(Path("victim")), "precious");
    EXPECT_EQ(ReadText(Path("theirs")), "precious");
    EXPECT_FALSE(fs::exists(Path("made-through-link")));
    EXPECT_EQ(Names(Path("shared")), (std::set<std::string>{"link"}));  // no temporary left

    // A file of another user at the name itself is replaced, and stays theirs.
    if (!canChown) GTEST_SKIP() << "owners can be given only by root";
    ASSERT_EQ(WriteFileSafely(Path("theirs").c_str(), "new", 3, nullptr), 1);
    struct stat info;
    ASSERT_EQ(stat(Path("theirs").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, other);
    EXPECT_EQ(ReadText(Path("theirs")), "new");
}

// Names up to the system's limit of 255 bytes can be written: the temporary of
// a long name is made from its first bytes.
TEST_F(Files, NamesUpToTheSystemLimitCanBeWritten) {
    for (size_t length : {240u, 245u, 255u}) {
        const std::string name = Path(std::string(length, 'n'));
        FileStatus status = FILE_OK;
        EXPECT_EQ(WriteFileSafely(name.c_str(), "x", 1, &status), 1) << length;
        EXPECT_EQ(status, FILE_OK) << length;
        EXPECT_EQ(ReadText(name), "x") << length;
        fs::remove(name);
    }
    EXPECT_TRUE(Names(dir).empty());
}

TEST_F(Files, AWriteReplacesOnlyRegularFiles) {
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
    fs::create_directory(Path("directory"));
    fs::create_symlink("/dev/null", Path("device"));
    fs::create_symlink("loop", Path("loop"));
    struct Case {
        const char *name;
        FileStatus status;
    } cases[] = {
        {"fifo", FILE_NOT_REGULAR}, {"directory", FILE_NOT_REGULAR}, {"device", FILE_NOT_REGULAR},
        {"loop", FILE_BAD_PATH},    {"missing/file", FILE_MISSING},  {"directory/", FILE_BAD_PATH},
    };
    const std::set<std::string> before = Names(dir);
    for (const Case &c : cases) {
        FileStatus status = FILE_OK;
        EXPECT_EQ(WriteFileSafely(Path(c.name).c_str(), "x", 1, &status), 0) << c.name;
        EXPECT_EQ(status, c.status) << c.name;
    }
    EXPECT_EQ(Names(dir), before);
    EXPECT_TRUE(fs::is_fifo(Path("fifo")));
    EXPECT_TRUE(fs::is_symlink(Path("device")));
    EXPECT_TRUE(fs::is_empty(Path("directory")));
}

// Each refused file may be the only copy of what it held: keeping one aside
// never replaces another kept before it.
TEST_F(Files, KeepingAsideNeverReplacesAnEarlierFile) {
    char kept[FILE_PATH_BYTES];
    FileStatus status = FILE_OK;
    for (const std::string expected : {"learn.bad", "learn.bad.1", "learn.bad.2"}) {
        WriteText(Path("learn"), expected);
        ASSERT_EQ(KeepFileAside(Path("learn").c_str(), kept, sizeof kept, &status), 1) << expected;
        EXPECT_EQ(std::string(kept), Path(expected));
        EXPECT_FALSE(fs::exists(Path("learn")));
    }
    for (const std::string name : {"learn.bad", "learn.bad.1", "learn.bad.2"})
        EXPECT_EQ(ReadText(Path(name)), name) << name;

    // A link is moved itself: nothing outside the folder is renamed.
    fs::create_directory(Path("elsewhere"));
    WriteText(Path("elsewhere/learn"), "far");
    fs::create_symlink("elsewhere/learn", Path("link"));
    ASSERT_EQ(KeepFileAside(Path("link").c_str(), kept, sizeof kept, &status), 1);
    EXPECT_EQ(std::string(kept), Path("link.bad"));
    EXPECT_TRUE(fs::is_symlink(kept));
    EXPECT_EQ(Names(Path("elsewhere")), (std::set<std::string>{"learn"}));

    EXPECT_EQ(KeepFileAside(Path("learn").c_str(), kept, sizeof kept, &status), 0);
    EXPECT_EQ(status, FILE_MISSING);
}

TEST_F(Files, OnlyTemporariesOfTheFileAreRemoved) {
    WriteText(Path("victim"), "precious");
    struct Case {
        const char *name;
        bool removed;
    } cases[] = {
        {"learn.tmp", true},        {"learn.tmp.Ab3dE9", true},   {"learn.4321.tmp", true},
        {"learn", false},           {"learn.bad", false},         {"learn.tmpx", false},
        {"learn.tmp.Ab3dE", false}, {"learn.tmp.Ab3dE9z", false}, {"learn..tmp", false},
        {"learn.12x.tmp", false},   {"other.tmp", false},         {"xlearn.tmp", false},
    };
    auto Age = [&](const std::string &name, int seconds) {
        timespec times[2] = {{time(nullptr) - seconds, 0}, {time(nullptr) - seconds, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, Path(name).c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << name;
    };
    for (const Case &c : cases) {
        WriteText(Path(c.name), "data");
        Age(c.name, STALE_TEMPORARY_SECONDS + 60);
    }
    // Only regular files go: a link or a directory at such a name stays.
    fs::create_symlink("victim", Path("learn.tmp.LINKED"));
    fs::create_directory(Path("learn.tmp.DIRECT"));
    // Another program's write under way: young, or old but held by its writer.
    WriteText(Path("learn.tmp.Young1"), "data");
    WriteText(Path("learn.tmp.Held99"), "data");
    Age("learn.tmp.Held99", STALE_TEMPORARY_SECONDS + 60);
    int held = open(Path("learn.tmp.Held99").c_str(), O_RDONLY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    EXPECT_EQ(RemoveStaleTemporaries(Path("learn").c_str()), 3);
    for (const Case &c : cases) EXPECT_EQ(fs::exists(Path(c.name)), !c.removed) << c.name;
    EXPECT_TRUE(fs::is_symlink(Path("learn.tmp.LINKED")));
    EXPECT_TRUE(fs::is_directory(Path("learn.tmp.DIRECT")));
    EXPECT_TRUE(fs::exists(Path("learn.tmp.Young1")));
    EXPECT_TRUE(fs::exists(Path("learn.tmp.Held99")));
    EXPECT_EQ(ReadText(Path("victim")), "precious");
    close(held);

    // Through a link at the name, nothing beside the link's target is touched.
    fs::create_directory(Path("elsewhere"));
    WriteText(Path("elsewhere/real"), "data");
    WriteText(Path("elsewhere/real.tmp"), "data");
    Age("elsewhere/real.tmp", STALE_TEMPORARY_SECONDS + 60);
    fs::create_symlink("elsewhere/real", Path("linked"));
    EXPECT_EQ(RemoveStaleTemporaries(Path("linked").c_str()), 0);
    EXPECT_TRUE(fs::exists(Path("elsewhere/real.tmp")));
}

// A table that cannot go to its file goes beside it under a name of its own,
// whatever stands at the file's name, and never over an earlier one.
TEST_F(Files, WritingBesideNeverReplacesAndIgnoresWhatStandsAtTheName) {
    fs::create_directory(Path("learn"));  // in the way of any replacement
    WriteText(Path("learn/keep"), "kept");
    char kept[FILE_PATH_BYTES];
    for (const std::string expected : {"learn.unmerged", "learn.unmerged.1", "learn.unmerged.2"}) {
        SafeWriter writer;
        ASSERT_EQ(SafeWriteBeginBeside(&writer, Path("learn").c_str()), 1) << expected;
        SafeWriteBytes(&writer, expected.data(), expected.size());
        ASSERT_EQ(SafeWriteCommitBeside(&writer, "unmerged", kept, sizeof kept), 1) << expected;
        EXPECT_EQ(std::string(kept), Path(expected));
    }
    for (const std::string name : {"learn.unmerged", "learn.unmerged.1", "learn.unmerged.2"})
        EXPECT_EQ(ReadText(Path(name)), name) << name;
    EXPECT_EQ(ReadText(Path("learn/keep")), "kept");
    EXPECT_EQ(Names(dir),
              (std::set<std::string>{"learn", "learn.unmerged", "learn.unmerged.1", "learn.unmerged.2"}));
}

}  // namespace
