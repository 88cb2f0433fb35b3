// The game record (insert, undo, redo, games longer than the record) and game files
// (exact image, round trip, refusal of short, mistagged and corrupt files,
// and a failed save that must leave the previous file intact).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/xboard/gamefile.h"
#include "app/xboard/xboard.h"
#include "board/board.h"
#include "tests/file_support.h"
#include "tests/long_game.h"

namespace {

bool SamePosition(const Position &a, const Position &b) { return memcmp(&a, &b, sizeof(Position)) == 0; }

class GameRecord : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        InitAttackTables();
        FillPieceKeys();
    }

    void SetUp() override {
        char pattern[] = "/tmp/tarnvik_game_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        searchPly = 0;
        ASSERT_TRUE(SetStartPosition());
        JoinText(GameFileName, sizeof GameFileName, "default.dat");
    }

    void TearDown() override {
        std::string command = "rm -rf '" + dir + "'";
        ASSERT_EQ(system(command.c_str()), 0);
    }

    std::string Path(const char *name) const { return dir + "/" + name; }

    // Plays the moves as the user would enter them, recording each with a score.
    void Play(std::initializer_list<const char *> moves, int score = USER_MOVE_SCORE) {
        for (const char *text : moves) {
            Move m;
            ASSERT_TRUE(TextToMove(text, &m)) << text;
            ASSERT_TRUE(InsertMoveInGame(m, score)) << text;
        }
    }

    std::string MovesMade() const {
        std::string moves;
        char text[8];
        for (int i = 0; i < Pos.gamePly; i++)
            moves += std::string(MoveToText(Pos.moveHistory[i], text)) + " ";
        return moves;
    }

    std::string dir;
};

TEST_F(GameRecord, UndoAndRedoMoveTheCursorAndKeepScores) {
    Play({"e2e4"});
    Play({"e7e5"}, -250);
    Play({"g1f3"});
    Position before = Pos;
    UndoGameMove();
    UndoGameMove();
    EXPECT_EQ(Pos.gamePly, 1);
    EXPECT_EQ(Pos.gameLength, 3);
    EXPECT_EQ(Pos.side, Black);
    RedoGameMove();
    RedoGameMove();
    RedoGameMove();  // nothing left to redo
    EXPECT_TRUE(SamePosition(Pos, before));
    EXPECT_EQ(Pos.scoreHistory[1], -250);

    // With nothing made, undo does nothing; with nothing kept, neither does redo.
    SetStartPosition();
    Position fresh = Pos;
    UndoGameMove();
    RedoGameMove();
    EXPECT_TRUE(SamePosition(Pos, fresh));
}

TEST_F(GameRecord, ANewMoveAfterUndoDropsTheRedoMoves) {
    Play({"e2e4", "e7e5", "g1f3"});
    UndoGameMove();
    UndoGameMove();
    Play({"c7c5"});
    EXPECT_EQ(Pos.gamePly, 2);
    EXPECT_EQ(Pos.gameLength, 2);
    EXPECT_EQ(MovesMade(), "e2e4 c7c5 ");
    EXPECT_EQ(Pos.moveHistory[2], 0u);  // the dropped g1f3 is gone from the record
    RedoGameMove();
    EXPECT_EQ(Pos.gamePly, 2);
}

TEST_F(GameRecord, MatchingAnIllegalTextAfterUndoClearsTheKeptMove) {
    Play({"e2e4", "e7e5"});
    UndoGameMove();
    Move m;
    EXPECT_FALSE(TextToMove("e7e4", &m));  // two square names, but no legal move
    RedoGameMove();
    EXPECT_EQ(Pos.gamePly, 1);
    EXPECT_EQ(Pos.side, Black);
}

