// The engine's data files when they are not what it wrote, end to end: refused,
// special or too large learn files, links planted at their names, temporaries
// of killed saves, a learn file another program changed while the engine ran,
// and a run without its book. Nothing stored is ever lost or written through a
// link the engine does not trust. The fixture is in tests/engine_fixture.h.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "book/book.h"
#include "tests/engine_fixture.h"

namespace {

// A learn file damaged at any place is refused whole, as before, but what it
// held is never written over: it is kept aside under a name of its own, and
// start-up says so.
TEST_F(Engine, ARefusedLearnFileIsKeptAsideAndNeverOverwritten) {
    EngineRun first = RunEngine("quit\n");
    if (first.secondInstance) GTEST_SKIP() << "another engine is running";
    const std::string good = ReadText(Path("tarnvik.lrn"));  // the book positions
    ASSERT_GT(good.size(), 40u);
    std::string flipped = good;
    flipped[29] ^= 4;  // inside the first record's position text
    struct Case {
        const char *what;
        std::string learn;
        const char *kept;
    } cases[] = {
        {"a byte appended", good + "x", "tarnvik.lrn.bad"},
        {"a byte cut", good.substr(0, good.size() - 1), "tarnvik.lrn.bad.1"},
        {"a bit flipped in a text", flipped, "tarnvik.lrn.bad.2"},
    };
    for (const Case &c : cases) {
        WriteText(Path("tarnvik.lrn"), c.learn);
        EngineRun run = RunEngine("quit\n");
        ASSERT_FALSE(run.secondInstance);
        EXPECT_EQ(run.status, 0) << c.what;
        EXPECT_EQ(run.out, START_OUTPUT) << c.what;
        EXPECT_EQ(run.err, "# learn file " + Path("tarnvik.lrn") + " refused: damaged; kept as " +
                               Path(c.kept) + "\n" + NO_LEARN_FILE)
            << c.what;
        EXPECT_EQ(ReadText(Path(c.kept)), c.learn) << c.what;
        EXPECT_EQ(ReadText(Path("tarnvik.lrn")), good) << c.what;  // written again from the book
    }
    EXPECT_EQ(ReadText(Path("tarnvik.lrn.bad")), good + "x");  // the first one kept is still there

    // An engine that will not write leaves the refused file where it is.
    WriteText(Path("tarnvik.lrn"), flipped);
    EngineRun second = RunEngine("quit\n", "", "", true);
    EXPECT_EQ(second.err,
              "# learn file " + Path("tarnvik.lrn") + " refused: damaged; left as it is\n" + NO_LEARN_FILE);
    EXPECT_EQ(ReadText(Path("tarnvik.lrn")), flipped);
    EXPECT_FALSE(Exists(Path("tarnvik.lrn.bad.3")));
}

// The temporary names the learn file and the game file were once written
// under; a link planted there by someone else must not redirect a write.
TEST_F(Engine, LinksPlantedAtTemporaryNamesAreNotFollowed) {
    WriteText(Path("victim"), "precious");
    const char *planted[] = {"tarnvik.lrn.tmp", "tarnvik_save_game.dat.tmp", "other.dat.tmp"};
    for (const char *name : planted) ASSERT_EQ(symlink(Path("victim").c_str(), Path(name).c_str()), 0);
    EngineRun run = RunEngine("force\ne2e4\nsave\nsave other.dat\nquit\n");
    if (run.secondInstance) GTEST_SKIP() << "another engine is running";
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, NO_LEARN_FILE);
    EXPECT_EQ(ReadText(Path("victim")), "precious");
    EXPECT_GT(ReadText(Path("tarnvik.lrn")).size(), 0u);
    EXPECT_EQ(ReadText(Path("tarnvik_save_game.dat")).size(), 17176u);
    EXPECT_EQ(ReadText(Path("other.dat")).size(), 17176u);
}

