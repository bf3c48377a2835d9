// Iterative deepening, the time budget and the engine's turn.
#pragma once
#include "board/position.h"

constexpr int FIRST_DEPTH = 2;
constexpr int LAST_DEPTH = 15;
constexpr int ROOT_ALPHA = -30000;

extern int lastScore;
extern int rootBestMove;

// Budget for the next move from the remaining clock (centiseconds) and the
// increment (seconds), in microseconds; clamped so no figure overflows.
void setTimeBudget(int clockTime, int timeIncrement);

// Chooses the engine's move in `game` (left as found); 0 when it has none.
int think(Position& game);
// The same think with the deepening stopped after `lastDepth`.
int thinkToDepth(Position& game, int lastDepth);

// Thinks and, with a move found, sends it, logs it and plays it.
void engineTurn(Position& game);