// Past 400 plies the oldest leave the record: it keeps the game's last 400
// from the position where they start, the board and everything a game file
// holds stay sound, and the whole record can be taken back and replayed.
TEST_F(GameRecord, ALongGameKeepsItsLastFourHundredPlies) {
    const std::vector<std::string> game = LongLegalGame(461);
    ASSERT_EQ(game.size(), 461u);
    for (const std::string &text : game) Play({text.c_str()});
    EXPECT_EQ(Pos.gamePly, MAX_GAME_MOVES);
    EXPECT_EQ(Pos.gameLength, MAX_GAME_MOVES);
    EXPECT_EQ(GamePlyCount(), 461);
    EXPECT_EQ(MovesMade(), JoinMoves(game, 61) + " ");
    EXPECT_EQ(PositionIsConsistent(Pos), 1);
    const Position full = Pos;

    // The record's start is the position after the first 61 plies.
    Position after61;
    {
        ASSERT_TRUE(SetStartPosition());
        for (size_t i = 0; i < 61; i++) Play({game[i].c_str()});
        after61 = Pos;
        Pos = full;
    }
    for (int i = 0; i < MAX_GAME_MOVES; i++) UndoGameMove();
    EXPECT_EQ(Pos.gamePly, 0);
    EXPECT_EQ(Pos.key, Pos.startKey);
    EXPECT_EQ(memcmp(Pos.board, after61.board, sizeof Pos.board), 0);
    EXPECT_EQ(Pos.castleRights, after61.castleRights);
    EXPECT_EQ(GamePlyCount(), 61);
    for (int i = 0; i < MAX_GAME_MOVES; i++) RedoGameMove();
    EXPECT_TRUE(SamePosition(Pos, full));

    // Saved and loaded as any game; the file is the record as it stands.
    ASSERT_TRUE(SaveGame(Path("long.dat").c_str()));
    const Position saved = Pos;  // saving tags the record
    ASSERT_TRUE(SetStartPosition());
    EXPECT_EQ(GamePlyCount(), 0);
    ASSERT_TRUE(LoadGame(Path("long.dat").c_str()));
    EXPECT_TRUE(SamePosition(Pos, saved));
}

// What the first ply leaves behind becomes part of the start: an en-passant
// capture it allows, a castled king, a gap in the piece slots. Each case
// plays its first move, then knights to and fro until the record is full,
// and one ply more.
TEST_F(GameRecord, TheRecordsNewStartKeepsWhatItsFirstPlyLeft) {
    const struct {
        const char *fen;
        const char *first;
        const char *replyAtStart;  // legal at the new start only because of the first ply, or ""
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/4P3/8/8/PPPP1PPP/RNBQKBNR b KQkq -", "d7d5", "e5d6"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQK2R w KQkq -", "e1g1", ""},
        {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -", "e4d5", ""},
    };
    const char *whiteFirst[] = {"b1c3", "b8c6", "c3b1", "c6b8"};
    const char *blackFirst[] = {"b8c6", "b1c3", "c6b8", "c3b1"};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        ASSERT_TRUE(ReadFen(c.fen));
        Play({c.first});
        const char **shuffle = Pos.side == White ? whiteFirst : blackFirst;
        for (int i = 0; i < MAX_GAME_MOVES; i++) Play({shuffle[i % 4]});
        EXPECT_EQ(Pos.gamePly, MAX_GAME_MOVES);
        EXPECT_EQ(GamePlyCount(), MAX_GAME_MOVES + 1);
        EXPECT_EQ(PositionIsConsistent(Pos), 1);
        ASSERT_TRUE(SaveGame(Path("start.dat").c_str()));
        ASSERT_TRUE(LoadGame(Path("start.dat").c_str()));

        const Position full = Pos;
        for (int i = 0; i < MAX_GAME_MOVES; i++) UndoGameMove();
        EXPECT_EQ(PositionIsConsistent(Pos), 1);
        Move m;
        if (c.replyAtStart[0]) {
            EXPECT_TRUE(TextToMove(c.replyAtStart, &m));
        }
        // One more ply lets the first knight move go as well: no en-passant is left.
        Pos = full;
        Play({shuffle[MAX_GAME_MOVES % 4]});
        EXPECT_EQ(Pos.epSquare, 0);
        EXPECT_EQ(PositionIsConsistent(Pos), 1);
    }
}

TEST_F(GameRecord, SavedFileIsTheExactLittleEndianImage) {
    Play({"e2e4", "c7c5", "g1f3"});
    ASSERT_TRUE(SaveGame(Path("game.dat").c_str()));
    Bytes file = ReadBytes(Path("game.dat"));
    ASSERT_EQ(file.size(), GAME_FILE_BYTES);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), (Bytes{0x0B, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Pos.formatTag, GAME_FILE_TAG);
    // Spot checks at the record's offsets: gamePly at 1168, the first move at 1176.
    EXPECT_EQ(file[1168], 3);
    uint32_t first = file[1176] | file[1177] << 8 | file[1178] << 16 | uint32_t(file[1179]) << 24;
    EXPECT_EQ(first, Pos.moveHistory[0]);
    // On a little-endian host the image is the record's memory, byte for byte.
    EXPECT_EQ(memcmp(file.data(), &Pos, GAME_FILE_BYTES), 0);
    EXPECT_STREQ(GameFileName, Path("game.dat").c_str());
    // No temporary file is left beside it.
    EXPECT_EQ(system(("test $(ls -A '" + dir + "' | wc -l) -eq 1").c_str()), 0);
}