// Data files that are not regular files: opening must not block on a FIFO, a
// device must not be read without end, and each refusal is said.
TEST_F(Engine, SpecialDataFilesNeitherFreezeNorPassSilently) {
    const std::string conf = "# conf.file " + Path("tarnvik.cfg") +
                             " refused: not a regular file\n"
                             "conf.file not found\n";
    const std::string book = NO_LEARN_FILE + "# book file " + Path("tarnvik.bk");
    const std::string learn = "# learn file " + Path("tarnvik.lrn");
    const std::string learnErr = learn + " refused: not a regular file; left as it is\n" + NO_LEARN_FILE;
    const std::string learnEnd = learn + " not written: not a regular file; this run's written as " +
                                 Path("tarnvik.lrn.unmerged") + "\nerror write learn file\n";
    const std::string noBook =
        learn +
        " not written: the book was not read, and this run's searches alone would take "
        "its place (learn file write=\"always\" writes them)\n";
    enum Kind { FIFO, ZERO, DIRECTORY, EMPTY, COMMENTS };
    struct Case {
        const char *file;
        Kind kind;
        int status;
        std::string err;
    } cases[] = {
        {"tarnvik.cfg", FIFO, 1, conf},
        {"tarnvik.cfg", ZERO, 1, conf},
        {"tarnvik.cfg", DIRECTORY, 1, conf},
        {"tarnvik.bk", FIFO, 0, book + " refused: not a regular file; no book positions\n" + noBook},
        {"tarnvik.bk", ZERO, 0, book + " refused: not a regular file; no book positions\n" + noBook},
        {"tarnvik.bk", DIRECTORY, 0, book + " refused: not a regular file; no book positions\n" + noBook},
        {"tarnvik.bk", EMPTY, 0, book + " holds no usable line; no book positions\n" + noBook},
        {"tarnvik.bk", COMMENTS, 0, book + " holds no usable line; no book positions\n" + noBook},
        {"tarnvik.lrn", FIFO, 0, learnErr + learnEnd},
        {"tarnvik.lrn", ZERO, 0, learnErr + learnEnd},
    };
    // A small table keeps each start-up short, even on a loaded machine.
    const std::string config = "hash size=32\n";
    const std::string started = BANNER + "# hash table init: \n# get mem 3145728 byte(s) \n" + PROMPTS;
    const std::string bookText = ReadText(Path("tarnvik.bk"));
    WriteText(Path("tarnvik.cfg"), config);
    for (const Case &c : cases) {
        const std::string path = Path(c.file);
        ASSERT_EQ(system(("rm -rf '" + path + "' '" + Path("tarnvik.lrn") + "' '" +
                          Path("tarnvik.lrn.unmerged") + "'")
                             .c_str()),
                  0);
        if (c.kind == FIFO) {
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        }
        if (c.kind == ZERO) {
            ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0);
        }
        if (c.kind == DIRECTORY) {
            ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
        }
        if (c.kind == EMPTY) WriteText(path, "");
        if (c.kind == COMMENTS) WriteText(path, "# nothing but a comment\n\n   \n");

        auto start = std::chrono::steady_clock::now();
        EngineRun run = RunEngine("quit\n");
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const std::string what = std::string(c.file) + " kind " + std::to_string(c.kind);
        // A start-up that blocks never returns (the watchdog ends it); the
        // bound only has to tell that from a slow machine.
        EXPECT_LT(seconds, 3.0) << what;
        EXPECT_EQ(run.status, c.status) << what;
        EXPECT_EQ(run.out, c.status == 0 ? started : BANNER) << what;
        std::string err = c.err;
        for (const std::string &end : {learnEnd, noBook})
            if (run.secondInstance && err.size() > end.size() &&
                err.compare(err.size() - end.size(), end.size(), end) == 0)
                err.erase(err.size() - end.size());
        EXPECT_EQ(run.err, err) << what;

        ASSERT_EQ(system(("rm -rf '" + path + "'").c_str()), 0);
        WriteText(Path("tarnvik.cfg"), config);
        WriteText(Path("tarnvik.bk"), bookText);
    }
}

