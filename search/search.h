// The alpha-beta search node.
#pragma once
#include <cstdint>

#include "board/position.h"

constexpr int MATE_SCORE = 20000;
constexpr int TIMEOUT_SCORE = 300000;
constexpr int FULL_WIDTH_PLY_LIMIT = 32;
constexpr int TIME_CHECK_INTERVAL = 10000;
// The hint move's ordering bonus: 2048 in key units, above every legal capture.
constexpr uint32_t HINT_BONUS = 134217728u;

extern int64_t nodeCount;
extern int64_t nextTimeCheck;
extern int64_t searchStart;
extern int timeBudget;

// Processor time used by the process, in microseconds.
int64_t cpuClock();

// Fail-hard negamax search of `position` to `depth` plies. `bestMove` is a hint
// on entry and the best move (or the marker 0 or 1) on return. Returns
// TIMEOUT_SCORE, unchanged from below, when the budget has run out.
int search(Position& position, int alpha, int beta, int depth, int ply, int& bestMove,
           int nullAllowed);
