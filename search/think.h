// Iterative deepening, the time budget and the limits of a think.
#pragma once
#include <cstdint>

#include "board/position.h"

constexpr int FIRST_DEPTH = 2;
constexpr int LAST_DEPTH = 15;
constexpr int ROOT_ALPHA = -30000;

extern int lastScore;
extern int rootBestMove;

// What bounds one think besides its own rules (the mate stop, the last depth).
struct ThinkLimits {
    int lastDepth;           // the deepest iteration
    int64_t nodeLimit;       // 0: none
    bool budgeted;           // timeBudget applies: no new iteration past its half,
                             // the search cut past all of it
    bool fixedTime;          // all of timeBudget is the move's: no half-budget stop
    bool infinite;           // no clock; when deepening ends, wait for the stop
    bool randomOpening;      // the standard start gets d2d4 or e2e4, unsearched
    int64_t (*clock)();      // microseconds
};

// The think the engine has always had: the budget on the CPU clock.
ThinkLimits clockLimits();

// Budget for the next move from the remaining clock and the increment, in
// microseconds; clamped so no figure overflows.
void setTimeBudget(int clockCentiseconds, int incrementSeconds);

// The same rule for a GUI's wall clock (both figures in microseconds), held
// within what the clock allows: a move never takes more than half of what
// is left after a reserve for the GUI's and the pipe's delays.
void setSafeTimeBudget(int64_t clockMicros, int64_t incrementMicros);
constexpr int64_t CLOCK_RESERVE_MICROS = 50000;
constexpr int64_t SHORTEST_BUDGET_MICROS = 1000;

// Chooses the engine's move in `game` (left as found); 0 when it has none.
// A stop (stopRequested) ends it at once with the best move found so far.
int thinkWithin(Position& game, const ThinkLimits& limits);
int think(Position& game);
// The clock-limited think with the deepening stopped after `lastDepth`.
int thinkToDepth(Position& game, int lastDepth);

// The first legal move in generation order; 0 when there is none.
int firstLegalMove(const Position& position);
