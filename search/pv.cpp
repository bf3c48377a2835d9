#include "search/pv.h"

#include <algorithm>
#include <cstdlib>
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

void watchDraws(DrawWatch& watch, const GameRecord& record, const Position& game) {
    Position position;
    copyBase(record, position);
    restartWatch(watch, positionKey(position));
    watch.halfmoves = record.baseSetUp ? record.baseHalfmoves : 0;
    for (int i = 0; i < game.gamePly && i < GAME_RECORD_MOVES; i++) {
        const Move move = record.moves[i];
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
    ProbeResult probe = probeEntry(positionKey(position), {0, 0, -MATE_SCORE, MATE_SCORE});
    int word = probe.matched ? probe.move & 0xFFFF : 0;
    return word > LAST_MARKER ? legalMoveMatching(position, word) : 0;
}

int expectedLine(const SearchContext& context, Move* line, int most) {
    DrawWatch watch = context.state.draws;
    Position position = context.state.root;
    int length = 0;
    bool searched = true;  // still on the search's own line
    while (length < most) {
        Move move = 0;
        if (length == 0)  // the move reported, legal by the search's test
            move = context.state.rootLine[0] & 0xFFFF;
        else if (searched && length < context.state.rootLineLength)
            move = legalMoveMatching(position, context.state.rootLine[length]);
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

// The nodes the searches for one line may take, the searches a line may take,
// and how deep a search goes for a line that is not a mate's: its moves
// further on are told by the next search.
static const int COMPLETION_NODES = 200000;
static const int COMPLETION_SEARCHES = 8;
static const int COMPLETION_DEPTH = 4;

// The main thread's alone: helpers report no lines.
static SearchContext completion;

static bool isMateScore(int score) { return abs(score) >= MATE_SCORE - MAX_PLY; }

static int wholeLength(const SearchContext& c, int score, int depth) {
    if (isMateScore(score)) return MATE_SCORE - abs(score);
    return c.limits.multiPv > 1 ? depth : 0;
}

// The position at the end of the line, its keys in the completion's history;
// false when the line ends where the game is drawn.
static bool replayLine(const SearchContext& c, const Move* line, int length) {
    DrawWatch watch = c.state.draws;
    Position& position = completion.state.root;
    position = c.state.root;
    const int basePly = position.gamePly;
    if (basePly < 0 || basePly + length + MAX_PLY >= HISTORY_ENTRIES) return false;
    memcpy(completion.state.keyHistory, c.state.keyHistory,
           (basePly + 1) * sizeof c.state.keyHistory[0]);
    for (int i = 0; i < length; i++) {
        Position before = position;
        makeMove(position, line[i]);
        const uint64_t key = positionKey(position);
        completion.state.keyHistory[position.gamePly] = key;
        if (drawnAfter(watch, before, line[i], key)) return false;
    }
    return true;
}

static void startCompletion(const SearchContext& c) {
    SearchContext& s = completion;
    s.limits = {};
    s.limits.clock = c.limits.clock;
    s.limits.stop = c.limits.stop;
    s.state.nodeCount = 0;
    s.state.nextTimeCheck = TIME_CHECK_INTERVAL;
    s.state.searchStart = s.state.budgetStart = c.state.searchStart;
    s.state.nodeStop = COMPLETION_NODES;
}

// The completion's line from its root, each move checked legal, after `line`.
static int appendSearchedLine(Move* line, int length) {
    Position position = completion.state.root;
    for (int i = 0; i < completion.state.lines.length[0] && length < MAX_LINE; i++) {
        const Move move = legalMoveMatching(position, completion.state.lines.moves[0][i]);
        if (move == 0) break;
        line[length++] = move;
        makeMove(position, move);
    }
    return length;
}

// Small searches from the line's end, a ply deeper each, until one finds the
// mate that the line's score promises or the last depth is done; the last
// finished one's moves appended. False when none added a move.
static bool extendLine(Move* line, int& length, int plies, bool mate) {
    const int deepest = mate ? plies : std::min(plies, COMPLETION_DEPTH);
    int extended = length;
    holdTableWrites(true);
    for (int depth = 1; depth <= deepest; depth++) {
        Position position = completion.state.root;
        completion.state.depth = depth;
        SearchNode node = {-MATE_SCORE - 1, MATE_SCORE + 1, depth, 0, 0, false, false, false, 0};
        const int score = search(completion, position, node);
        if (score == TIMEOUT_SCORE) break;
        if (node.bestMove <= LAST_MARKER) continue;
        extended = appendSearchedLine(line, length);
        if (mate && isMateScore(score)) break;
    }
    holdTableWrites(false);
    const bool added = extended > length;
    length = extended;
    return added;
}

void completeLine(const SearchContext& c, Move* line, int& length, int score, int depth) {
    if (!c.limits.wholeLines) return;
    const int target = std::min(wholeLength(c, score, depth), MAX_LINE);
    if (length >= target) return;
    startCompletion(c);
    for (int searches = 0; length < target && searches < COMPLETION_SEARCHES; searches++)
        if (!replayLine(c, line, length) ||
            !extendLine(line, length, target - length, isMateScore(score)))
            break;
    // A search's own line may run past the mate's ply: it ends there.
    if (length > target) length = target;
}
