// The line the engine expects, read back from the transposition table.
#pragma once
#include "board/position.h"

// `first`, then the table's move for each position reached, as long as the
// table holds one that is legal there; at most `maxLength` moves into `line`
// (low 16 bits of each word). Returns the number of moves.
int principalVariation(const Position& root, Move first, Move* line, int maxLength);
