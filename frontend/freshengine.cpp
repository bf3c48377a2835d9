#include "frontend/freshengine.h"

#include <cstring>

#include "board/game.h"
#include "frontend/commandloop.h"
#include "board/keys.h"
#include "board/random.h"
#include "search/search.h"
#include "search/think.h"
#include "search/transtable.h"

void startFreshEngine() {
    seedRandom(1);  // the generator's state before anything has drawn from it
    initKeys();
    clearTransTable();
    memset(hashHistory, 0, sizeof hashHistory);
    memset(gameMoves, 0, sizeof gameMoves);
    rootBestMove = 0;
    lastScore = 0;
    timeBudget = 0;
    searchClock = cpuClock;
    budgetCuts = true;
    nodeLimit = 0;
    stopRequested = false;
    engineSide = BLACK;
    clockTime = 0;
    timeIncrement = 0;
}
