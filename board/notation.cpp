// Coordinate move text both ways, and the board display for the console.

#include <cctype>
#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "board/gamerecord.h"

char *MoveToText(Move m, char *buffer) {
    static char shared[6];
    static const char PromotionLetter[8] = {'\0', 'p', 'n', 'b', 'r', 'q', 'k', '\0'};
    char *out = buffer ? buffer : shared;
    // A Chess960 castling is written as the king taking its own rook, the
    // only text that tells it from a king's step to the same square.
    const int target =
        (m & CASTLE_FLAGS) && IsChess960()
            ? CastleRookSquare(Pos.castleLayout, Row(MoveFrom(m)) == BackRow(White) ? White : Black,
                               (m & CASTLE_KINGSIDE) != 0)
            : MoveTo(m);
    const char *from = SquareName[MoveFrom(m)], *to = SquareName[target];
    out[0] = from[0];
    out[1] = from[1];
    out[2] = to[0];
    out[3] = to[1];
    out[4] = (m & PROMOTION) ? PromotionLetter[MovePiece(m)] : '\0';
    out[5] = '\0';
    return out;
}

namespace {

// The origin and destination named by the text, or 0 when it names none.
// "o-o" and "o-o-o" name a castling by its flag.
int ReadSquares(const char *text, int *from, int *to, Move *castling) {
    *castling = 0;
    if (std::strcmp(text, "o-o") == 0 || std::strcmp(text, "O-O") == 0) {
        *castling = CASTLE_KINGSIDE;
        return 1;
    }
    if (std::strcmp(text, "o-o-o") == 0 || std::strcmp(text, "O-O-O") == 0) {
        *castling = CASTLE_QUEENSIDE;
        return 1;
    }
    if (strnlen(text, 4) < 4) return 0;
    *from = SquareFromName(text);
    *to = SquareFromName(text + 2);
    if (*from < 0 || *to < 0) return 0;
    // In a Chess960 game the king taking its own rook is castling; a king's
    // step of two squares is never a move there.
    const int side = Pos.side;
    if (IsChess960() && *from == Pos.kingSquare[side] && Pos.board[*to] == Rook && Pos.colour[*to] == side &&
        Row(*to) == Row(*from))
        *castling = *to > *from ? CASTLE_KINGSIDE : CASTLE_QUEENSIDE;
    return 1;
}

// The move of the list that the text names, or 0.
Move FindNamedMove(int from, int to, Move castling) {
    const bool chess960 = IsChess960();
    const int ply = searchPly;
    for (int i = MoveStack.first[ply]; i < MoveStack.first[ply + 1]; i++) {
        const Move m = MoveStack.moves[i];
        if (castling != 0) {
            if (m & castling) return m;
            continue;
        }
        if (chess960 && (m & CASTLE_FLAGS)) continue;
        if (MoveFrom(m) == from && MoveTo(m) == to) return m;
    }
    return 0;
}

}  // namespace

int TextToMove(const char *text, Move *out) {
    int from = -1, to = -1;
    Move castling;
    if (text == nullptr || !ReadSquares(text, &from, &to, &castling)) return 0;
    if (!GenerateLegalMoves()) return 0;
    Move m = FindNamedMove(from, to, castling);
    if (m == 0) return 0;
    if (m & PROMOTION) {
        // The list holds the Queen promotion first; the fifth character
        // may ask for another piece, Rook and Bishop included.
        int piece = Queen;
        switch (std::tolower(static_cast<unsigned char>(text[4]))) {
        case 'n': piece = Knight; break;
        case 'b': piece = Bishop; break;
        case 'r': piece = Rook; break;
        default: break;
        }
        m = (m & ~(Move(7) << 12)) | Move(piece) << 12;
    }
    *out = m;
    return 1;
}

void ShowPosition() {
    static const char Letters[2][8] = {" PNBRQK", " pnbrqk"};
    char text[512];
    int n = 0;
    for (int row = 0; row < 8; row++) {
        n += std::snprintf(text + n, sizeof text - n, "%c  ", '8' - row);
        for (int file = 0; file < 8; file++) {
            const int sq = row * 8 + file;
            const int piece = Pos.board[sq], colour = Pos.colour[sq];
            char cell;
            if (piece >= Pawn && piece <= King && unsigned(colour) <= 1u)
                cell = Letters[colour][piece];
            else
                cell = (row + file) % 2 ? ' ' : '-';
            n += std::snprintf(text + n, sizeof text - n, "%c ", cell);
        }
        n += std::snprintf(text + n, sizeof text - n, "\n");
    }
    n += std::snprintf(text + n, sizeof text - n, "\n   ");
    for (int file = 0; file < 8; file++) n += std::snprintf(text + n, sizeof text - n, "%c ", 'a' + file);
    n += std::snprintf(text + n, sizeof text - n, "\n");
    const int plies = GamePlyCount();
    const int moves = plies == 0 ? 0 : (plies - 1) / 2 + 1;
    n += std::snprintf(text + n, sizeof text - n, "moves: %d\nside:  %s\n", moves,
                       Pos.side == White ? "white" : "black");
    std::fputs(text, stdout);
    std::fflush(stdout);
}
