// A long legal game for the tests of games past the game record's size: from
// the start position, each move drawn from the legal ones by a fixed generator,
// never one that leaves the other side without a move, so the game has
// captures, pawn moves and checks, goes on as long as asked, and is the same
// in every run. Needs the attack tables and keys built; Pos is given back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/gamerecord.h"

inline std::vector<std::string> LongLegalGame(int plies) {
    static Position saved;  // too big for the stack of every caller
    saved = Pos;
    const int savedPly = searchPly;
    searchPly = 0;
    SetStartPosition();
    std::vector<std::string> game;
    uint32_t state = 12345;
    while (int(game.size()) < plies) {
        GenerateLegalMoves();
        Move legal[256];  // more than any position has
        int count = 0;
        for (int i = MoveStack.first[0]; i < MoveStack.first[1] && count < 256; i++)
            legal[count++] = MoveStack.moves[i];
        if (count == 0) break;  // cannot happen: every move below leaves the reply a move
        state = state * 1103515245u + 12345u;
        const int pick = int((state >> 16) % uint32_t(count));
        for (int k = 0; k < count; k++) {
            const Move m = legal[(pick + k) % count];
            InsertMoveInGame(m, 0);
            const int replies = GenerateLegalMoves() ? MoveStack.first[1] - MoveStack.first[0] : 0;
            if (replies > 0 || k + 1 == count) {
                char text[6];
                game.push_back(MoveToText(m, text));
                break;
            }
            UndoGameMove();
            GenerateLegalMoves();  // clears the slot that undo kept for redo
        }
    }
    Pos = saved;
    searchPly = savedPly;
    return game;
}

// The moves joined by blanks, as a protocol line carries them.
inline std::string JoinMoves(const std::vector<std::string> &moves, size_t from = 0) {
    std::string text;
    for (size_t i = from; i < moves.size(); i++) text += (text.empty() ? "" : " ") + moves[i];
    return text;
}
