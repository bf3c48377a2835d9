// The bench's fixed positions, and the engine state that each of its thinks
// starts from, shared by the bench tool and the tests that pin its figures.
#pragma once
#include "board/position.h"

struct BenchPosition {
    const char* name;
    const char* moves;  // coordinate moves played from the start position or the FEN
    const char* fen;    // the position the moves start from; null: the start position
};

extern const BenchPosition benchPositions[];
extern const int BENCH_POSITION_COUNT;

// Sets `game` to the position as a freshly started engine would meet it:
// empty table and key history, no root hint, last score 0, a budget that never
// runs out, and the game's keys recorded move by move as play records them.
// False when a move or the FEN does not parse.
bool setUpBenchPosition(Position& game, const BenchPosition& position);
