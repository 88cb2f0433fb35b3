// show: one line per record, filtered and sorted, or the one record of a
// position found by the engine's own lookup.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "tools/learn/learntool.h"

namespace {

struct ShowOptions {
    const char *fen = nullptr;
    int book = 0, learnt = 0;
    long minDepth = INT8_MIN;
    const char *sort = nullptr;
    long limit = -1;
};

int ParseShowOptions(int argc, char **argv, ShowOptions *o) {
    for (int i = 1; i < argc; i++) {
        const char *option = argv[i];
        const char *value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (std::strcmp(option, "--book") == 0) {
            o->book = 1;
            continue;
        }
        if (std::strcmp(option, "--learnt") == 0) {
            o->learnt = 1;
            continue;
        }
        if (!value) return Fail("show: unknown or incomplete option '%s' (try --help)", option), 0;
        i++;
        if (std::strcmp(option, "--fen") == 0) {
            o->fen = value;
        } else if (std::strcmp(option, "--min-depth") == 0) {
            if (!ParseNumber(value, INT8_MIN, INT8_MAX, &o->minDepth))
                return Fail("--min-depth takes a depth from %d to %d, not '%s'", INT8_MIN, INT8_MAX, value),
                       0;
        } else if (std::strcmp(option, "--sort") == 0) {
            if (std::strcmp(value, "score") != 0 && std::strcmp(value, "depth") != 0)
                return Fail("--sort takes score or depth, not '%s'", value), 0;
            o->sort = value;
        } else if (std::strcmp(option, "--limit") == 0) {
            if (!ParseNumber(value, 0, 1L << 40, &o->limit))
                return Fail("--limit takes a count, not '%s'", value), 0;
        } else {
            return Fail("show: unknown option '%s' (try --help)", option), 0;
        }
    }
    return 1;
}

// Text from the file goes to a terminal: anything but printable ASCII is shown as '?'.
void PrintRecord(const BookEntry *e) {
    char text[BOOK_RECORD_MAX];
    size_t n = 0;
    for (const char *c = e->text; *c && n + 1 < sizeof text; c++)
        text[n++] = (*c >= 0x20 && *c < 0x7F) ? *c : '?';
    text[n] = 0;
    // Scores are kept from the side to move's view, in thousandths of a pawn.
    long white = e->side == Black ? -long(e->score) : long(e->score);
    std::printf("%s  %s  depth %d  score %+.3f  %s\n", text, e->side == Black ? "black" : "white", e->depth,
                double(white) / PieceValue[Pawn], e->book ? "book" : "learnt");
}

int Selected(const BookEntry *e, const ShowOptions &o) {
    if (o.book != o.learnt && (e->book != 0) != (o.book != 0)) return 0;
    return e->depth >= o.minDepth;
}

// The stored score is the side to move's; the side that moved into the position
// sees its negation, so the highest stored score is the worst move into it.
void SortRecords(std::vector<const BookEntry *> *records, const char *sort) {
    if (!sort) return;
    if (std::strcmp(sort, "score") == 0)
        std::stable_sort(records->begin(), records->end(),
                         [](const BookEntry *a, const BookEntry *b) { return a->score > b->score; });
    else
        std::stable_sort(records->begin(), records->end(),
                         [](const BookEntry *a, const BookEntry *b) { return a->depth > b->depth; });
}

// The board, side to move and castling fields of a record's text, castling
// written "-" when the text left it out. The text's last field names the
// square behind the last pawn move, which a FEN cannot tell (its en-passant
// field is set only after a double step), so it takes no part in the match.
std::string PositionFields(const char *text) {
    std::string fields;
    int spaces = 0;
    for (const char *c = text; *c && !(*c == ' ' && spaces == 2); c++) {
        if (*c == ' ') spaces++;
        fields += *c;
    }
    if (spaces < 2) fields += " -";
    return fields;
}

// Every record of the position the FEN gives; after a pawn move there can be
// more than one (reached by a pawn step of one square or of two, say).
int ShowPosition(const ShowOptions &o, const char *path, const std::vector<const BookEntry *> &records) {
    InitAttackTables();
    FillPieceKeys();
    // A castling field of rook files other than the corners' is a Chess960 position.
    if (!ReadFen(o.fen) && !ReadFen(o.fen, 1)) return Fail("not a position: '%s'", o.fen);
    char text[FEN_BUFFER_BYTES];
    WriteFen(text);
    const std::string wanted = PositionFields(text);
    int found = 0;
    for (const BookEntry *e : records) {
        if (e->side != Pos.side || PositionFields(e->text) != wanted) continue;
        PrintRecord(e);
        found++;
    }
    if (!found) return Fail("the position is not in %s", path);
    return 0;
}

}  // namespace

int CommandShow(int argc, char **argv) {
    ShowOptions options;
    if (argc < 1) return Fail("show takes a FILE (try --help)");
    if (!ParseShowOptions(argc, argv, &options)) return 1;
    size_t length = 0;
    uint8_t *buffer = ReadGoodLearnBytes(argv[0], &length);
    if (!buffer) return 1;

    std::vector<const BookEntry *> records;
    RecordWalk walk;
    RecordWalkBegin(&walk, buffer, length);
    const uint8_t *record;
    int size;
    while (RecordWalkNext(&walk, &record, &size)) {
        BookEntry *entry = RecordDecode(record, size);
        if (!entry) return std::free(buffer), Fail("out of memory");
        BookInsert(entry);
        if (Selected(entry, options)) records.push_back(entry);
    }
    std::free(buffer);
    if (options.fen) return ShowPosition(options, argv[0], records);

    SortRecords(&records, options.sort);
    size_t shown = options.limit < 0 ? records.size() : std::min(records.size(), size_t(options.limit));
    for (size_t i = 0; i < shown; i++) PrintRecord(records[i]);
    return 0;
}
