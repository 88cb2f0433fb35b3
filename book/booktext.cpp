// The book text reader: plays every line of the opening book from the initial
// position and enters each position reached into the book table.

#include <cstdio>

#include "board/board.h"
#include "board/gamerecord.h"
#include "book/book.h"
#include "util/files.h"
#include "util/text.h"

const char BOOK_SEPARATORS[] = " !?#,;\r\n";

void BookTokenizerInit(BookTokenizer *tokenizer, char *line, const char *separators) {
    tokenizer->separators = MakeDelimiters(separators);
    tokenizer->line = line;
    tokenizer->cursor = line;
}

void BookTokenizerReset(BookTokenizer *tokenizer) { tokenizer->cursor = tokenizer->line; }

char *NextBookToken(BookTokenizer *tokenizer) { return CutWord(&tokenizer->cursor, tokenizer->separators); }

int ReadBookLine(char *line, FILE *file) {
    while (std::fgets(line, BOOK_LINE_BYTES, file)) {
        const char *c = line;
        while (*c == ' ') c++;
        if (*c != '#' && *c != '\n' && *c != '\0') return 1;
    }
    return 0;
}

namespace {

// Enters the current position as a book position unless it is known already;
// the first line that reaches a position creates its entry.
void EnterBookPosition() {
    if (BookFind()) return;
    BookEntry *entry = BookNewEntry();
    if (!entry) return;
    entry->score = 0;
    entry->origin = BOOK_ORIGIN_TEXT;
    entry->depth = 0;
    entry->book = 1;
    BookInsert(entry);
}

// Kept out of the stack: two position images and the longest line.
Position SavedGame;
Position LineStart;
char BookLine[BOOK_LINE_BYTES];

}  // namespace

int BookLoad(const char *path, FileStatus *status, FILE *messages) {
    FileStatus opened = FILE_OK;
    FILE *file = OpenDataStream(path, &opened);
    if (status) *status = opened;
    // A directory, FIFO or device is there but holds no book: it reads as an
    // empty one, which the caller reports, rather than blocking or failing start-up.
    if (!file) return opened == FILE_NOT_REGULAR;

    SavedGame = Pos;
    int savedSearchPly = searchPly;
    BookTokenizer tokenizer;
    BookTokenizerInit(&tokenizer, BookLine, BOOK_SEPARATORS);
    searchPly = 0;
    SetStartPosition();
    LineStart = Pos;

    int lineCount = 0;
    while (ReadBookLine(BookLine, file)) {
        lineCount++;
        Pos = LineStart;  // every line starts at the initial position with an empty record
        searchPly = 0;
        BookTokenizerReset(&tokenizer);
        while (char *token = NextBookToken(&tokenizer)) {
            Move move;
            // A book line ends where the game record is full: the record would
            // let its oldest plies go, which a line read from its start has no
            // use for. Both refusals abandon the rest of the line, keeping what
            // its earlier moves entered.
            if (Pos.gamePly >= MAX_GAME_MOVES || !TextToMove(token, &move) || !InsertMoveInGame(move, 0)) {
                std::fprintf(messages, "#error: line %d, lexem %s\n", lineCount, token);
                break;
            }
            EnterBookPosition();
        }
    }
    std::fclose(file);

    Pos = SavedGame;
    searchPly = savedSearchPly;
    return 1;
}
