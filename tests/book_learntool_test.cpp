// tarnvik-learn, run as the built program on learn files written by the
// engine's own save: byte-identical round trips, where and why a damaged file
// is refused and what repair keeps of it, merge precedence, prune, show and
// stats, and every command on an empty, a missing and a wrongly named file.

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "board/board.h"
#include "book/book.h"
#include "tests/board_support.h"
#include "tests/file_support.h"

namespace fs = std::filesystem;

namespace {

const bool Ready = PrepareBoardTables();

// Positions of the tests, all different.
const char *const FEN_A = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
const char *const FEN_B = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
const char *const FEN_C = "8/8/8/4k3/8/8/4K3/4R3 w - - 0 1";
const char *const FEN_D = "8/5k2/8/8/8/8/1K6/7Q b - - 0 1";
const char *const FEN_E = "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1";
const char *const FEN_F = "4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1";

// One record: the position and what was learnt about it.
struct Learnt {
    const char *fen;
    int depth, score, book;
};

// The table's entry for the position, as the engine looks it up.
const BookEntry *FindPosition(const char *fen) {
    EXPECT_EQ(ReadFen(fen), 1) << fen;
    return BookFind();
}

class LearnTool : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        ASSERT_TRUE(Ready);
        BookClear();
        searchPly = 0;
        SetStartPosition();
        char name[] = "/tmp/tarnvik_learntool_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override {
        BookClear();
        fs::remove_all(dir);
    }
    std::string File(const char *name) const { return dir + "/" + name; }

    // The program's exit status, standard output and standard error.
    struct Result {
        int status;
        std::string out, err;
    };
    Result Tool(const std::vector<std::string> &args) const {
        std::string command = "'" TARNVIK_LEARN_EXE "'";
        for (const std::string &a : args) command += " '" + a + "'";
        command += " >'" + dir + "/stdout.txt' 2>'" + dir + "/stderr.txt'";
        int rc = system(command.c_str());
        Bytes out = ReadBytes(dir + "/stdout.txt"), err = ReadBytes(dir + "/stderr.txt");
        return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, std::string(out.begin(), out.end()),
                std::string(err.begin(), err.end())};
    }

    // Runs the engine in `dir` on the given input, in a network namespace of its
    // own so that no engine elsewhere on the machine counts as a second copy;
    // its standard error.
    std::string RunEngine(const std::string &input) const {
        WriteBytes(File("stdin.txt"), Bytes(input.begin(), input.end()));
        pid_t child = fork();
        if (child == 0) {
            if (unshare(CLONE_NEWNET) != 0) unshare(CLONE_NEWUSER | CLONE_NEWNET);
            if (chdir(dir.c_str()) != 0 || !freopen("stdin.txt", "rb", stdin) ||
                !freopen("stdout.txt", "wb", stdout) || !freopen("stderr.txt", "wb", stderr))
                _exit(101);
            execl("./tarnvik", "./tarnvik", static_cast<char *>(nullptr));
            _exit(102);
        }
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        Bytes err = ReadBytes(File("stderr.txt"));
        return std::string(err.begin(), err.end());
    }

    // A learn file written by the engine's save, one record per row.
    void WriteLearn(const std::string &path, const std::vector<Learnt> &rows) {
        BookClear();
        for (const Learnt &row : rows) {
            ASSERT_EQ(ReadFen(row.fen), 1) << row.fen;
            BookEntry *e = BookNewEntry();
            ASSERT_NE(e, nullptr);
            e->depth = int8_t(row.depth);
            e->score = row.score;
            e->book = int8_t(row.book);
            e->origin = row.book ? BOOK_ORIGIN_TEXT : 0;
            BookInsert(e);
        }
        ASSERT_EQ(LearnSave(path.c_str()), 1);
        BookClear();
    }

    // A table as the engine builds it in use: book positions from the book text,
    // search results recorded over them and beside them, and a chain of three
    // entries in one bucket, whose order the file must keep.
    void WriteEngineLearnFile(const std::string &path) {
        BookClear();
        static const char book[] = "e2e4 e7e5 g1f3 b8c6\nd2d4 g8f6 c2c4 e7e6\n";
        std::string bookPath = File("tarnvik.bk");
        WriteBytes(bookPath, Bytes(book, book + strlen(book)));
        testing::internal::CaptureStdout();
        ASSERT_EQ(BookLoad(bookPath.c_str()), 1);
        testing::internal::GetCapturedStdout();
        BookRecordResult(-250, 9);  // the start position is not in the book: learnt
        PlayGameMoves({"e2e4"});
        BookRecordResult(120, 7);  // a book position, now searched
        for (int i = 1; i <= 3; i++) {
            ASSERT_EQ(ReadFen(FEN_C), 1);
            BookEntry *e = BookNewEntry();
            e->key = 0xABCD0000u + (uint64_t(i) << 32);
            e->depth = int8_t(i);
            BookInsert(e);
        }
        ASSERT_EQ(BookCount(), 8 + 1 + 3);
        ASSERT_EQ(LearnSave(path.c_str()), 1);
        BookClear();
        SetStartPosition();
    }
};

