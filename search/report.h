// What a think tells the world: each front end fills in the hooks it wants.
// A null hook is silent.
#pragma once
#include <cstdint>

#include "board/position.h"

struct ThinkHooks {
    // A root move that raised alpha (newBest), or the move of a finished
    // iteration. Elapsed time in microseconds of the think's clock.
    void (*thinkingLine)(int depth, int score, int64_t elapsedMicros, int64_t nodes, Move move,
                         bool newBest);
    // Once at the end of every think, the opening move's included.
    void (*summary)(int score, int64_t nodes, int64_t elapsedMicros);
    // Called where the search looks at its clock, so a front end can take
    // input while it thinks and raise the stop.
    void (*poll)();
};

extern ThinkHooks thinkHooks;
