#include "board/attack.h"

#include "board/movegen.h"

// Each line's first piece is found at once from the board's square sets, with
// no walk whose end the processor must guess.
static bool sliderStrikes(const Position& position, int square, int attacker) {
    const uint8_t* board = position.board;
    int nearest[8];
    firstPiecesOnLines(position, square, nearest);
    bool struck = false;
#pragma GCC unroll 8
    for (int i = 0; i < 8; i++) struck |= slidesAlong(board[nearest[i]], attacker, queenSteps[i]);
    return struck;
}

bool squareAttacked(const Position& position, int square, int attacker) {
    const uint8_t* board = position.board;
    if (leaperStrikes(position, square, attacker)) return true;
    if (sliderStrikes(position, square, attacker)) return true;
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

// How a piece of each kind and colour standing on `to` reaches a king, by the
// king's square less `to`: not at all (0), at once (a step, or the nearest
// square of a line), or along a line that must be clear. One table read in
// place of a choice by kind, which the processor could not guess move by move.
constexpr uint8_t REACHES = 1, REACHES_ALONG_LINE = 2;
struct ArrivalReach {
    uint8_t reach[2][8][240];  // [black][kind][120 + king - to]
};

static constexpr ArrivalReach buildArrivalReach() {
    ArrivalReach table{};
    const int knight[8] = {-21, -19, -12, -8, 8, 12, 19, 21};
    const int straight[4] = {1, -1, 10, -10}, diagonal[4] = {9, -9, 11, -11};
    for (int black = 0; black < 2; black++) {
        auto& reach = table.reach[black];
        const int forward = black ? 10 : -10;  // a pawn strikes the two squares ahead
        reach[PAWN][120 + forward - 1] = reach[PAWN][120 + forward + 1] = REACHES;
        for (int step : knight) reach[KNIGHT][120 + step] = REACHES;
        for (int i = 0; i < 4; i++) {
            reach[KING][120 + straight[i]] = reach[KING][120 + diagonal[i]] = REACHES;
            for (int distance = 1; distance <= 7; distance++) {
                const uint8_t how = distance == 1 ? REACHES : REACHES_ALONG_LINE;
                reach[ROOK][120 + straight[i] * distance] = how;
                reach[BISHOP][120 + diagonal[i] * distance] = how;
                reach[QUEEN][120 + straight[i] * distance] = how;
                reach[QUEEN][120 + diagonal[i] * distance] = how;
            }
        }
    }
    return table;
}

static constexpr ArrivalReach arrivalReach = buildArrivalReach();

// A move's effect on the kings is read off the board as it stands before the
// move, with the from-square taken as empty and the to-square as taken.

// The first square along `step` from `square` that holds a piece once the
// move from `from` to `to` is made; where none does, a border square, as 0
// is. Read off the square sets, with no walk whose end the processor must
// guess; a walk only from a square off the playable ones, where a move no
// generator gives may start a line.
static int firstPieceAfterMove(const Position& position, int square, int step, int from, int to) {
    if (squareMasks.mask[square] == 0) {
        const uint8_t* board = position.board;
        int s = square + step;
        while (s != to && (board[s] == EMPTY || s == from)) s += step;
        return s;
    }
    const uint64_t occupied =
        (position.sets.occupied & ~squareMasks.mask[from]) | squareMasks.mask[to];
    return firstPieceOnLine(occupied, square, step);
}

// Whether a slider of `side` strikes `king` along the line through `opened`
// once the move from `opened` to `to` is made.
static bool lineOpens(const Position& position, int king, int opened, int to, int side) {
    const int step = lineSteps.step[120 + opened - king];
    if (step == 0) return false;
    const int s = firstPieceAfterMove(position, king, step, opened, to);
    return s != to && slidesAlong(position.board[s], side, step);
}

// Whether a piece of `kind` and `side` arriving on `to` from `from` strikes
// `king` directly.
static bool arrivalStrikes(const Position& before, int kind, int side, int from, int to, int king) {
    const int difference = king - to;
    const int reach = arrivalReach.reach[side == BLACK][kind][120 + difference];
    if (reach != REACHES_ALONG_LINE) return reach == REACHES;
    return firstPieceAfterMove(before, to, lineSteps.step[120 + difference], from, king) == king;
}

bool moveLeavesKingAttacked(const Position& before, const Position& after, Move move,
                            bool moverWasInCheck) {
    const int mover = before.sideToMove;
    const int king = mover == WHITE ? before.whiteKingSquare : before.blackKingSquare;
    const int from = moveFrom(move), to = moveTo(move);
    const int piece = before.board[from];
    const bool enPassant = (piece & 7) == PAWN && to == before.epSquare;
    if (moverWasInCheck || from == king || before.board[king] != mover + KING || enPassant)
        return kingInCheck(after, mover);
    return lineOpens(before, king, from, to, mover ^ COLOUR_SWAP);
}

bool plainMoveExposesKing(const Position& before, Move move) {
    const int mover = before.sideToMove;
    const int king = mover == WHITE ? before.whiteKingSquare : before.blackKingSquare;
    return lineOpens(before, king, moveFrom(move), moveTo(move), mover ^ COLOUR_SWAP);
}

static void addCheck(CheckInfo& checks, int square, int step) {
    if (checks.count++ == 0) {
        checks.square = square;
        checks.step = step;
    }
}

void findChecks(const Position& position, CheckInfo& checks) {
    const int side = position.sideToMove, enemy = side ^ COLOUR_SWAP;
    const int king = side == WHITE ? position.whiteKingSquare : position.blackKingSquare;
    const uint8_t* board = position.board;
    checks = {0, 0, 0};
    if (board[king] != side + KING) {
        checks.count = -1;
        return;
    }
    for (int step : knightSteps)
        if (board[king + step] == enemy + KNIGHT) addCheck(checks, king + step, 0);
    for (int step : kingSteps)
        if (board[king + step] == enemy + KING) addCheck(checks, king + step, 0);
    int nearest[8];
    firstPiecesOnLines(position, king, nearest);
    for (int i = 0; i < 8; i++)
        if (slidesAlong(board[nearest[i]], enemy, queenSteps[i]))
            addCheck(checks, nearest[i], queenSteps[i]);
    const int pawn = enemy + PAWN;
    const int first = enemy == WHITE ? king + 9 : king - 9;
    const int second = enemy == WHITE ? king + 11 : king - 11;
    if (board[first] == pawn) addCheck(checks, first, 0);
    if (board[second] == pawn) addCheck(checks, second, 0);
    if (checks.count > 2) checks.count = 2;
}

static bool isKingMoveOrEnPassant(const Position& before, Move move) {
    const int from = moveFrom(move);
    const int king = before.sideToMove == WHITE ? before.whiteKingSquare : before.blackKingSquare;
    return from == king || ((before.board[from] & 7) == PAWN && moveTo(move) == before.epSquare);
}

bool moveMayAnswerCheck(const Position& before, Move move, const CheckInfo& checks) {
    if (checks.count != 1 && checks.count != 2) return true;
    if (isKingMoveOrEnPassant(before, move)) return true;
    if (checks.count == 2) return false;
    const int to = moveTo(move);
    if (to == checks.square) return true;
    if (checks.step == 0) return false;
    const int king = before.sideToMove == WHITE ? before.whiteKingSquare : before.blackKingSquare;
    for (int s = king + checks.step; s != checks.square; s += checks.step)
        if (s == to) return true;
    return false;
}

// Taking or blocking the single checker leaves the king attacked only along
// a line that the move opened through its from-square.
bool checkAnswerLeavesKingAttacked(const Position& before, const Position& after, Move move,
                                   const CheckInfo& checks) {
    const int mover = before.sideToMove;
    if (checks.count != 1 || isKingMoveOrEnPassant(before, move)) return kingInCheck(after, mover);
    const int king = mover == WHITE ? before.whiteKingSquare : before.blackKingSquare;
    return lineOpens(before, king, moveFrom(move), moveTo(move), mover ^ COLOUR_SWAP);
}

bool moveGivesCheck(const Position& before, const Position& after, Move move) {
    const int mover = before.sideToMove;
    const int enemy = mover ^ COLOUR_SWAP;
    const int king = enemy == WHITE ? after.whiteKingSquare : after.blackKingSquare;
    const int from = moveFrom(move), to = moveTo(move);
    const int kind = before.board[from] & 7;
    const bool castling = kind == KING && (to == from + 2 || to == from - 2);
    const bool enPassant = kind == PAWN && to == before.epSquare;
    if (castling || enPassant || after.board[king] != enemy + KING)
        return kingInCheck(after, enemy);
    return arrivalStrikes(before, after.board[to] & 7, mover, from, to, king) ||
           lineOpens(before, king, from, to, mover);
}

bool onLineFrom(int king, int from, int to) {
    return lineSteps.step[120 + to - king] == lineSteps.step[120 + from - king];
}

bool plainMoveGivesCheck(const Position& before, Move move) {
    const int mover = before.sideToMove;
    const int king = mover == WHITE ? before.blackKingSquare : before.whiteKingSquare;
    const int from = moveFrom(move), to = moveTo(move);
    const uint8_t* board = before.board;
    return arrivalStrikes(before, board[from] & 7, mover, from, to, king) ||
           lineOpens(before, king, from, to, mover);
}
