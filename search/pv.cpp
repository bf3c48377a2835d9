#include "search/pv.h"

#include "board/keys.h"
#include "board/legalmove.h"
#include "board/makemove.h"
#include "search/search.h"
#include "search/transtable.h"

int principalVariation(const Position& root, Move first, Move* line, int maxLength) {
    Position position = root;
    int length = 0;
    Move move = legalMoveMatching(position, first);
    while (move != 0 && length < maxLength) {
        line[length++] = move;
        makeMove(position, move);
        ProbeResult probe = probeEntry(positionKey(position), 0, 0, -MATE_SCORE, MATE_SCORE);
        int word = probe.matched ? probe.move & 0xFFFF : 0;
        move = word > LAST_MARKER ? legalMoveMatching(position, word) : 0;
    }
    return length;
}
