#include "search/pv.h"

#include "board/attack.h"
#include "board/keys.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "search/search.h"
#include "search/transtable.h"

static const int MOVE_BITS = 0xFFFF;

// The legal move of `position` whose low 16 bits are `word`, or 0.
static Move legalMoveWord(const Position& position, int word) {
    MoveList list;
    generateMoves(list, position, 0);
    for (int i = 0; i < list.count; i++) {
        if ((list.moves[i] & MOVE_BITS) != word) continue;
        Position child = position;
        makeMove(child, list.moves[i]);
        if (!kingInCheck(child, position.sideToMove)) return list.moves[i] & MOVE_BITS;
    }
    return 0;
}

int principalVariation(const Position& root, Move first, Move* line, int maxLength) {
    Position position = root;
    int length = 0;
    Move move = legalMoveWord(position, first & MOVE_BITS);
    while (move != 0 && length < maxLength) {
        line[length++] = move;
        makeMove(position, move);
        ProbeResult probe = probeEntry(positionKey(position), 0, 0, -MATE_SCORE, MATE_SCORE);
        int word = probe.matched ? probe.move & MOVE_BITS : 0;
        move = word > LAST_MARKER ? legalMoveWord(position, word) : 0;
    }
    return length;
}
