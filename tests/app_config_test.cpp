// Configuration parsing (from a file or a built-in text), the program directory
// and data file paths.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/datafiles.h"
#include "app/startup.h"
#include "config/config.h"
#include "eval/eval.h"
#include "search/search.h"

namespace {

std::string WriteTempFile(const std::string &content) {
    char path[] = "/tmp/tarnvik_cfg_XXXXXX";
    int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, content.data(), content.size()), ssize_t(content.size()));
    close(fd);
    return path;
}

// Reads the content as a configuration file, or as a program's built-in
// configuration text, and looks one key up. Every case uses keys of its own,
// since entries of earlier reads stay in the table; so the text is read first,
// where no file's entry could answer for it.
enum ConfigSource { AS_TEXT, AS_FILE };
constexpr ConfigSource SOURCES[] = {AS_TEXT, AS_FILE};

std::string ValueAfterReading(const std::string &content, const char *key, ConfigSource source) {
    if (source == AS_TEXT) {
        EXPECT_EQ(ReadConfigText(content.c_str()), 1);
        return GetConfigValue(key);
    }
    std::string path = WriteTempFile(content);
    EXPECT_EQ(ReadConfig(path.c_str()), 1);
    unlink(path.c_str());
    return GetConfigValue(key);
}

TEST(ConfigFile, ParsesLinesAsTheEngineReadsThem) {
    struct Case {
        const char *content;
        const char *key;
        const char *value;
    } cases[] = {
        {"alpha size=40\n", "alpha size", "40\n"},  // unquoted values keep the line end
        {"beta move=\"auto\"\n", "beta move", "auto"},
        {"gamma size=1\ngamma size=2\n", "gamma size", "2\n"},  // the later line wins
        {"old delta size=7\n", "delta size", "7\n"},            // keys match by containment
        {"#epsilon=1\n", "epsilon", ""},                        // comment
        {" #zeta=1\n", "#zeta", "1\n"},                         // not a comment after a blank
        {"=5\n", "5", ""},                                      // key but no value
        {"eta=b=c\n", "eta", "b"},
        {"theta style=\"min=max\"\n", "theta style", "min"},
        {"iota size = 40\n", "iota size ", " 40\n"},  // blanks belong to the tokens
        {"kappa=\"x\"\r\n", "kappa", "x"},
        {"lambda=\"last line without a line end\"", "lambda", "last line without a line end"},
        {"no equals sign here\n", "no equals", ""},
    };
    for (const Case &c : cases) {
        for (ConfigSource source : SOURCES)
            EXPECT_EQ(ValueAfterReading(c.content, c.key, source), c.value) << c.content << " " << source;
    }
}

TEST(ConfigFile, LongLinesAreReadInPiecesOf254) {
    // The second piece starts inside the long value and holds its own '='.
    std::string line = "mu key=" + std::string(254 - 7, 'v') + "nu key=\"tail\"\n";
    for (ConfigSource source : SOURCES) {
        EXPECT_EQ(ValueAfterReading(line, "mu key", source), std::string(254 - 7, 'v')) << source;
        EXPECT_STREQ(GetConfigValue("nu key"), "tail") << source;
    }
}

TEST(ConfigFile, MissingFileAndAbsentKeys) {
    EXPECT_EQ(ReadConfig("/nonexistent-dir/tarnvik.cfg"), 0);
    EXPECT_STREQ(GetConfigValue("a key that no file has"), "");
    std::string path = WriteTempFile("");
    EXPECT_EQ(ReadConfig(path.c_str()), 1);  // an empty file is accepted
    unlink(path.c_str());
    EXPECT_EQ(ReadConfigText(""), 1);
    EXPECT_EQ(ReadConfigText(nullptr), 0);
}

// A "play style" that names no style reaches the decision as unknown; the
// front end reports it, naming the style in force, which stays.
TEST(ConfigFile, UnknownPlayStyleIsReportedWithTheStyleInForce) {
    ASSERT_EQ(ReadConfigText("play style=\"attack mad\"\n"), 1);
    EXPECT_EQ(PlayInput(100).playStyle, UNKNOWN_PLAY_STYLE);
    for (int style : {AttackMid, MinMax}) {
        PlayStyle = style;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(ReportUnknownPlayStyle(), style);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  std::string("# error: play style unknow \n#        use default play style - <") +
                      PlayStyleName[style] + "> \n");
    }
    PlayStyle = AttackMid;
    ASSERT_EQ(ReadConfigText("play style=\"norm\"\n"), 1);
    EXPECT_EQ(PlayInput(100).playStyle, Norm);
}

TEST(ProgramDirectory, IsCutAfterTheLastSeparator) {
    struct Case {
        const char *argv0;
        const char *dir;
    } cases[] = {
        {"tarnvik", ""},
        {"./tarnvik", "./"},
        {"/usr/games/tarnvik", "/usr/games/"},
        {"C:\\chess\\tarnvik.exe", "C:\\chess\\"},
        {"a/b\\c", "a/"},  // any '/' wins over a later '\\'
        {"/", "/"},
        {"", ""},
    };
    for (const Case &c : cases) {
        SetProgramDir(c.argv0);
        EXPECT_STREQ(ProgramDir, c.dir) << c.argv0;
    }
    SetProgramDir(nullptr);
    EXPECT_STREQ(ProgramDir, "");
    std::string longPath(3000, 'x');
    longPath[10] = '/';
    SetProgramDir(longPath.c_str());
    EXPECT_STREQ(ProgramDir, "xxxxxxxxxx/");
}

TEST(ProgramDirectory, FilePathsRotateThroughEightBuffers) {
    const char *first = MakeFilePath("dir/", "tarnvik.cfg");
    EXPECT_STREQ(first, "dir/tarnvik.cfg");
    for (int i = 0; i < 7; i++) MakeFilePath("other/", "x");
    EXPECT_STREQ(first, "dir/tarnvik.cfg");  // still valid after seven more calls
    MakeFilePath("other/", "x");
    EXPECT_STREQ(first, "other/x");  // the eighth reuses it
    std::string longDir(2000, 'd');
    EXPECT_EQ(strlen(MakeFilePath(longDir.c_str(), "tarnvik.cfg")), size_t(TEXT_BUFFER_BYTES - 1));
}

}  // namespace
