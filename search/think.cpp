#include "search/think.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "board/attack.h"
#include "board/game.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "search/pv.h"
#include "search/search.h"

static const int OPENING_D2D4 = 84 + 64 * 128;
static const int OPENING_E2E4 = 85 + 65 * 128;
static const int OPENING_D2D4_SHARE = 41;  // in a hundred
static const auto STOP_WAIT = std::chrono::milliseconds(1);

void clearSearchContext(SearchContext& context) { memset(&context, 0, sizeof context); }

ThinkLimits clockLimits(int timeBudget) {
    return {LAST_DEPTH, 0, timeBudget, true, false, false, true, cpuClock, nullptr, {}};
}

static int openingMove() {
    srand(static_cast<unsigned>(cpuClock()));
    return rand() % 100 < OPENING_D2D4_SHARE ? OPENING_D2D4 : OPENING_E2E4;
}

static int64_t elapsed(const SearchContext& c) { return c.limits.clock() - c.searchStart; }

// Whether the deepening ends after an iteration that gave `score`. A cut
// iteration ends it: what cut it (clock, nodes, stop) still holds.
static bool deepeningEnds(const SearchContext& c, int depth, int score, bool cut) {
    if (cut) return true;
    const ThinkLimits& limits = c.limits;
    if (limits.budgeted && !limits.fixedTime && elapsed(c) > c.timeBudget / 2) return true;
    return abs(score) >= MATE_SCORE + 1 - depth;
}

static void keepResultLine(const SearchContext& c, ThinkResult& result) {
    result.lineLength = expectedLine(c, result.line, MAX_LINE);
}

// The counters start with the deepening: an opening move keeps the last
// think's, as its summary shows.
static Move deepen(SearchContext& c, ThinkResult& result) {
    c.nodeCount = 0;
    c.nextTimeCheck = TIME_CHECK_INTERVAL;
    c.searchStart = c.limits.clock();
    int keptScore = c.lastScore;
    Move chosen = 0;
    for (int depth = FIRST_DEPTH; depth <= c.limits.lastDepth; depth++) {
        c.depth = depth;
        c.rootMovesSearched = 0;
        int score = search(c, c.root, ROOT_ALPHA, MATE_SCORE + 1 - depth, depth, 0,
                           c.rootBestMove, 0);
        if (score != TIMEOUT_SCORE) keptScore = score;
        if (c.rootBestMove > LAST_MARKER) {
            if (c.limits.hooks.thinkingLine)
                reportRootMove(c, depth, keptScore, c.rootBestMove, false);
            chosen = c.rootBestMove;
            result.depth = depth;
        }
        if (deepeningEnds(c, depth, keptScore, score == TIMEOUT_SCORE)) break;
    }
    c.lastScore = keptScore;
    if (chosen != 0) keepResultLine(c, result);
    return chosen;
}

static bool stopRaised(const SearchContext& c) {
    return c.limits.stop == nullptr || c.limits.stop->load();
}

// An infinite think answers only when told to: it waits for the stop, taking
// the front end's input meanwhile. Nobody can stop a think that watches no flag.
static void awaitStop(const SearchContext& c) {
    while (!stopRaised(c)) {
        if (c.limits.hooks.poll) c.limits.hooks.poll();
        if (!stopRaised(c)) std::this_thread::sleep_for(STOP_WAIT);
    }
}

int firstLegalMove(const Position& position) {
    MoveList list;
    generateMoves(list, position, 0);
    Position child;
    for (int i = 0; i < list.count; i++) {
        child = position;
        makeMove(child, list.moves[i]);
        if (!kingInCheck(child, position.sideToMove)) return list.moves[i];
    }
    return 0;
}

// The root and its key history copied from the game, the counters at zero.
static void startThink(SearchContext& c, const Position& game, const ThinkLimits& limits) {
    c.limits = limits;
    if (limits.stop) limits.stop->store(false);
    c.root = game;
    const int plies = game.gamePly >= 0 && game.gamePly < HISTORY_ENTRIES ? game.gamePly + 1 : 0;
    memcpy(c.keyHistory, hashHistory, plies * sizeof hashHistory[0]);
    c.timeBudget = limits.timeBudget;
    c.budgetCuts = limits.budgeted && !limits.infinite;
    c.nodeStop = limits.nodeLimit > 0 ? limits.nodeLimit : INT64_MAX;
    c.depth = 0;
    c.rootMovesSearched = 0;
    c.rootLineLength = 0;
    watchDraws(c.draws, game);
}

ThinkResult think(SearchContext& c, const Position& game, const ThinkLimits& limits) {
    startThink(c, game, limits);
    ThinkResult result = {};
    bool opening = limits.randomOpening && isStandardStart(game);
    Move chosen = opening ? openingMove() : deepen(c, result);
    if (limits.infinite) awaitStop(c);
    result.score = c.lastScore;
    result.nodes = c.nodeCount;
    result.elapsedMicros = elapsed(c);
    if (limits.hooks.summary) limits.hooks.summary(result.score, result.nodes, result.elapsedMicros);
    // A think cut short before any root move was scored must still move when it can.
    result.move = chosen != 0 ? chosen : firstLegalMove(game);
    if (result.lineLength == 0 && result.move != 0) {
        result.line[0] = result.move & 0xFFFF;
        result.lineLength = 1;
    }
    return result;
}

ThinkProgress thinkProgress(const SearchContext& c, int rootMoves) {
    int left = rootMoves - c.rootMovesSearched;
    return {elapsed(c), c.nodeCount, c.depth, left > 0 ? left : 0};
}
