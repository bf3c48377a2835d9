/*
 * Resets the engine's process-wide state in two layers: the full restart runs the new-game reset
 * first, then puts the settings back to their defaults.
 */
#include "frontend/freshengine.h"

#include <cstring>

#include "board/game.h"
#include "board/keys.h"
#include "board/random.h"
#include "frontend/log.h"
#include "search/think.h"
#include "search/transtable.h"

void startFreshGame() {
    seedRandom(1);  // the generator's state before anything has drawn from it
    // Must follow the seeding, so that the keys drawn come out the same every time.
    initKeys();
    clearTransTable();
    memset(hashHistory, 0, sizeof hashHistory);
    memset(gameMoves, 0, sizeof gameMoves);
    clearHelperContexts();
}

void startFreshEngine() {
    startFreshGame();
    setSearchThreads(1);
    setLogFile(DEFAULT_LOG_FILE);
    setLogTrouble(nullptr, nullptr);
}
