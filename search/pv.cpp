#include "search/pv.h"

#include <cstring>

#include "board/game.h"
#include "board/keys.h"
#include "board/legalmove.h"
#include "board/makemove.h"
#include "search/search.h"
#include "search/transtable.h"

static const int FIFTY_MOVE_PLIES = 100;

// A capture or a pawn move: no earlier position can come again.
static bool isIrreversible(const Position& before, Move move) {
    return (before.board[moveFrom(move)] & 7) == PAWN || before.board[moveTo(move)] != EMPTY;
}

static void restartWatch(DrawWatch& watch, uint64_t key) {
    watch.keys[0] = key;
    watch.count = 1;
    watch.halfmoves = 0;
}

// Plays `move` into the watch; true when the position it reaches is drawn.
static bool drawnAfter(DrawWatch& watch, const Position& before, Move move, uint64_t key) {
    if (isIrreversible(before, move)) {
        restartWatch(watch, key);
        return false;
    }
    watch.halfmoves++;
    int seen = 1;
    for (int i = 0; i < watch.count; i++) seen += watch.keys[i] == key;
    if (watch.count < DRAW_WATCH_KEYS + MAX_LINE) watch.keys[watch.count++] = key;
    return seen >= 3 || watch.halfmoves >= FIFTY_MOVE_PLIES;
}

static bool samePosition(const Position& a, const Position& b) {
    return memcmp(a.board, b.board, sizeof a.board) == 0 && a.sideToMove == b.sideToMove;
}

void watchDraws(DrawWatch& watch, const Position& game) {
    Position position;
    copyGameBase(position);
    restartWatch(watch, positionKey(position));
    watch.halfmoves = gameBaseHalfmoves();
    for (int i = 0; i < game.gamePly && i < MAX_GAME_MOVES; i++) {
        const Move move = gameMoves[i];
        // A record that does not hold the game's moves (a position set up
        // with its ply counted but no moves) is not replayed.
        if ((position.board[moveFrom(move)] & position.sideToMove) == 0) break;
        Position before = position;
        makeMove(position, move);
        drawnAfter(watch, before, move, positionKey(position));
        // Only the latest positions can come again before the fifty-move rule ends the game.
        if (watch.count == DRAW_WATCH_KEYS) {
            memmove(watch.keys, watch.keys + 1, (DRAW_WATCH_KEYS - 1) * sizeof watch.keys[0]);
            watch.count--;
        }
    }
    if (!samePosition(position, game)) restartWatch(watch, positionKey(game));
}

// The table's move for `position` when it holds one and it is legal there; else 0.
static Move tableMove(const Position& position) {
    ProbeResult probe = probeEntry(positionKey(position), 0, 0, -MATE_SCORE, MATE_SCORE);
    int word = probe.matched ? probe.move & 0xFFFF : 0;
    return word > LAST_MARKER ? legalMoveMatching(position, word) : 0;
}

int expectedLine(const SearchContext& context, Move* line, int most) {
    DrawWatch watch = context.draws;
    Position position = context.root;
    int length = 0;
    bool searched = true;  // still on the search's own line
    while (length < most) {
        Move move = 0;
        if (length == 0)
            move = context.rootLine[0] & 0xFFFF;  // the move reported, legal by the search's test
        else if (searched && length < context.rootLineLength)
            move = legalMoveMatching(position, context.rootLine[length]);
        searched = searched && move != 0;
        if (!searched) move = tableMove(position);
        if (move == 0) break;
        line[length++] = move;
        Position before = position;
        makeMove(position, move);
        if (drawnAfter(watch, before, move, positionKey(position))) break;
    }
    return length;
}
