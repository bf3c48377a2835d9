#include "search/think.h"

#include <chrono>
#include <climits>
#include <cstdlib>
#include <thread>

#include "board/attack.h"
#include "board/game.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/random.h"
#include "search/report.h"
#include "search/search.h"

int lastScore;
int rootBestMove;

static const int OPENING_D2D4 = 84 + 64 * 128;
static const int OPENING_E2E4 = 85 + 65 * 128;
static const int OPENING_D2D4_SHARE = 41;  // in a hundred
static const auto STOP_WAIT = std::chrono::milliseconds(1);

ThinkLimits clockLimits() { return {LAST_DEPTH, 0, true, false, false, true, cpuClock}; }

void setTimeBudget(int clockCentiseconds, int incrementSeconds) {
    int64_t budget = static_cast<int64_t>(incrementSeconds) * 1000000 +
                     static_cast<int64_t>(clockCentiseconds / 30) * 10000;
    if (budget > INT_MAX) budget = INT_MAX;
    if (budget < INT_MIN) budget = INT_MIN;
    timeBudget = static_cast<int>(budget);
}

void setSafeTimeBudget(int64_t clockMicros, int64_t incrementMicros) {
    if (clockMicros < 0) clockMicros = 0;
    if (incrementMicros < 0) incrementMicros = 0;
    int64_t budget = clockMicros / 30 + incrementMicros;
    int64_t allowed = (clockMicros - CLOCK_RESERVE_MICROS) / 2;
    if (budget > allowed) budget = allowed;
    if (budget < SHORTEST_BUDGET_MICROS) budget = SHORTEST_BUDGET_MICROS;
    timeBudget = budget > INT_MAX ? INT_MAX : static_cast<int>(budget);
}

static int openingMove() {
    seedRandom(static_cast<uint32_t>(cpuClock()));
    return drawRandom() % 100 < OPENING_D2D4_SHARE ? OPENING_D2D4 : OPENING_E2E4;
}

static void reportIteration(int depth, int score, Move move) {
    if (thinkHooks.thinkingLine)
        thinkHooks.thinkingLine(depth, score, searchClock() - searchStart, nodeCount, move, false);
}

// Whether the deepening ends after an iteration that gave `score`. A cut
// iteration ends it: what cut it (clock, nodes, stop) still holds.
static bool deepeningEnds(int depth, int score, bool cut, const ThinkLimits& limits) {
    if (cut) return true;
    if (limits.budgeted && !limits.fixedTime && searchClock() - searchStart > timeBudget / 2)
        return true;
    return abs(score) >= MATE_SCORE + 1 - depth;
}

static int deepen(Position& game, const ThinkLimits& limits) {
    nodeCount = 0;
    nextTimeCheck = TIME_CHECK_INTERVAL;
    searchStart = searchClock();
    int keptScore = lastScore;
    int chosen = 0;
    for (int depth = FIRST_DEPTH; depth <= limits.lastDepth; depth++) {
        int score = search(game, ROOT_ALPHA, MATE_SCORE + 1 - depth, depth, 0, rootBestMove, 0);
        if (score != TIMEOUT_SCORE) keptScore = score;
        if (rootBestMove > LAST_MARKER) {
            reportIteration(depth, keptScore, rootBestMove);
            chosen = rootBestMove;
        }
        if (deepeningEnds(depth, keptScore, score == TIMEOUT_SCORE, limits)) break;
    }
    lastScore = keptScore;
    return chosen;
}

// An infinite think answers only when told to: it waits for the stop, taking
// the front end's input meanwhile.
static void awaitStop() {
    while (!stopRequested) {
        if (thinkHooks.poll) thinkHooks.poll();
        if (!stopRequested) std::this_thread::sleep_for(STOP_WAIT);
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

static void setSearchLimits(const ThinkLimits& limits) {
    searchClock = limits.clock;
    budgetCuts = limits.budgeted && !limits.infinite;
    nodeLimit = limits.nodeLimit;
    stopRequested = false;
}

int thinkWithin(Position& game, const ThinkLimits& limits) {
    setSearchLimits(limits);
    bool opening = limits.randomOpening && isStandardStart(game);
    int chosen = opening ? openingMove() : deepen(game, limits);
    if (limits.infinite) awaitStop();
    if (thinkHooks.summary) thinkHooks.summary(lastScore, nodeCount, searchClock() - searchStart);
    // A think cut short before any root move was scored must still move when it can.
    return chosen != 0 ? chosen : firstLegalMove(game);
}

int think(Position& game) { return thinkWithin(game, clockLimits()); }

int thinkToDepth(Position& game, int lastDepth) {
    ThinkLimits limits = clockLimits();
    limits.lastDepth = lastDepth;
    return thinkWithin(game, limits);
}