TEST_F(LearnTool, UnchangedFilesComeBackByteIdentical) {
    const std::string in = File("in.lrn"), out = File("out.lrn");
    WriteEngineLearnFile(in);
    const Bytes original = ReadBytes(in);
    const std::vector<std::vector<std::string>> commands = {
        {"repair", in, out},
        {"merge", out, in},
        {"merge", out, in, in},  // a file merged with itself
        {"prune", in, out, "--min-depth", "-128"},
    };
    for (const auto &command : commands) {
        fs::remove(out);
        Result r = Tool(command);
        ASSERT_EQ(r.status, 0) << command[0] << ": " << r.err;
        EXPECT_EQ(ReadBytes(out), original) << command[0] << " " << command.size();
        BookClear();
        ASSERT_EQ(LearnLoad(out.c_str()), 1) << command[0];
        EXPECT_EQ(BookCount(), 12) << command[0];
    }
    Result check = Tool({"check", in});
    EXPECT_EQ(check.status, 0);
    EXPECT_EQ(check.out, in + ": good, 12 records, " + std::to_string(original.size()) + " bytes\n");
}

// The engine itself learns and writes its file; the tool passes it through
// unchanged, and the engine takes the tool's file as its own at the next start.
TEST_F(LearnTool, TheEngineLoadsWhatTheToolWrites) {
    fs::copy_file(TARNVIK_EXE, File("tarnvik"));
    fs::copy_file(TARNVIK_DATA_DIR "/tarnvik.cfg", File("tarnvik.cfg"));
    WriteBytes(File("tarnvik.bk"), Bytes{'e', '2', 'e', '4', ' ', 'e', '7', 'e', '5', '\n'});
    RunEngine(std::string("new\nst 0.1\nsetboard ") + FEN_B + "\ngo\nsetboard " + FEN_E + "\ngo\nquit\n");
    const std::string learn = File("tarnvik.lrn"), copy = File("engine.lrn");
    ASSERT_TRUE(fs::exists(learn));
    fs::copy_file(learn, copy);
    const Bytes written = ReadBytes(learn);

    Result stats = Tool({"stats", learn});
    EXPECT_NE(stats.out.find("book positions  2 (searched 0)\nlearnt          2\n"), std::string::npos)
        << stats.out;
    for (const std::vector<std::string> &command : std::vector<std::vector<std::string>>{
             {"merge", learn, copy, copy}, {"prune", copy, learn}, {"repair", copy, learn}}) {
        Result r = Tool(command);
        ASSERT_EQ(r.status, 0) << command[0] << ": " << r.err;
        EXPECT_EQ(ReadBytes(learn), written) << command[0];
    }
    std::string err = RunEngine("quit\n");
    EXPECT_EQ(err.find("learn file notfound"), std::string::npos) << err;
    EXPECT_EQ(ReadBytes(learn), written);  // nothing learnt, nothing changed
}

