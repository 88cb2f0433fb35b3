// FEN in and out: ReadFen sets the whole position up (and starts a new game
// history), WriteFen makes the identity text that the book table compares.

#include <algorithm>
#include <climits>
#include <cstring>
#include <initializer_list>

#include "board/board.h"
#include "util/text.h"

namespace {

// The position being built; it replaces Pos only when the whole text was accepted.
Position Scratch;

constexpr WordDelimiters FEN_DELIMITERS = MakeDelimiters(" \n");

// Finds the next field at or after *cursor; 0 when there is none. The text is
// read in place, so texts of any length are safe.
int NextField(const char **cursor, const char **field, int *length) {
    size_t bytes = 0;
    if (!FindWord(cursor, FEN_DELIMITERS, field, &bytes)) return 0;
    *length = bytes > size_t(INT_MAX) ? INT_MAX : int(bytes);
    return 1;
}

// Piece code and colour of a board symbol; 0 when it is not a piece letter.
int PieceOfSymbol(char symbol, int *colour) {
    static const char Letters[] = "pnbrqk";
    for (int piece = Pawn; piece <= King; piece++) {
        if (symbol == Letters[piece - 1]) {
            *colour = Black;
            return piece;
        }
        if (symbol == Letters[piece - 1] - 'a' + 'A') {
            *colour = White;
            return piece;
        }
    }
    return 0;
}

// How a board field divides into ranks. Squares run on from one rank into the
// next, so a rank of other than eight squares moves every piece after it, and a
// board of fewer than eight ranks has left one out: the ranks after the gap
// would stand a rank too high.
struct RankLayout {
    bool regular;  // exactly eight ranks of exactly eight squares
    bool shifted;  // fewer than eight ranks, or a piece off the square its rank and file name
};

// Beyond a board's worth a rank's count only needs to stay above eight.
constexpr int SQUARES_COUNTED = 65;

RankLayout MeasureRanks(const char *field, int length) {
    RankLayout layout = {true, false};
    int ranks = 1, squares = 0;
    bool runsOver = false;  // an earlier rank ended off its eighth square
    for (int n = 0; n < length; n++) {
        const char c = field[n];
        if (c == '/') {
            if (squares != 8) {
                layout.regular = false;
                runsOver = true;
            }
            if (ranks <= 8) ranks++;  // nine means more than eight
            squares = 0;
        } else if (c >= '1' && c <= '8') {
            squares = std::min(squares + (c - '0'), SQUARES_COUNTED);
        } else {
            if (runsOver || squares >= 8) layout.shifted = true;
            squares = std::min(squares + 1, SQUARES_COUNTED);
        }
    }
    if (squares != 8 || ranks != 8) layout.regular = false;
    if (ranks < 8) layout.shifted = true;
    return layout;
}

int ReadBoard(Position &p, const char *field, int length) {
    if (MeasureRanks(field, length).shifted) return 0;
    int sq = 0;
    for (int n = 0; n < length; n++) {
        const char c = field[n];
        if (c == '/') continue;
        if (c >= '1' && c <= '8') {
            sq += c - '0';
            continue;
        }
        int colour;
        const int piece = PieceOfSymbol(c, &colour);
        if (piece == 0 || sq >= 64) return 0;
        const int slot = p.listLast[colour];
        if (slot >= p.listFirst[colour] + 16 || p.board[sq] != Empty) return 0;
        // A pawn on the first or last rank would step off the board when it
        // moves; no game can reach such a position.
        if (piece == Pawn && (Row(sq) == 0 || Row(sq) == 7)) return 0;
        PutPiece(p, piece, colour, slot, sq);
        p.listLast[colour] = slot + 1;
        sq++;
    }
    return 1;
}

// The file of the rook furthest from the king on one side of it, on the
// king's back row; -1 when there is none, or the king is off that row.
int OutermostRookFile(const Position &p, int colour, bool kingside) {
    const int king = p.kingSquare[colour], row = BackRow(colour);
    if (Row(king) != row) return -1;
    int found = -1;
    for (int file = File(king) + (kingside ? 1 : -1); file >= 0 && file < 8; file += kingside ? 1 : -1)
        if (p.board[row * 8 + file] == Rook && p.colour[row * 8 + file] == colour) found = file;
    return found;
}

// A standard game takes K, Q, k and q, and the file letters of the corners
// (H, A, h, a) for the same rights; a right whose king and rook are not in
// place is kept but cannot be used. A Chess960 game takes the rook's file
// letter (Shredder-FEN), or K and Q for the outermost rook on that side of the
// king (X-FEN); a right whose rook is not on the king's row, on that side of
// it, is dropped, so that every right held can be used once the way is clear.
int ReadCastling(Position &p, const char *field, int length, int chess960) {
    if (chess960) p.castleLayout = CHESS960_GAME;
    if (length == 1 && field[0] == '-') return 1;
    for (int n = 0; n < length; n++) {
        const char c = field[n];
        const int colour = (c >= 'A' && c <= 'Z') ? White : Black;
        const char letter = colour == White ? char(c - 'A' + 'a') : c;
        bool kingside;
        int file;
        if (letter == 'k' || letter == 'q') {
            kingside = letter == 'k';
            file = chess960 ? OutermostRookFile(p, colour, kingside) : kingside ? 7 : 0;
        } else if (letter >= 'a' && letter <= 'h') {
            file = letter - 'a';
            if (!chess960 && file != 0 && file != 7) return 0;
            kingside = chess960 ? file > File(p.kingSquare[colour]) : file == 7;
        } else {
            return 0;
        }
        const int right = CastleRightIndex(colour, kingside);
        if (chess960) {
            const int rook = BackRow(colour) * 8 + file;
            if (file < 0 || Row(p.kingSquare[colour]) != BackRow(colour) || p.board[rook] != Rook ||
                p.colour[rook] != colour || rook == p.kingSquare[colour])
                continue;
            // Two letters for one right must name the same rook.
            if ((p.castleRights >> right & 1) && CastleRookFile(p.castleLayout, right) != file) return 0;
            p.castleLayout = (p.castleLayout & ~(7 << (3 * right))) | file << (3 * right);
        }
        p.castleRights |= 1 << right;
    }
    return 1;
}

int ReadEnPassant(Position &p, const char *field, int length) {
    if (length == 1 && field[0] == '-') return 1;
    // Only the first two characters name the square; a one-character field
    // ends at a delimiter or the NUL, which no square name contains.
    const int sq = SquareFromName(field);
    if (sq < 0) return 0;
    const int step = PawnStep[p.side];
    if (Row(sq) != (p.side == White ? 2 : 5)) return 0;
    const int pawn = sq - step, origin = sq + step;
    if (p.board[pawn] != Pawn || p.colour[pawn] != p.xside) return 0;
    if (p.board[sq] != Empty || p.board[origin] != Empty) return 0;
    p.epSquare = sq;
    return 1;
}

int ReadFenInto(Position &p, const char *text, int chess960) {
    std::memset(&p, 0, sizeof p);
    for (int sq = 0; sq < 64; sq++) {
        p.pieceSlot[sq] = -1;
        p.colour[sq] = NoColour;
    }
    for (int slot = 0; slot < 32; slot++) p.pieceList[slot] = -1;
    p.listFirst[White] = p.listLast[White] = 0;
    p.listFirst[Black] = p.listLast[Black] = 16;
    p.side = White;
    p.xside = Black;

    const char *cursor = text;
    const char *field;
    int length;
    if (!NextField(&cursor, &field, &length) || !ReadBoard(p, field, length)) return 0;
    p.listLast[White]--;
    p.listLast[Black]--;
    if (p.pieceCount[White][King] != 1 || p.pieceCount[Black][King] != 1) return 0;

    if (NextField(&cursor, &field, &length)) {
        if (length != 1) return 0;
        if (field[0] == 'b') {
            p.side = Black;
            p.xside = White;
        } else if (field[0] != 'w' && field[0] != '-') {
            return 0;
        }
        if (NextField(&cursor, &field, &length)) {
            if (!ReadCastling(p, field, length, chess960)) return 0;
            if (NextField(&cursor, &field, &length) && !ReadEnPassant(p, field, length)) return 0;
        }
    }
    if (chess960) p.castleLayout |= CHESS960_GAME;
    p.startKey = p.key;
    return 1;
}

}  // namespace

