// merge: the union of learn files from several machines or runs.
// prune: keeps a long-lived learn file small.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tools/learn/learntool.h"

namespace {

ScratchRecord Scratch;

// The merged positions by key, open addressing: finding a position costs a
// probe or two, where a walk along the book table's chain would pass dozens of
// entries (a cache miss each) once the files hold millions of records.
std::vector<BookEntry *> Index(size_t(1) << 16);
size_t IndexUsed = 0;

size_t IndexSlot(uint64_t key) { return size_t((key * 0x9E3779B97F4A7C15u) >> 24) & (Index.size() - 1); }

BookEntry *IndexFind(const BookEntry *like) {
    for (size_t i = IndexSlot(like->key); Index[i]; i = (i + 1) & (Index.size() - 1))
        if (BookSamePosition(Index[i], like)) return Index[i];
    return nullptr;
}

void IndexAdd(BookEntry *entry) {
    if (2 * (IndexUsed + 1) > Index.size()) {
        std::vector<BookEntry *> old(Index.size() * 2, nullptr);
        old.swap(Index);
        IndexUsed = 0;
        for (BookEntry *e : old)
            if (e) IndexAdd(e);
    }
    size_t i = IndexSlot(entry->key);
    while (Index[i]) i = (i + 1) & (Index.size() - 1);
    Index[i] = entry;
    IndexUsed++;
}

// Takes one record into the table. Of two records of the same position the one
// searched deeper wins, and on equal depth the one read later; the book flag
// survives either way, since the book choice only offers book positions and
// losing the flag would take a move out of the book.
int MergeRecord(const BookEntry *record) {
    BookEntry *known = IndexFind(record);
    if (!known) {
        BookEntry *kept = KeepEntry(record);
        if (kept) IndexAdd(kept);
        return kept != nullptr;
    }
    if (record->depth >= known->depth) {
        known->score = record->score;
        known->depth = record->depth;
        known->origin = record->origin;
    }
    if (!known->book) known->book = record->book;
    return 1;
}

int MergeFile(const char *path, long *records) {
    size_t length = 0;
    uint8_t *buffer = ReadGoodLearnBytes(path, &length);
    if (!buffer) return 0;
    int ok = 1;
    RecordWalk walk;
    RecordWalkBegin(&walk, buffer, length);
    const uint8_t *record;
    int size;
    while (ok && RecordWalkNext(&walk, &record, &size)) {
        RecordDecodeInto(record, size, Scratch.entry());
        ok = MergeRecord(Scratch.entry());
        (*records)++;
    }
    std::free(buffer);
    return ok;
}

}  // namespace

int CommandMerge(int argc, char **argv) {
    if (argc < 2) return Fail("merge takes OUT and at least one IN (try --help)");
    if (!HoldOutput(argv[0])) return 1;
    long records = 0;
    for (int i = 1; i < argc; i++)
        if (!MergeFile(argv[i], &records)) return 1;
    if (!WriteLearnFile(argv[0])) return 1;
    std::printf("merged %ld records of %d files into %d positions\n", records, argc - 1, BookCount());
    return 0;
}

int CommandPrune(int argc, char **argv) {
    if (argc < 2) return Fail("prune takes IN and OUT (try --help)");
    long minDepth = 1;
    int keepBook = 1;
    for (int i = 2; i < argc; i++) {
        if (std::strcmp(argv[i], "--keep-book") == 0) {
            keepBook = 1;
        } else if (std::strcmp(argv[i], "--drop-book") == 0) {
            keepBook = 0;
        } else if (std::strcmp(argv[i], "--min-depth") == 0 && i + 1 < argc) {
            if (!ParseNumber(argv[++i], INT8_MIN, INT8_MAX, &minDepth))
                return Fail("--min-depth takes a depth from %d to %d, not '%s'", INT8_MIN, INT8_MAX, argv[i]);
        } else {
            return Fail("prune: unknown or incomplete option '%s' (try --help)", argv[i]);
        }
    }

    if (!HoldOutput(argv[1])) return 1;
    size_t length = 0;
    uint8_t *buffer = ReadGoodLearnBytes(argv[0], &length);
    if (!buffer) return 1;
    long kept = 0, dropped = 0;
    int ok = 1;
    RecordWalk walk;
    RecordWalkBegin(&walk, buffer, length);
    const uint8_t *bytes;
    int size;
    while (ok && RecordWalkNext(&walk, &bytes, &size)) {
        BookEntry *record = Scratch.entry();
        RecordDecodeInto(bytes, size, record);
        if ((keepBook && record->book) || record->depth >= minDepth) {
            ok = KeepEntry(record) != nullptr;
            kept++;
        } else {
            dropped++;
        }
    }
    std::free(buffer);
    if (!ok || !WriteLearnFile(argv[1])) return 1;
    std::printf("kept %ld records, dropped %ld\n", kept, dropped);
    return 0;
}
