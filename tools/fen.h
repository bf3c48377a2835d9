// Sets up a position from FEN text for the developer tools and the tests;
// every incremental field comes from a full scan of the board.
#pragma once
#include "board/position.h"

// False when the text is not a FEN this loader understands.
bool loadFen(Position& position, const char* fen);
// The incremental fields that a full scan of the board gives.
void scanFields(const Position& position, int& pcsqScore, int& whiteKing, int& blackKing,
                int& whiteMaterial, int& blackMaterial);