int ReadFen(const char *text, int chess960) {
    if (text == nullptr || !ReadFenInto(Scratch, text, chess960)) return 0;
    Pos = Scratch;
    return 1;
}

int FenBoardIsRegular(const char *text) {
    const char *cursor = text, *field;
    int length;
    if (text == nullptr || !NextField(&cursor, &field, &length)) return 0;
    return MeasureRanks(field, length).regular ? 1 : 0;
}

int SetStartPosition(int chess960) {
    return ReadFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", chess960);
}

namespace {

bool Stands(int sq, int piece, int colour) { return Pos.board[sq] == piece && Pos.colour[sq] == colour; }

char *WriteStandardCastling(char *out) {
    if ((Pos.castleRights & WhiteQueenside) && Stands(SQ_E1, King, White) && Stands(SQ_A1, Rook, White))
        *out++ = 'Q';
    if ((Pos.castleRights & WhiteKingside) && Stands(SQ_E1, King, White) && Stands(SQ_H1, Rook, White))
        *out++ = 'K';
    if ((Pos.castleRights & BlackQueenside) && Stands(SQ_E8, King, Black) && Stands(SQ_A8, Rook, Black))
        *out++ = 'q';
    if ((Pos.castleRights & BlackKingside) && Stands(SQ_E8, King, Black) && Stands(SQ_H8, Rook, Black))
        *out++ = 'k';
    return out;
}

char *WriteChess960Castling(char *out) {
    for (int colour = White; colour <= Black; colour++) {
        for (const bool kingside : {true, false}) {
            const int right = CastleRightIndex(colour, kingside);
            const int rook = CastleRookSquare(Pos.castleLayout, colour, kingside);
            const int king = Pos.kingSquare[colour];
            if (!(Pos.castleRights >> right & 1) || !Stands(rook, Rook, colour) ||
                Row(king) != BackRow(colour) || (rook > king) != kingside)
                continue;
            *out++ = char((colour == White ? 'A' : 'a') + File(rook));
        }
    }
    return out;
}

}  // namespace

