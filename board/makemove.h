// Making a move on a position in place, keeping every field exact.
#pragma once
#include "board/position.h"

// Castling rights that a move from or to each square destroys.
extern int castleMask[BOARD_SIZE];

void movePiece(Position& position, int from, int to, int promotion);
void makeMove(Position& position, Move move);
