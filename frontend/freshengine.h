// Puts the engine back into the state of a fresh start, so that each think of
// a tool, a test, a fuzz input or a new UCI game stands alone whatever ran
// before it in the process: the keys drawn as at start-up, the table, the key
// history and the game record empty, the helper threads' searches fresh.
// Each session holds its own game and search, fresh when it is made.
#pragma once

// What a new game starts from; the settings a GUI chose (threads, log) stay.
void startFreshGame();
// A freshly started process: a fresh game, one search thread, the usual log
// and nobody told of its trouble. Each protocol's own settings start afresh
// when it begins.
void startFreshEngine();
