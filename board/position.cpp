/*
 * Holds the constant tables looked up by piece kind, square or direction, and rebuilds a
 * position's square sets from its board bytes.
 */
#include "board/position.h"

const int pieceValue[8] = {100, 328, 330, 522, 952, 5000, 0, 0};
// Indexed by kind like pieceValue, but pawns and kings count 0.
const int pieceMaterial[8] = {0, 328, 330, 522, 952, 0, 0, 0};

#define X OFFBOARD
const uint8_t initialBoard[BOARD_SIZE] = {
    X,  X,  X,  X,  X,  X, X, X,  X,  X,  X,  X,  X,  X,  X,  X, X, X, X, X,  X, 19, 17, 18,
    20, 21, 18, 17, 19, X, X, 16, 16, 16, 16, 16, 16, 16, 16, X, X, 0, 0, 0,  0, 0,  0,  0,
    0,  X,  X,  0,  0,  0, 0, 0,  0,  0,  0,  X,  X,  0,  0,  0, 0, 0, 0, 0,  0, X,  X,  0,
    0,  0,  0,  0,  0,  0, 0, X,  X,  8,  8,  8,  8,  8,  8,  8, 8, X, X, 11, 9, 10, 12, 13,
    10, 9,  11, X,  X,  X, X, X,  X,  X,  X,  X,  X,  X,  X,  X, X, X, X, X,  X, X,  X,  X,
};
#undef X

void fillSquareSets(Position& position) {
    position.sets = {0, 0, 0, 0};
    // The range crosses border columns, whose masks are 0, so their OFFBOARD bytes set no bit.
    for (int square = FIRST_SQUARE; square <= LAST_SQUARE; square++)
        refreshSquare(position, square);
}

const int kingSteps[8] = {1, 9, 10, 11, -1, -9, -10, -11};
const int knightSteps[8] = {-21, -19, -12, -8, 8, 12, 19, 21};
// In each four: push, double push, two captures; white's e2 (85) - 20 gives e4 (65).
const int pawnSteps[8] = {-10, -20, -9, -11, 10, 20, 9, 11};