TEST_F(LearnTool, StatsCountsWhatWasLearnt) {
    const std::string in = File("in.lrn");
    WriteEngineLearnFile(in);
    Result r = Tool({"stats", in});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char *line :
         {"records         12\n", "book positions  8 (searched 1)\n", "learnt          4\n",
          "  depth    1  1\n", "  depth    7  1\n", "  depth    9  1\n", "engine load     "}) {
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "in\n" << r.out;
    }
    EXPECT_NE(r.out.find("size            " + std::to_string(fs::file_size(in)) + " bytes\n"),
              std::string::npos);
    EXPECT_EQ(r.out.find("depth    0"), std::string::npos) << "unsearched book positions are not counted";
}

TEST_F(LearnTool, ShowFiltersSortsAndFindsOnePosition) {
    const std::string in = File("in.lrn");
    WriteLearn(
        in,
        {{FEN_A, 0, 0, 1}, {FEN_B, 6, 2500, 1}, {FEN_C, 4, -800, 1}, {FEN_D, 3, 1500, 0}, {FEN_E, 9, 0, 0}});
    struct Case {
        std::vector<std::string> options;
        std::vector<std::string> lines;  // the start of each line of output, in order
    } cases[] = {
        // The worst book move for the side that made it first: the highest score
        // of the side to move after it.
        {{"--book", "--sort", "score"}, {"r1bqkb1r/", "rnbqkbnr/", "8/8/8/4k3/"}},
        {{"--book", "--sort", "score", "--limit", "1"}, {"r1bqkb1r/"}},
        {{"--learnt", "--sort", "depth"}, {"4k3/8/8/8/", "8/5k2/"}},
        {{"--min-depth", "5", "--sort", "depth"}, {"4k3/8/8/8/", "r1bqkb1r/"}},
        {{"--limit", "0"}, {}},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = {"show", in};
        args.insert(args.end(), c.options.begin(), c.options.end());
        Result r = Tool(args);
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> lines;
        for (size_t at = 0, end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1)
            lines.push_back(r.out.substr(at, end - at));
        ASSERT_EQ(lines.size(), c.lines.size()) << r.out;
        for (size_t i = 0; i < lines.size(); i++) EXPECT_EQ(lines[i].rfind(c.lines[i], 0), 0u) << r.out;
    }

    // One position by the engine's identity; the score turned to White's view.
    Result one = Tool({"show", in, "--fen", FEN_D});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out, "8/5k2/8/8/8/8/1K6/7Q b  black  depth 3  score -1.500  learnt\n");
    Result white = Tool({"show", in, "--fen", FEN_B});
    EXPECT_NE(white.out.find("  white  depth 6  score +2.500  book\n"), std::string::npos) << white.out;
    Result absent = Tool({"show", in, "--fen", FEN_F});
    EXPECT_EQ(absent.status, 1);
    EXPECT_EQ(absent.out, "");
    EXPECT_NE(absent.err.find("not in"), std::string::npos);
}

