#include "board/attack.h"

static bool rayFinds(const uint8_t* board, int square, int step, int slider, int queen) {
    int s = square + step;
    while (board[s] == EMPTY) s += step;
    return board[s] == slider || board[s] == queen;
}

bool squareAttacked(const Position& position, int square, int attacker) {
    const uint8_t* board = position.board;
    const int knight = attacker + KNIGHT, king = attacker + KING;
    const int queen = attacker + QUEEN, rook = attacker + ROOK, bishop = attacker + BISHOP;
    for (int step : knightSteps)
        if (board[square + step] == knight) return true;
    for (int step : kingSteps)
        if (board[square + step] == king) return true;
    for (int step : rookSteps)
        if (rayFinds(board, square, step, rook, queen)) return true;
    for (int step : bishopSteps)
        if (rayFinds(board, square, step, bishop, queen)) return true;
    const int pawn = attacker + PAWN;
    if (attacker == WHITE) return board[square + 9] == pawn || board[square + 11] == pawn;
    return board[square - 9] == pawn || board[square - 11] == pawn;
}

bool kingInCheck(const Position& position, int colour) {
    int square = colour == WHITE ? position.whiteKingSquare : position.blackKingSquare;
    return squareAttacked(position, square, colour ^ COLOUR_SWAP);
}