TEST_F(GameRecord, LoadRestoresTheGameWithItsRedoMoves) {
    Play({"d2d4", "g8f6", "c2c4", "e7e6"});
    Play({"b1c3"}, 321);
    UndoGameMove();
    UndoGameMove();
    ASSERT_TRUE(SaveGame(Path("game.dat").c_str()));
    Position saved = Pos;

    ASSERT_TRUE(ReadFen("8/8/8/8/8/8/8/K6k w"));
    ASSERT_TRUE(LoadGame(Path("game.dat").c_str()));
    EXPECT_TRUE(SamePosition(Pos, saved));
    RedoGameMove();
    RedoGameMove();
    EXPECT_EQ(MovesMade(), "d2d4 g8f6 c2c4 e7e6 b1c3 ");
    EXPECT_EQ(Pos.scoreHistory[4], 321);

    // Bytes after the image are ignored.
    Bytes longer = ReadBytes(Path("game.dat"));
    longer.push_back(0x55);
    WriteBytes(Path("longer.dat"), longer);
    EXPECT_TRUE(LoadGame(Path("longer.dat").c_str()));
    EXPECT_STREQ(GameFileName, Path("longer.dat").c_str());
}

// A Chess960 game keeps its castling layout in the file: both castlings,
// one with king and rook trading squares, are made again on load.
TEST_F(GameRecord, AChess960GameRoundTripsWithItsCastlings) {
    ASSERT_TRUE(ReadFen("2rkr3/pppppppp/8/8/8/8/PPPPPPPP/2RKR3 w CEce - 0 1", 1));
    Play({"d1c1", "O-O"});
    EXPECT_EQ(MovesMade(), "d1c1 d8e8 ");
    ASSERT_TRUE(SaveGame(Path("960.dat").c_str()));
    Position saved = Pos;
    ASSERT_TRUE(SetStartPosition());
    ASSERT_TRUE(LoadGame(Path("960.dat").c_str()));
    EXPECT_TRUE(SamePosition(Pos, saved));
    EXPECT_EQ(Pos.castleLayout & CHESS960_GAME, CHESS960_GAME);
    UndoGameMove();
    UndoGameMove();
    char fen[FEN_BUFFER_BYTES];
    WriteFen(fen);
    EXPECT_STREQ(fen, "2rkr3/pppppppp/8/8/8/8/PPPPPPPP/2RKR3 w ECec");
}

// A game with a capture, a castling and a promotion on its history, so the
// corruptions below reach undo data that making and unmaking would index.
const char *const RICH_GAME_FEN = "r3k2r/1P6/8/8/3p4/8/4P3/R3K2R w KQkq - 0 1";

