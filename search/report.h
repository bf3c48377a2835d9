// What a think tells the world: each front end fills in the hooks it wants.
// A null hook is silent.
#pragma once
#include <cstdint>

#include "board/position.h"

// One thinking line: a root move that raised alpha (newBest), or the move of
// a finished iteration, with the line the engine expects after it.
struct ThinkReport {
    int depth;
    int score;              // for the side to move
    int64_t elapsedMicros;  // on the think's clock
    int64_t nodes;
    Move move;
    bool newBest;
    const Move* line;  // `move` first; every move legal in turn
    int lineLength;    // at least 1
    int multiPv;       // the line's rank among several root moves, from 1; 0: one line
    int selDepth;      // the deepest ply of the iteration so far
};

// Each hook is handed back `session`, the front end's record of the session
// the think serves.
struct ThinkHooks {
    void* session;
    void (*thinkingLine)(void* session, const ThinkReport& report);
    // Once at the end of every think, the opening move's included.
    void (*summary)(void* session, int score, int64_t nodes, int64_t elapsedMicros);
    // Called where the search looks at its clock, so a front end can take
    // input while it thinks and raise the stop.
    void (*poll)(void* session);
    // Once for a count of threads: fewer could be started than were asked for.
    void (*threadShortfall)(void* session, int started, int asked);
    // Each root move as its search begins, numbered from 1 within the iteration.
    void (*rootMove)(void* session, Move move, int number);
};
