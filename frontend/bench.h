// The bench: fixed-depth thinks on fixed positions, each as a freshly started
// engine with all the time in the world. The sum of their node counts is the
// search's signature: any change in what the search does shows in it. Run by
// the engine's `bench` argument and the bench tool; the positions and their
// start state are shared with the tests that pin its figures.
#pragma once
#include "board/position.h"
#include "search/context.h"

struct BenchPosition {
    const char* name;
    const char* moves;  // coordinate moves played from the start position or the FEN
    const char* fen;    // the position the moves start from; null: the start position
};

extern const BenchPosition benchPositions[];
extern const int BENCH_POSITION_COUNT;

// Sets `game` to the position as a freshly started engine would meet it:
// empty table and key history, `search` fresh (no root hint, last score 0),
// and the game's keys recorded move by move as play records them.
// False when a move or the FEN does not parse.
bool setUpBenchPosition(Position& game, SearchContext& search, const BenchPosition& position);

constexpr int BENCH_DEFAULT_DEPTH = 7;

// The bench's think: the engine's own, with a budget that never runs out,
// deepening to `depth`.
ThinkLimits benchLimits(int depth);

// Thinks on every position to `depth` and prints a line for each, then
// "nodes N" and "nps N" (CPU time). The log is off. Returns the exit status:
// 0, or 2 for a depth out of range (with a usage line on standard error,
// naming `command`) or a position that does not set up.
int runBench(const char* command, int depth);