// Each kind of damage once, in the middle of a file, so that check must name
// the right record and repair must find the records after it again.
TEST_F(LearnTool, DamagedFilesAreLocatedAndRepaired) {
    const std::string good = File("good.lrn"), bad = File("bad.lrn"), out = File("out.lrn");
    WriteLearn(good, {{FEN_A, 0, 0, 1}, {FEN_B, 6, 25, 0}, {FEN_C, 4, -8, 0}});
    const Bytes file = ReadBytes(good);
    ASSERT_EQ(LearnLoad(good.c_str()), 1);
    BookClear();
    // The records in file order, and where each begins.
    std::vector<size_t> start = {0};
    while (start.back() < file.size())
        start.push_back(start.back() + (file[start.back() + 22] | file[start.back() + 23] << 8));
    ASSERT_EQ(start.size(), 4u);
    std::vector<std::string> texts;
    for (int i = 0; i < 3; i++) texts.push_back(reinterpret_cast<const char *>(&file[start[i] + 28]));

    auto Changed = [&](size_t at, std::initializer_list<uint8_t> bytes) {
        Bytes b = file;
        for (uint8_t v : bytes) b[at++] = v;
        return b;
    };
    Bytes noZero = file;
    for (size_t i = start[2] - 4; i < start[2]; i++) noZero[i] = 'x';
    Bytes junk = file;
    junk.insert(junk.begin() + long(start[1]), 5, 0xFF);
    struct Case {
        const char *what;
        Bytes bytes;
        int record;
        size_t offset;
        const char *reason;
        std::vector<int> kept;  // records of the good file that repair keeps
    } cases[] = {
        {"text byte flipped", Changed(start[1] + 30, {'Z'}), 2, start[1], "check byte", {0, 2}},
        {"size field 32", Changed(start[1] + 22, {32, 0}), 2, start[1], "size field", {0, 2}},
        {"zero overwritten", noZero, 2, start[1], "missing terminator", {0, 2}},
        {"cut inside the last record",
         Bytes(file.begin(), file.begin() + long(start[2] + 40)),
         3,
         start[2],
         "truncation",
         {0, 1}},
        {"junk between records", junk, 2, start[1], "size field", {0, 1, 2}},
    };
    for (const Case &c : cases) {
        WriteBytes(bad, c.bytes);
        ASSERT_EQ(LearnLoad(bad.c_str()), 0) << c.what;  // the engine refuses it

        Result check = Tool({"check", bad});
        EXPECT_EQ(check.status, 1) << c.what;
        std::string where = "bad record " + std::to_string(c.record) + " at byte offset " +
                            std::to_string(c.offset) + ": " + c.reason;
        EXPECT_NE(check.err.find(where), std::string::npos) << c.what << ": " << check.err;

        fs::remove(out);
        Result repair = Tool({"repair", bad, out});
        ASSERT_EQ(repair.status, 0) << c.what << ": " << repair.err;
        EXPECT_NE(repair.out.find("kept " + std::to_string(c.kept.size()) + " records"), std::string::npos)
            << c.what << ": " << repair.out;
        BookClear();
        ASSERT_EQ(LearnLoad(out.c_str()), 1) << c.what;
        EXPECT_EQ(BookCount(), int(c.kept.size())) << c.what;
        std::vector<std::string> found;
        for (int b = 0; b < BOOK_BUCKETS; b++)
            for (const BookEntry *e = BookTable[b]; e; e = e->next) found.push_back(e->text);
        for (int k : c.kept)
            EXPECT_NE(std::find(found.begin(), found.end(), texts[size_t(k)]), found.end())
                << c.what << " " << k;
    }
}

// One flipped bit in a size field can make a longer size that still passes
// the check and swallows the records after it; repair takes the size the
// engine writes instead, so the flip costs no record at all.
TEST_F(LearnTool, RepairTakesTheWrittenSizeOverASwollenOne) {
    const std::string good = File("good.lrn"), bad = File("bad.lrn"), out = File("out.lrn");
    WriteLearn(good, {{FEN_A, 0, 0, 1}, {FEN_B, 6, 25, 0}, {FEN_C, 4, -8, 0}, {FEN_D, 3, 15, 0}});
    Bytes bytes = ReadBytes(good);
    const int size = bytes[22] | bytes[23] << 8;
    // The lowest clear bit whose flip ends the record inside the ones after it.
    int swollen = 0;
    for (int bit = 0; bit < 15 && swollen == 0; bit++) {
        int flipped = size | 1 << bit;
        if (flipped != size && size_t(flipped) + 33 < bytes.size()) swollen = flipped;
    }
    ASSERT_GT(swollen, size);
    bytes[22] = uint8_t(swollen);
    bytes[23] = uint8_t(swollen >> 8);
    WriteBytes(bad, bytes);
    ASSERT_EQ(LearnLoad(bad.c_str()), 0);  // the engine refuses it

    Result repair = Tool({"repair", bad, out});
    ASSERT_EQ(repair.status, 0) << repair.err;
    EXPECT_NE(repair.out.find("kept 4 records"), std::string::npos) << repair.out;
    EXPECT_EQ(ReadBytes(out).size(), ReadBytes(good).size());
    BookClear();
    ASSERT_EQ(LearnLoad(out.c_str()), 1);
    for (const char *fen : {FEN_A, FEN_B, FEN_C, FEN_D}) EXPECT_NE(FindPosition(fen), nullptr) << fen;
}

