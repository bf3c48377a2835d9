// Pseudo-legal move generation with ordering keys.
#pragma once
#include "board/position.h"

constexpr int MAX_MOVES = 256;

struct MoveList {
    Move moves[MAX_MOVES];
    int count;
    int capturesOnly;
    const Position* sourcePosition;
};

// Ordering keys, in key units (the word's bits 16 and up).
constexpr int QUIET_KEY = 200;
constexpr int PROMOTION_PUSH_KEY = 300;

// Fills `list` with the side to move's pseudo-legal moves: all of them, or
// with capturesOnly only captures (en passant included) and promotion pushes.
// A position made by unvalidated moves can offer more moves than the list
// holds; the moves beyond its capacity are dropped.
void generateMoves(MoveList& list, const Position& position, int capturesOnly);

// The same moves in the same order, each word raised by the piece-square gain
// of the move for the mover, times 65536 (wrapping 32-bit arithmetic): the
// ordering term that the search adds to every move it orders.
void generateScoredMoves(MoveList& list, const Position& position, int capturesOnly);
