// The alpha-beta search node.
#pragma once
#include <atomic>
#include <cstdint>

#include "board/position.h"

constexpr int MATE_SCORE = 20000;
constexpr int TIMEOUT_SCORE = 300000;
constexpr int FULL_WIDTH_PLY_LIMIT = 32;
// Fuzz builds look at the clock more often (-D), so that their short thinks end on time.
#ifndef TENBY_TIME_CHECK_INTERVAL
#define TENBY_TIME_CHECK_INTERVAL 10000
#endif
constexpr int TIME_CHECK_INTERVAL = TENBY_TIME_CHECK_INTERVAL;
// The hint move's ordering bonus: 2048 in key units, above every legal capture.
constexpr uint32_t HINT_BONUS = 134217728u;

// Best-move slot values up to this are markers (0: no legal move, 1: none
// raised alpha) or, as a hint, mean no hint; move words lie far above.
constexpr int LAST_MARKER = 99;

extern int64_t nodeCount;
extern int64_t nextTimeCheck;
extern int64_t searchStart;  // microseconds on searchClock
extern int timeBudget;       // microseconds

// What ends a search besides its own rules, read where it looks at the clock.
extern int64_t (*searchClock)();  // microseconds; cpuClock unless a front end says
extern bool budgetCuts;           // a search past timeBudget unwinds
extern int64_t nodeLimit;         // 0: none
extern std::atomic<bool> stopRequested;  // raised from any thread: unwind now

// Processor time used by the process, in microseconds.
int64_t cpuClock();
// A monotonic wall clock, in microseconds.
int64_t wallClock();

// Fail-hard negamax search of `position` to `depth` plies. `bestMove` is a hint
// on entry and the best move (or the marker 0 or 1) on return. Returns
// TIMEOUT_SCORE, unchanged from below, when the budget has run out or the
// search was stopped.
int search(Position& position, int alpha, int beta, int depth, int ply, int& bestMove,
           int nullAllowed);