// A learn file kept elsewhere through a link is read and written there; the
// link stays a link.
TEST_F(Engine, ALearnFileBehindALinkIsUpdatedWhereItIs) {
    ASSERT_EQ(mkdir(Path("elsewhere").c_str(), 0700), 0);
    WriteText(Path("elsewhere/learn.lrn"), "");  // an empty table: what is learnt is searched
    struct Case {
        const char *what;
        std::string link;
        std::string target;
        const char *move;  // out of the book: the answer is searched and its result learnt
    } cases[] = {
        {"relative link", "elsewhere/learn.lrn", Path("elsewhere/learn.lrn"), "d2d3"},
        {"absolute link", Path("elsewhere/learn.lrn"), Path("elsewhere/learn.lrn"), "g2g3"},
    };
    size_t before = 0;
    for (const Case &c : cases) {
        unlink(Path("tarnvik.lrn").c_str());
        ASSERT_EQ(symlink(c.link.c_str(), Path("tarnvik.lrn").c_str()), 0);
        EngineRun run = RunEngine("st 0.1\n" + std::string(c.move) + "\nquit\n");
        if (run.secondInstance) GTEST_SKIP() << "another engine is running";
        EXPECT_EQ(run.status, 0) << c.what;
        struct stat info;
        ASSERT_EQ(lstat(Path("tarnvik.lrn").c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << c.what;
        size_t size = ReadText(c.target).size();
        EXPECT_GT(size, before) << c.what;  // the second run learnt more than the first
        before = size;
    }
    EXPECT_EQ(system(("test $(ls -A '" + Path("elsewhere") + "' | wc -l) -eq 1").c_str()),
              0);  // no temporary
}

// A save killed part-way leaves its temporary file; the next engine that
// writes removes it, and one that finds another engine running does not. The
// temporary of a write under way (the learn tool's, say: young, or held by
// its writer) is never taken for one.
TEST_F(Engine, StaleTemporariesAreRemovedByTheNextEngineThatWrites) {
    const char *stale[] = {"tarnvik.lrn.tmp", "tarnvik.lrn.tmp.Q1w2E3", "tarnvik_save_game.dat.tmp",
                           "tarnvik_save_game.dat.4321.tmp"};
    const char *others[] = {"tarnvik.lrn.tmpx", "notes.tmp", "tarnvik.lrn.bak", "tarnvik.lrn.tmp.Young1",
                            "tarnvik.lrn.tmp.Held99"};
    for (const char *name : others) WriteText(Path(name), "keep");
    MakeOld(Path("tarnvik.lrn.tmp.Held99"));
    int held = open(Path("tarnvik.lrn.tmp.Held99").c_str(), O_RDONLY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    for (bool marked : {true, false}) {
        for (const char *name : stale) {
            WriteText(Path(name), std::string(4096, 'x'));
            MakeOld(Path(name));
        }
        EngineRun run = RunEngine("quit\n", "", "", marked);
        if (!marked && run.secondInstance) GTEST_SKIP() << "another engine is running";
        EXPECT_EQ(run.status, 0);
        for (const char *name : stale) EXPECT_EQ(Exists(Path(name)), marked) << name;
        for (const char *name : others) EXPECT_EQ(ReadText(Path(name)), "keep") << name;
    }
    close(held);
}

// A link at the learn file's or the game file's name that someone else could
// have planted is neither read nor written through by either program, and
// one to nowhere makes no file; each refusal names its reason and the file
// behind the link is untouched. A trusted link is followed, and temporaries
// beside its target are not the engine's to sweep.
TEST_F(Engine, PlantedLinksAreRefusedByBothProgramsAndSave) {
    ASSERT_EQ(system(("cp '" TARNVIK_UCI_EXE "' '" + dir + "/tarnvik-uci'").c_str()), 0);
    WriteText(Path("tarnvik.cfg"), "hash size=32\n");
    const bool root = geteuid() == 0;
    ASSERT_EQ(mkdir(Path("elsewhere").c_str(), 0700), 0);
    WriteText(Path("victim"), "precious");
    WriteText(Path("theirs"), "precious");
    if (root) {
        ASSERT_EQ(chown(Path("theirs").c_str(), 65534, 65534), 0);
    }
    enum Setup { THEIRS, OPEN_FOLDER, DANGLING, TRUSTED };
    struct Case {
        const char *what;
        Setup setup;
        FileStatus reason;  // FILE_OK: the link is followed
    } cases[] = {
        {"to another user's file", THEIRS, FILE_LINK_NOT_OWNED},
        {"in a folder anyone can write", OPEN_FOLDER, FILE_LINK_SHARED_DIR},
        {"to nothing", DANGLING, FILE_LINK_DANGLING},
        {"trusted, temporaries beside the target", TRUSTED, FILE_OK},
    };
    for (const Case &c : cases) {
        if (c.setup == THEIRS && !root) continue;  // only root can give a file to another user
        for (const char *program : {"tarnvik", "tarnvik-uci"}) {
            const std::string what = std::string(c.what) + ", " + program;
            for (const char *name : {"tarnvik.lrn", "game.dat"}) {
                unlink(Path(name).c_str());
                std::string target = c.setup == THEIRS     ? Path("theirs")
                                     : c.setup == DANGLING ? Path("nowhere")
                                     : c.setup == TRUSTED  ? Path("elsewhere/") + name
                                                           : Path("victim");
                if (c.setup == TRUSTED) {
                    WriteText(target, "");
                    WriteText(target + ".tmp", "someone's");
                    MakeOld(target + ".tmp");
                }
                ASSERT_EQ(symlink(target.c_str(), Path(name).c_str()), 0);
            }
            chmod(dir.c_str(), c.setup == OPEN_FOLDER ? 0777 : 0700);
            this->program = program;
            EngineRun run = RunEngine(std::string(program) == "tarnvik" ? "save game.dat\nquit\n" : "quit\n");
            chmod(dir.c_str(), 0700);
            if (run.secondInstance) GTEST_SKIP() << "another engine is running";
            EXPECT_EQ(run.status, 0) << what;
            const std::string learn = "# learn file " + Path("tarnvik.lrn");
            if (c.reason != FILE_OK) {
                const std::string reason = FileStatusText(c.reason);
                EXPECT_NE(run.err.find(learn + " refused: " + reason + "; left as it is\n"),
                          std::string::npos)
                    << what << ": " << run.err;
                EXPECT_NE(run.err.find(learn + " not written: " + reason + "; this run's written as " +
                                       Path("tarnvik.lrn.unmerged") + "\n"),
                          std::string::npos)
                    << what << ": " << run.err;
                unlink(Path("tarnvik.lrn.unmerged").c_str());
                if (std::string(program) == "tarnvik") {
                    EXPECT_NE(run.err.find("# game.dat: " + reason + "\n"), std::string::npos) << what;
                }
            } else {
                const size_t saved = std::string(program) == "tarnvik" ? 17176u : 0u;
                EXPECT_EQ(ReadText(Path("elsewhere/game.dat")).size(), saved) << what;
                EXPECT_EQ(ReadText(Path("elsewhere/tarnvik.lrn.tmp")), "someone's") << what;
                EXPECT_EQ(ReadText(Path("elsewhere/game.dat.tmp")), "someone's") << what;
            }
            EXPECT_EQ(ReadText(Path("victim")), "precious") << what;
            EXPECT_EQ(ReadText(Path("theirs")), "precious") << what;
            EXPECT_FALSE(Exists(Path("nowhere"))) << what;
            EXPECT_FALSE(Exists(Path("tarnvik.lrn.bad"))) << what;
            EXPECT_FALSE(Exists(Path("victim.bad"))) << what;
        }
    }
}

// The learn tool and a running engine: the tool refuses to write the learn
// file the engine will write at its end; a file another program replaced or
// changed anyway is merged at the end, or, damaged, kept beside this run's.
TEST_F(Engine, ALearnFileChangedWhileTheEngineRunsLosesNoRecords) {
    InitAttackTables();
    FillPieceKeys();
    // Positions the book does not hold.
    BookClear();
    for (const char *fen : {"8/8/8/4k3/8/8/4K3/4R3 w", "8/5k2/8/8/8/8/1K6/7Q b", "4k3/8/8/8/8/8/8/R3K2R w"}) {
        ASSERT_EQ(ReadFen(fen), 1);
        BookEntry *e = BookNewEntry();
        ASSERT_NE(e, nullptr);
        e->depth = 5;
        BookInsert(e);
    }
    ASSERT_EQ(LearnSave(Path("extra.lrn").c_str()), 1);
    BookClear();
    ASSERT_EQ(system(("cp '" TARNVIK_LEARN_EXE "' '" + dir + "/'").c_str()), 0);
    WriteText(Path("tarnvik.cfg"), "hash size=32\n");
    EngineRun first = RunEngine("quit\n");  // the learn file from the book
    if (first.secondInstance) GTEST_SKIP() << "another engine is running";
    ASSERT_EQ(LearnLoad(Path("tarnvik.lrn").c_str()), 1);
    const int bookPositions = BookCount();
    BookClear();
    const std::string learn = ReadText(Path("tarnvik.lrn"));

    struct Case {
        const char *what;
        const char *change;  // what another program does while the engine runs
        int positions;       // in tarnvik.lrn afterwards
        bool unmerged;       // this run's table written beside it
    } cases[] = {
        {"merged by the tool into a new file moved over it",
         "./tarnvik-learn merge new.lrn tarnvik.lrn extra.lrn >/dev/null && mv new.lrn tarnvik.lrn",
         bookPositions + 3, false},
        {"copied over in place", "cp extra.lrn tarnvik.lrn", bookPositions + 3, false},
        {"damaged", "printf x >> tarnvik.lrn", -1, true},
    };
    for (const Case &c : cases) {
        WriteText(Path("tarnvik.lrn"), learn);
        unlink(Path("tarnvik.lrn.unmerged").c_str());
        PipedEngine engine(Path("tarnvik"), dir);
        engine.Send("xboard\nprotover 2\n");
        ASSERT_FALSE(engine.ReadUntil("feature done=1", 20000).empty()) << c.what;

        // The tool refuses the learn file the engine holds, and says why.
        const std::string tool =
            "cd '" + dir + "' && ./tarnvik-learn merge tarnvik.lrn tarnvik.lrn extra.lrn";
        EXPECT_NE(system((tool + " >/dev/null 2>tool.err").c_str()), 0) << c.what;
        EXPECT_NE(ReadText(Path("tool.err")).find("held by a running engine"), std::string::npos)
            << ReadText(Path("tool.err"));
        EXPECT_EQ(ReadText(Path("tarnvik.lrn")), learn) << c.what;

        ASSERT_EQ(system(("cd '" + dir + "' && " + c.change).c_str()), 0) << c.what;
        engine.Send("quit\n");
        ASSERT_EQ(engine.Wait(20000), 0) << c.what;
        EXPECT_EQ(Exists(Path("tarnvik.lrn.unmerged")), c.unmerged) << c.what;
        if (c.unmerged) {
            EXPECT_EQ(ReadText(Path("tarnvik.lrn.unmerged")), learn) << c.what;
            EXPECT_EQ(ReadText(Path("tarnvik.lrn")), learn + "x") << c.what;
            continue;
        }
        BookClear();
        ASSERT_EQ(LearnLoad(Path("tarnvik.lrn").c_str()), 1) << c.what;
        EXPECT_EQ(BookCount(), c.positions) << c.what;
        BookClear();
    }
}

// A run that could not read its book and loaded no learn file writes none
// (unless told to), so the next run with a good book reads the book.
TEST_F(Engine, ARunWithoutItsBookLeavesTheBookToTheNextRun) {
    const std::string bookText = ReadText(Path("tarnvik.bk"));
    struct Case {
        const char *config;
        bool written;
    } cases[] = {
        {"hash size=32\n", false},
        {"hash size=32\nlearn file write=\"always\"\n", true},
    };
    for (const Case &c : cases) {
        WriteText(Path("tarnvik.cfg"), c.config);
        unlink(Path("tarnvik.lrn").c_str());
        unlink(Path("tarnvik.bk").c_str());
        ASSERT_EQ(mkdir(Path("tarnvik.bk").c_str(), 0700), 0);
        EngineRun without = RunEngine("st 0.1\nd2d3\nquit\n");
        if (without.secondInstance) GTEST_SKIP() << "another engine is running";
        EXPECT_EQ(without.status, 0) << c.config;
        EXPECT_EQ(Exists(Path("tarnvik.lrn")), c.written) << c.config;
        EXPECT_EQ(without.err.find("not written: the book was not read") != std::string::npos, !c.written)
            << without.err;

        rmdir(Path("tarnvik.bk").c_str());
        WriteText(Path("tarnvik.bk"), bookText);
        EngineRun with = RunEngine("quit\n");
        EXPECT_EQ(with.err, c.written ? "" : NO_LEARN_FILE) << c.config;  // the book read, or the file loaded
        EXPECT_TRUE(Exists(Path("tarnvik.lrn"))) << c.config;
    }
}

// A sound learn file that does not fit in the memory the engine may use is
// said to be that, left where it is, and not written over at the end.
TEST_F(Engine, ALearnFileTooLargeForMemoryIsLeftAlone) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer needs more address space than the limit leaves";
#endif
    WriteText(Path("tarnvik.cfg"), "hash size=32\n");
    EngineRun first = RunEngine("quit\n");
    if (first.secondInstance) GTEST_SKIP() << "another engine is running";
    const std::string one = ReadText(Path("tarnvik.lrn"));
    const size_t recordSize = size_t(uint8_t(one[22])) | size_t(uint8_t(one[23])) << 8;
    std::string large;
    while (large.size() < (size_t(24) << 20)) large += one.substr(0, recordSize);
    WriteText(Path("tarnvik.lrn"), large);
    addressLimit = rlim_t(40) << 20;  // room for the program and the file, not for its records as well
    EngineRun run = RunEngine("quit\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "# learn file " + Path("tarnvik.lrn") +
                           " refused: no memory to hold it; left as it is\n" + NO_LEARN_FILE);
    EXPECT_EQ(ReadText(Path("tarnvik.lrn")).size(), large.size());
    EXPECT_FALSE(Exists(Path("tarnvik.lrn.bad")));
}

}  // namespace