// A record's text names the square behind the last pawn move, which a FEN's
// en-passant field does not give; the position is found all the same.
TEST_F(LearnTool, ShowFindsAPositionReachedByAPawnMove) {
    const std::string in = File("engine.lrn");
    WriteEngineLearnFile(in);  // holds the position after 1.e4, learnt at depth 7
    for (const char *fen : {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
                            "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"}) {
        Result r = Tool({"show", in, "--fen", fen});
        ASSERT_EQ(r.status, 0) << fen << ": " << r.err;
        EXPECT_EQ(r.out.rfind("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b QKqk e1  ", 0), 0u) << r.out;
        EXPECT_NE(r.out.find("depth 7  score -0.120  book\n"), std::string::npos) << r.out;
    }
}

TEST_F(LearnTool, MergeKeepsTheDeeperThenTheLaterAndTheBookFlag) {
    const std::string first = File("first.lrn"), second = File("second.lrn"), out = File("out.lrn");
    WriteLearn(first,
               {{FEN_A, 5, 10, 0}, {FEN_B, 8, 30, 0}, {FEN_C, 4, 7, 1}, {FEN_D, 3, 1, 0}, {FEN_E, 2, 2, 0}});
    WriteLearn(
        second,
        {{FEN_A, 7, 20, 0}, {FEN_B, 8, 40, 0}, {FEN_C, 6, -5, 0}, {FEN_D, 2, 99, 1}, {FEN_F, 1, 3, 1}});
    Result r = Tool({"merge", out, first, second});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "merged 10 records of 2 files into 6 positions\n");
    const Learnt expected[] = {
        {FEN_A, 7, 20, 0},  // deeper in the later file
        {FEN_B, 8, 40, 0},  // equal depth: the later file
        {FEN_C, 6, -5, 1},  // the deeper learnt result, still a book position
        {FEN_D, 3, 1, 1},   // deeper in the earlier file, and the later one's book flag
        {FEN_E, 2, 2, 0},   // only in the first file
        {FEN_F, 1, 3, 1},   // only in the second file
    };
    ASSERT_EQ(LearnLoad(out.c_str()), 1);
    EXPECT_EQ(BookCount(), 6);
    for (const Learnt &e : expected) {
        const BookEntry *found = FindPosition(e.fen);
        ASSERT_NE(found, nullptr) << e.fen;
        EXPECT_EQ(found->depth, e.depth) << e.fen;
        EXPECT_EQ(found->score, e.score) << e.fen;
        EXPECT_EQ(found->book, e.book) << e.fen;
    }

    // A damaged input stops the merge before anything is written.
    const Bytes merged = ReadBytes(out);
    Bytes damaged = ReadBytes(second);
    damaged.pop_back();
    WriteBytes(second, damaged);
    Result refused = Tool({"merge", out, first, second});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("truncation"), std::string::npos) << refused.err;
    EXPECT_EQ(ReadBytes(out), merged);
}

