#include "search/think.h"

#include <climits>
#include <cstdlib>

#include "board/attack.h"
#include "board/game.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "frontend/log.h"
#include "frontend/output.h"
#include "search/search.h"

int lastScore;
int rootBestMove;

static const int OPENING_D2D4 = 84 + 64 * 128;
static const int OPENING_E2E4 = 85 + 65 * 128;
static const int OPENING_D2D4_SHARE = 41;  // in a hundred
static const int FIRST_MOVE_WORD = 101;    // smaller slot values are markers

void setTimeBudget(int clockTime, int timeIncrement) {
    int64_t budget = static_cast<int64_t>(timeIncrement) * 1000000 +
                     static_cast<int64_t>(clockTime / 30) * 10000;
    if (budget > INT_MAX) budget = INT_MAX;
    if (budget < INT_MIN) budget = INT_MIN;
    timeBudget = static_cast<int>(budget);
}

static int openingMove() {
    srand(static_cast<unsigned>(cpuClock()));
    return rand() % 100 < OPENING_D2D4_SHARE ? OPENING_D2D4 : OPENING_E2E4;
}

static int deepen(Position& game, int lastDepth) {
    nodeCount = 0;
    nextTimeCheck = TIME_CHECK_INTERVAL;
    searchStart = cpuClock();
    int keptScore = lastScore;
    int chosen = 0;
    for (int depth = FIRST_DEPTH; depth <= lastDepth; depth++) {
        int score = search(game, ROOT_ALPHA, MATE_SCORE + 1 - depth, depth, 0, rootBestMove, 0);
        if (score != TIMEOUT_SCORE) keptScore = score;
        if (rootBestMove >= FIRST_MOVE_WORD) {
            printThinkingLine(depth, keptScore, rootBestMove, false);
            chosen = rootBestMove;
        }
        if (cpuClock() - searchStart > timeBudget / 2) break;
        if (abs(keptScore) >= MATE_SCORE + 1 - depth) break;
    }
    lastScore = keptScore;
    return chosen;
}

// A think cut short before any root move was scored must still move when it can.
static int firstLegalMove(const Position& game) {
    MoveList list;
    generateMoves(list, game, 0);
    Position child;
    for (int i = 0; i < list.count; i++) {
        child = game;
        makeMove(child, list.moves[i]);
        if (!kingInCheck(child, game.sideToMove)) return list.moves[i];
    }
    return 0;
}

int thinkToDepth(Position& game, int lastDepth) {
    int chosen = game.gamePly == 0 ? openingMove() : deepen(game, lastDepth);
    writeSearchSummary(lastScore, nodeCount, cpuClock() - searchStart);
    return chosen != 0 ? chosen : firstLegalMove(game);
}

int think(Position& game) { return thinkToDepth(game, LAST_DEPTH); }

void engineTurn(Position& game) {
    if (game.gamePly >= MAX_GAME_MOVES) return;
    int move = think(game);
    if (move == 0) return;
    sendMoveLine(move);
    playMove(game, move);
}