TEST_F(GameRecord, LoadRefusesCorruptImagesAndKeepsTheGame) {
    ASSERT_TRUE(ReadFen(RICH_GAME_FEN));
    Play({"e2e4", "d4e3", "e1c1", "e8g8", "b7a8q"});
    UndoGameMove();
    ASSERT_TRUE(SaveGame(Path("good.dat").c_str()));
    const Bytes good = ReadBytes(Path("good.dat"));

    auto setI32 = [](Bytes &b, size_t offset, uint32_t v) {
        for (int i = 0; i < 4; i++) b[offset + i] = uint8_t(v >> (8 * i));
    };
    const size_t undo1 = 7176 + 16 * 1;  // the undo record of the en-passant capture
    struct Case {
        const char *what;
        std::function<void(Bytes &)> corrupt;
    } cases[] = {
        {"one byte short", [](Bytes &b) { b.pop_back(); }},
        {"tag 12", [&](Bytes &b) { setI32(b, 0, 12); }},
        {"piece code out of range", [&](Bytes &b) { setI32(b, 4 + 4 * 20, 77); }},
        {"king square wrong", [&](Bytes &b) { setI32(b, 1136, 3); }},
        {"side equals xside", [&](Bytes &b) { setI32(b, 1120, 1); }},
        {"cursor past the length", [&](Bytes &b) { setI32(b, 1168, 7); }},
        {"length past 400", [&](Bytes &b) { setI32(b, 1172, 401); }},
        {"negative cursor", [&](Bytes &b) { setI32(b, 1168, 0xFFFFFFFF); }},
        {"captured square off the board", [&](Bytes &b) { setI32(b, undo1, 5000); }},
        {"captured slot off the list", [&](Bytes &b) { setI32(b, undo1 + 8, 40); }},
        {"castling rights before out of range", [&](Bytes &b) { setI32(b, 7176 + 16 * 2 + 12, 99); }},
        {"key after a move changed", [&](Bytes &b) { b[3176 + 8 * 2] ^= 1; }},
        {"made move replaced", [&](Bytes &b) { setI32(b, 1176 + 4 * 0, MakeMoveWord(Pawn, 52, 44)); }},
        {"redo move illegal", [&](Bytes &b) { setI32(b, 1176 + 4 * 4, MakeMoveWord(Rook, 56, 0)); }},
    };
    ASSERT_TRUE(SetStartPosition());
    Play({"e2e4"});
    JoinText(GameFileName, sizeof GameFileName, "default.dat");
    const Position before = Pos;
    for (const Case &c : cases) {
        Bytes bad = good;
        c.corrupt(bad);
        WriteBytes(Path("bad.dat"), bad);
        EXPECT_EQ(LoadGame(Path("bad.dat").c_str()), 0) << c.what;
        EXPECT_TRUE(SamePosition(Pos, before)) << c.what;
        EXPECT_STREQ(GameFileName, "default.dat") << c.what;
    }
    EXPECT_EQ(LoadGame(Path("missing.dat").c_str()), 0);
    EXPECT_EQ(LoadGame(dir.c_str()), 0);  // a directory reads as nothing
    ASSERT_EQ(mkfifo(Path("fifo.dat").c_str(), 0600), 0);
    EXPECT_EQ(LoadGame(Path("fifo.dat").c_str()), 0);  // refused at once, not waited on
    EXPECT_TRUE(SamePosition(Pos, before));

    // The uncorrupted file loads, scores are not checked.
    Bytes rescored = good;
    setI32(rescored, 15176, 0x80000000u);
    WriteBytes(Path("rescored.dat"), rescored);
    EXPECT_EQ(LoadGame(Path("rescored.dat").c_str()), 1);
}

TEST_F(GameRecord, AFailedSaveKeepsThePreviousFile) {
    Play({"e2e4"});
    ASSERT_TRUE(SaveGame(Path("game.dat").c_str()));
    const Bytes previous = ReadBytes(Path("game.dat"));
    Play({"e7e5"});
    JoinText(GameFileName, sizeof GameFileName, "default.dat");
    Pos.formatTag = 0;

    int saved = WithFileSizeLimit(4096, [&] { return SaveGame(Path("game.dat").c_str()); });

    EXPECT_EQ(saved, 0);
    EXPECT_EQ(ReadBytes(Path("game.dat")), previous);
    EXPECT_EQ(system(("test $(ls -A '" + dir + "' | wc -l) -eq 1").c_str()), 0);  // no temporary left
    EXPECT_STREQ(GameFileName, "default.dat");
    EXPECT_EQ(Pos.formatTag, 0);

    EXPECT_EQ(SaveGame(Path("no-such-dir/game.dat").c_str()), 0);
    EXPECT_EQ(SaveGame(dir.c_str()), 0);  // cannot replace a directory
    EXPECT_STREQ(GameFileName, "default.dat");
}

TEST(GameImage, EncoderAndDecoderAreInverse) {
    Position p;
    uint8_t *raw = reinterpret_cast<uint8_t *>(&p);
    for (size_t i = 0; i < sizeof p; i++) raw[i] = uint8_t(i * 7 + 3);
    static uint8_t image[GAME_FILE_BYTES];
    EncodePosition(p, image);
    Position back;
    DecodePosition(image, &back);
    EXPECT_TRUE(SamePosition(p, back));
    // Integers are little-endian: the low byte of keyHistory[0] comes first.
    EXPECT_EQ(image[3176], uint8_t(p.keyHistory[0]));
    EXPECT_EQ(image[3183], uint8_t(p.keyHistory[0] >> 56));
}

}  // namespace