TEST_F(LearnTool, PruneDropsShallowLearntRecordsAndKeepsTheBook) {
    const std::string in = File("in.lrn"), out = File("out.lrn");
    WriteLearn(in,
               {{FEN_A, 0, 0, 1}, {FEN_B, 3, 0, 0}, {FEN_C, 5, 0, 0}, {FEN_D, 2, 0, 1}, {FEN_E, 9, 0, 0}});
    struct Case {
        std::vector<std::string> options;
        std::vector<const char *> kept;
    } cases[] = {
        {{}, {FEN_A, FEN_B, FEN_C, FEN_D, FEN_E}},
        {{"--min-depth", "5"}, {FEN_A, FEN_C, FEN_D, FEN_E}},
        {{"--min-depth", "5", "--keep-book"}, {FEN_A, FEN_C, FEN_D, FEN_E}},
        {{"--min-depth", "5", "--drop-book"}, {FEN_C, FEN_E}},
        {{"--drop-book", "--min-depth", "2"}, {FEN_B, FEN_C, FEN_D, FEN_E}},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = {"prune", in, out};
        args.insert(args.end(), c.options.begin(), c.options.end());
        Result r = Tool(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "kept " + std::to_string(c.kept.size()) + " records, dropped " +
                             std::to_string(5 - c.kept.size()) + "\n");
        BookClear();
        ASSERT_EQ(LearnLoad(out.c_str()), 1);
        EXPECT_EQ(BookCount(), int(c.kept.size()));
        for (const char *fen : c.kept) EXPECT_NE(FindPosition(fen), nullptr) << fen;
    }
}

TEST_F(LearnTool, EveryCommandOnEmptyMissingAndWrongFiles) {
    const std::string empty = File("empty.lrn"), out = File("out.lrn");
    WriteBytes(empty, {});
    ASSERT_EQ(mkfifo(File("fifo.lrn").c_str(), 0600), 0);
    const std::vector<std::vector<std::string>> commands = {
        {"stats", "IN"},         {"show", "IN"},         {"check", "IN"},
        {"repair", "IN", "OUT"}, {"merge", "OUT", "IN"}, {"prune", "IN", "OUT"},
    };
    for (const char *in : {"empty.lrn", "missing.lrn", ".", "fifo.lrn"}) {
        const bool readable = std::string(in) == "empty.lrn";
        for (auto args : commands) {
            for (std::string &a : args) a = a == "IN" ? File(in) : a == "OUT" ? out : a;
            fs::remove(out);
            Result r = Tool(args);
            EXPECT_EQ(r.status, readable ? 0 : 1) << args[0] << " " << in << ": " << r.err;
            if (readable && args.size() == 3) {
                EXPECT_EQ(fs::file_size(out), 0u) << args[0];
            } else if (!readable) {
                EXPECT_NE(r.err.find("cannot read"), std::string::npos)
                    << args[0] << " " << in << ": " << r.err;
                EXPECT_FALSE(fs::exists(out)) << args[0];
            }
        }
    }

    // Bad arguments: a message and status 1, nothing written.
    const std::vector<std::vector<std::string>> wrong = {
        {},
        {"frobnicate"},
        {"check"},
        {"check", empty, empty},
        {"show", empty, "--sort", "name"},
        {"show", empty, "--limit", "-1"},
        {"show", empty, "--fen"},
        {"show", empty, "--fen", "not a position"},
        {"show", empty, "--colour"},
        {"prune", empty, out, "--min-depth", "x"},
        {"prune", empty, out, "--min-depth", "200"},
        {"merge", out},
        {"repair", empty, File("no/such/dir/out.lrn")},
    };
    for (const auto &args : wrong) {
        fs::remove(out);
        Result r = Tool(args);
        EXPECT_EQ(r.status, 1) << (args.empty() ? "" : args[0]) << " " << args.size();
        EXPECT_FALSE(r.err.empty());
        EXPECT_FALSE(fs::exists(out));
    }
    // A write that fails says why.
    Result unwritable = Tool({"repair", empty, File("no/such/dir/out.lrn")});
    EXPECT_NE(unwritable.err.find("cannot write " + File("no/such/dir/out.lrn") + ": not found ("),
              std::string::npos)
        << unwritable.err;
    Result help = Tool({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: tarnvik-learn COMMAND", 0), 0u);
}

}  // namespace
