// Saving and loading game files. A save goes through the crash-safe writer
// (a fresh temporary file beside the target, renamed over it only once every
// byte is written), so a failed or interrupted save never destroys the previous
// game and a link planted at a temporary name is never followed. A load is
// decoded into a separate record and replaces the position only after the
// image has been checked, so a corrupt or hostile file cannot make the board
// code index outside its tables later.
#include "app/xboard/gamefile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "util/files.h"
#include "util/text.h"

char GameFileName[TEXT_BUFFER_BYTES];

namespace {

// The image is one sequence of 32- and 64-bit little-endian integers; the same
// walk over the fields drives both directions, so they cannot disagree.
struct ImageWriter {
    uint8_t *out;
    size_t at;
    void U32(uint32_t v) {
        for (int i = 0; i < 4; i++) out[at++] = uint8_t(v >> (8 * i));
    }
    void I32(int32_t v) { U32(uint32_t(v)); }
    void U64(uint64_t v) {
        for (int i = 0; i < 8; i++) out[at++] = uint8_t(v >> (8 * i));
    }
};

struct ImageReader {
    const uint8_t *in;
    size_t at;
    void U32(uint32_t &v) {
        v = 0;
        for (int i = 0; i < 4; i++) v |= uint32_t(in[at++]) << (8 * i);
    }
    void I32(int32_t &v) {
        uint32_t u;
        U32(u);
        v = int32_t(u);
    }
    void U64(uint64_t &v) {
        v = 0;
        for (int i = 0; i < 8; i++) v |= uint64_t(in[at++]) << (8 * i);
    }
};

template <class Record, class Codec, size_t N>
void I32Array(Codec &c, Record (&values)[N]) {
    for (size_t i = 0; i < N; i++) c.I32(values[i]);
}

template <class P, class Codec>
void VisitPositionFields(P &p, Codec &c) {
    c.I32(p.formatTag);
    I32Array(c, p.board);
    I32Array(c, p.colour);
    I32Array(c, p.pieceSlot);
    I32Array(c, p.pieceList);
    I32Array(c, p.listFirst);
    I32Array(c, p.listLast);
    for (auto &perColour : p.pieceCount) I32Array(c, perColour);
    I32Array(c, p.material);
    for (auto &perColour : p.pawnsOnFile) I32Array(c, perColour);
    for (auto &perColour : p.pawnsOnRow) I32Array(c, perColour);
    c.I32(p.castleRights);
    c.I32(p.side);
    c.I32(p.xside);
    I32Array(c, p.castled);
    I32Array(c, p.kingSquare);
    c.I32(p.epSquare);
    c.I32(p.castleLayout);
    c.U64(p.key);
    c.U64(p.startKey);
    c.I32(p.gamePly);
    c.I32(p.gameLength);
    for (auto &m : p.moveHistory) c.U32(m);
    for (auto &k : p.keyHistory) c.U64(k);
    for (auto &u : p.undoHistory) {
        c.I32(u.capturedSquare);
        c.I32(u.capturedPiece);
        c.I32(u.capturedSlot);
        c.I32(u.castleRightsBefore);
    }
    I32Array(c, p.scoreHistory);
}

// Working copies for loading and saving; static because each is 17 KB.
Position LoadedImage;
uint8_t FileBytes[GAME_FILE_BYTES];

// Fills the buffer, or false when the file ends first or reading fails.
bool ReadAll(int fd, uint8_t *bytes, size_t count) {
    while (count > 0) {
        ssize_t got = read(fd, bytes, count);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        bytes += got;
        count -= size_t(got);
    }
    return true;
}

void CopyGameFileName(const char *name) { JoinText(GameFileName, sizeof GameFileName, name); }

}  // namespace

void EncodePosition(const Position &p, uint8_t out[GAME_FILE_BYTES]) {
    ImageWriter writer{out, 0};
    VisitPositionFields(p, writer);
    AssertOrAbort(writer.at == GAME_FILE_BYTES);
}

void DecodePosition(const uint8_t in[GAME_FILE_BYTES], Position *p) {
    ImageReader reader{in, 0};
    VisitPositionFields(*p, reader);
    AssertOrAbort(reader.at == GAME_FILE_BYTES);
}

int GameImageIsSound(const Position &image) {
    return image.formatTag == GAME_FILE_TAG && PositionIsConsistent(image) ? 1 : 0;
}

int SaveGame(const char *path, FileStatus *status) {
    if (status) *status = FILE_BAD_PATH;
    if (path == nullptr || path[0] == '\0') return 0;
    const int32_t oldTag = Pos.formatTag;
    Pos.formatTag = GAME_FILE_TAG;
    EncodePosition(Pos, FileBytes);
    if (!WriteFileSafely(path, FileBytes, GAME_FILE_BYTES, status)) {
        Pos.formatTag = oldTag;
        return 0;
    }
    if (path != GameFileName) CopyGameFileName(path);
    return 1;
}

int LoadGame(const char *path, FileStatus *status) {
    if (status) *status = FILE_BAD_PATH;
    if (path == nullptr || path[0] == '\0') return 0;
    // A link someone else planted, or one to nowhere, is not read either.
    if (!LinksAreTrusted(path, status)) return 0;
    // Opened so that a FIFO or a device named as the game file cannot block.
    int fd = OpenDataFile(path, status);
    if (fd < 0) return 0;
    bool complete = ReadAll(fd, FileBytes, GAME_FILE_BYTES);
    close(fd);
    if (status) *status = FILE_BAD_CONTENT;
    if (!complete) return 0;
    DecodePosition(FileBytes, &LoadedImage);
    if (!GameImageIsSound(LoadedImage)) return 0;
    if (status) *status = FILE_OK;
    Pos = LoadedImage;
    searchPly = 0;
    if (path != GameFileName) CopyGameFileName(path);
    return 1;
}