void WriteFen(char *buffer) {
    static const char Letters[2][8] = {" PNBRQK", " pnbrqk"};
    char *out = buffer;
    for (int row = 0; row < 8; row++) {
        int empty = 0;
        for (int file = 0; file < 8; file++) {
            const int sq = row * 8 + file;
            const int piece = Pos.board[sq], colour = Pos.colour[sq];
            if (piece < Pawn || piece > King || unsigned(colour) > 1u) {
                empty++;
                continue;
            }
            if (empty) *out++ = char('0' + empty);
            empty = 0;
            *out++ = Letters[colour][piece];
        }
        if (empty) *out++ = char('0' + empty);
        if (row < 7) *out++ = '/';
    }
    *out++ = ' ';
    *out++ = Pos.side == White ? 'w' : 'b';
    *out++ = ' ';

    // Letters only for rights whose king and rook still stand ready: in a
    // standard game in the order Q, K, q, k that stored book texts use; in a
    // Chess960 game the rooks' files (Shredder-FEN), which name every right
    // alike and keep its texts apart from the book's.
    const char *const castleStart = out;
    if (!IsChess960())
        out = WriteStandardCastling(out);
    else
        out = WriteChess960Castling(out);
    if (out == castleStart) *out++ = '-';
    *out++ = ' ';

    // The last field follows the last move made, not epSquare: the square
    // behind a pawn's origin after every pawn move.
    const int made = Pos.gamePly + searchPly;
    int behind = -1;
    if (made > 0 && made <= HISTORY_SLOTS) {
        const Move last = Pos.moveHistory[made - 1];
        if (MovePiece(last) == Pawn) behind = MoveFrom(last) + PawnStep[Pos.side & 1];
    }
    if (behind >= 0 && behind < 64) {
        *out++ = SquareName[behind][0];
        *out++ = SquareName[behind][1];
    } else {
        *out++ = '-';
    }
    while (out > buffer && (out[-1] == '-' || out[-1] == ' ')) out--;
    *out = '\0';
}
