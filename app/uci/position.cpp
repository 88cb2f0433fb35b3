// "position startpos|fen FEN [moves ...]": the board and the game record the
// next search starts from. A refused FEN (unreadable, a board other than
// eight ranks of eight squares, or the side not to move in check) leaves the
// position as it was; a refused move leaves it after the last move that was
// accepted. Either way an "info string" tells the GUI what was refused. A game
// of any length is played: the record keeps its last plies.
#include <cstring>

#include "app/uci/uci.h"
#include "board/board.h"
#include "board/gamerecord.h"

namespace {

// Six FEN fields of their longest legal length fit with room to spare.
constexpr size_t FEN_TEXT_BYTES = 128;

bool IsFile(char c) { return c >= 'a' && c <= 'h'; }
bool IsRank(char c) { return c >= '1' && c <= '8'; }

}  // namespace

int ReadUciMove(const char *word, Move *out) {
    size_t length = strnlen(word, 6);
    if (length != 4 && length != 5) return 0;
    if (!IsFile(word[0]) || !IsRank(word[1]) || !IsFile(word[2]) || !IsRank(word[3])) return 0;
    if (length == 5 && strchr("qrbn", word[4]) == nullptr) return 0;
    Move m;
    if (!TextToMove(word, &m)) return 0;
    if (((m & PROMOTION) != 0) != (length == 5)) return 0;
    *out = m;
    return 1;
}

namespace {

void ApplyMoves(char **cursor) {
    int applied = 0;
    char shown[ECHO_BYTES];
    for (char *word = NextWord(cursor); word != nullptr; word = NextWord(cursor)) {
        Move m;
        if (!ReadUciMove(word, &m) || !InsertMoveInGame(m, USER_MOVE_SCORE)) {
            UciSend(
                "info string position: move %d \"%s\" is not legal here; the position stands after move %d",
                applied + 1, Printable(word, shown, sizeof shown), applied);
            return;
        }
        applied++;
    }
}

}  // namespace

void SetPosition(char *rest) {
    char *cursor = rest;
    char *word = NextWord(&cursor);
    char shown[ECHO_BYTES];
    if (word != nullptr && strcmp(word, "fen") == 0) {
        char fen[FEN_TEXT_BYTES];
        // The FEN's words up to "moves", which no FEN field can be in any case.
        if (!JoinWords(&cursor, "moves", fen, sizeof fen)) {
            UciSend("info string position: the FEN is longer than any position needs; position unchanged");
            return;
        }
        if (!FenBoardIsRegular(fen)) {
            UciSend(
                "info string position: FEN \"%s\" refused: its board is not eight ranks of eight squares; "
                "position unchanged",
                Printable(fen, shown, sizeof shown));
            return;
        }
        static Position before;  // the record is too big for the stack
        before = Pos;
        if (!ReadFen(fen, Settings.chess960)) {
            UciSend("info string position: FEN \"%s\" refused; position unchanged",
                    Printable(fen, shown, sizeof shown));
            return;
        }
        // The side that has just moved cannot have left its king attacked: such
        // a position arises in no game, and its side to move could take the king.
        if (SquareAttacked(Pos.kingSquare[Pos.xside], Pos.side)) {
            Pos = before;
            UciSend(
                "info string position: FEN \"%s\" refused: the side not to move is in check; position "
                "unchanged",
                Printable(fen, shown, sizeof shown));
            return;
        }
        ApplyMoves(&cursor);
        return;
    }
    if (word == nullptr || strcmp(word, "startpos") != 0) {
        UciSend("info string position: expected \"startpos\" or \"fen\"; position unchanged");
        return;
    }
    SetStartPosition(Settings.chess960);
    word = NextWord(&cursor);
    if (word == nullptr) return;
    if (strcmp(word, "moves") != 0) {
        UciSend("info string position: expected \"moves\", found \"%s\"; no moves played",
                Printable(word, shown, sizeof shown));
        return;
    }
    ApplyMoves(&cursor);
}
