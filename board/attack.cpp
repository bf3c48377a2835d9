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

// The queen step leading from one square towards another on the same rank,
// file or diagonal, by their difference; 0 off every line.
struct LineSteps {
    int8_t step[240];
};

static constexpr LineSteps buildLineSteps() {
    LineSteps lines{};
    const int steps[8] = {1, -1, 9, -9, 10, -10, 11, -11};
    for (int step : steps)
        for (int distance = 1; distance <= 7; distance++)
            lines.step[120 + step * distance] = static_cast<int8_t>(step);
    return lines;
}

static constexpr LineSteps lineSteps = buildLineSteps();

static bool isStraight(int step) { return step == 1 || step == -1 || step == 10 || step == -10; }

bool moveLeavesKingAttacked(const Position& before, const Position& after, Move move,
                            bool moverWasInCheck) {
    const int mover = before.sideToMove;
    const int king = mover == WHITE ? before.whiteKingSquare : before.blackKingSquare;
    const int from = moveFrom(move);
    const int piece = before.board[from];
    const bool enPassant = (piece & 7) == PAWN && moveTo(move) == before.epSquare;
    if (moverWasInCheck || from == king || before.board[king] != mover + KING || enPassant)
        return kingInCheck(after, mover);
    const int step = lineSteps.step[120 + from - king];
    if (step == 0) return false;
    int s = king + step;
    while (after.board[s] == EMPTY) s += step;
    const int enemy = mover ^ COLOUR_SWAP;
    const int attacker = after.board[s];
    return attacker == enemy + QUEEN ||
           attacker == enemy + (isStraight(-step) ? ROOK : BISHOP);
}
