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

// Whether the line from `square` through the emptied square `opened` now
// reaches a slider of `attacker` that strikes along it.
static bool lineOpens(const Position& after, int square, int opened, int attacker) {
    const int step = lineSteps.step[120 + opened - square];
    if (step == 0) return false;
    int s = square + step;
    while (after.board[s] == EMPTY) s += step;
    const int piece = after.board[s];
    return piece == attacker + QUEEN || piece == attacker + (isStraight(step) ? ROOK : BISHOP);
}

bool moveLeavesKingAttacked(const Position& before, const Position& after, Move move,
                            bool moverWasInCheck) {
    const int mover = before.sideToMove;
    const int king = mover == WHITE ? before.whiteKingSquare : before.blackKingSquare;
    const int from = moveFrom(move);
    const int piece = before.board[from];
    const bool enPassant = (piece & 7) == PAWN && moveTo(move) == before.epSquare;
    if (moverWasInCheck || from == king || before.board[king] != mover + KING || enPassant)
        return kingInCheck(after, mover);
    return lineOpens(after, king, from, mover ^ COLOUR_SWAP);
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
    for (int step : queenSteps) {
        int s = king + step;
        while (board[s] == EMPTY) s += step;
        if (board[s] == enemy + QUEEN || board[s] == enemy + (isStraight(step) ? ROOK : BISHOP))
            addCheck(checks, s, step);
    }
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
    return lineOpens(after, king, moveFrom(move), mover ^ COLOUR_SWAP);
}

struct KnightReach {
    bool reaches[240];
};

static constexpr KnightReach buildKnightReach() {
    KnightReach knight{};
    const int steps[8] = {-21, -19, -12, -8, 8, 12, 19, 21};
    for (int step : steps) knight.reaches[120 + step] = true;
    return knight;
}

static constexpr KnightReach knightReach = buildKnightReach();

// Whether the piece standing on `from` attacks `target`.
static bool pieceStrikes(const Position& after, int from, int target) {
    const int piece = after.board[from];
    const int difference = target - from;
    const int step = lineSteps.step[120 + difference];
    switch (piece & 7) {
    case PAWN: return (piece & WHITE) ? difference == -9 || difference == -11
                                      : difference == 9 || difference == 11;
    case KNIGHT: return knightReach.reaches[120 + difference];
    case KING: return step != 0 && step == difference;
    case BISHOP: if (isStraight(step)) return false; break;
    case ROOK: if (!isStraight(step)) return false; break;
    }
    if (step == 0) return false;
    int s = from + step;
    while (s != target && after.board[s] == EMPTY) s += step;
    return s == target;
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
    return pieceStrikes(after, to, king) || lineOpens(after, king, from, mover);
}

static int kingOf(const Position& position, int side) {
    const int square = side == WHITE ? position.whiteKingSquare : position.blackKingSquare;
    return position.board[square] == side + KING ? square : -1;
}

// The first square past `square` along `step` that is not empty.
static int firstPieceFrom(const uint8_t* board, int square, int step) {
    int s = square + step;
    while (board[s] == EMPTY) s += step;
    return s;
}

static bool slidesAlong(int piece, int side, int step) {
    return piece == side + QUEEN || piece == side + (isStraight(step) ? ROOK : BISHOP);
}

// Marks each own piece that stands alone between `king` and a slider of
// `enemy` striking along that line with `flag`. With the mover's king this
// finds the pins; with the opponent's king and the mover's sliders, the
// pieces whose leaving the line uncovers a check.
static void markShields(const uint8_t* board, int king, int own, int enemy, uint8_t flag,
                        uint8_t* marks) {
    for (int step : queenSteps) {
        const int shield = firstPieceFrom(board, king, step);
        if ((board[shield] & own) == 0) continue;
        if (slidesAlong(board[firstPieceFrom(board, shield, step)], enemy, step))
            marks[shield] |= flag;
    }
}

void findPins(const Position& position, KingLines& lines) {
    const int side = position.sideToMove, enemy = side ^ COLOUR_SWAP;
    for (uint8_t& flags : lines.square) flags = 0;
    lines.king = kingOf(position, side);
    lines.enemyKing = -1;
    if (lines.king >= 0) markShields(position.board, lines.king, side, enemy, PINNED, lines.square);
}

// The squares that see the opponent's king along each line, up to and with
// the first piece, which only a capture can land on.
static void markCheckSquares(const Position& position, int king, uint8_t* marks) {
    const uint8_t* board = position.board;
    for (int step : knightSteps) marks[king + step] |= CHECK_BY_KNIGHT;
    const int pawnSide = position.sideToMove == WHITE ? 1 : -1;
    marks[king + 9 * pawnSide] |= CHECK_BY_PAWN;
    marks[king + 11 * pawnSide] |= CHECK_BY_PAWN;
    for (int step : queenSteps) {
        const uint8_t flag = isStraight(step) ? CHECK_BY_STRAIGHT : CHECK_BY_DIAGONAL;
        int s = king + step;
        for (; board[s] == EMPTY; s += step) marks[s] |= flag;
        marks[s] |= flag;
    }
}

void findKingLines(const Position& position, KingLines& lines) {
    findPins(position, lines);
    const int side = position.sideToMove, enemy = side ^ COLOUR_SWAP;
    lines.enemyKing = kingOf(position, enemy);
    if (lines.enemyKing < 0) return;
    markCheckSquares(position, lines.enemyKing, lines.square);
    markShields(position.board, lines.enemyKing, side, side, UNCOVERS, lines.square);
}

bool onLineFrom(int king, int from, int to) {
    return lineSteps.step[120 + to - king] == lineSteps.step[120 + from - king];
}

bool moveExposesKing(const Position& before, const Position& after, Move move,
                     const KingLines& lines) {
    const int from = moveFrom(move), to = moveTo(move);
    if (from == lines.king || lines.king < 0 ||
        ((before.board[from] & 7) == PAWN && to == before.epSquare))
        return kingInCheck(after, before.sideToMove);
    return (lines.square[from] & PINNED) && !onLineFrom(lines.king, from, to);
}

// The check-square flag that each kind of piece gives check from.
static const uint8_t checkFlagOf[8] = {CHECK_BY_PAWN, CHECK_BY_KNIGHT, CHECK_BY_DIAGONAL,
                                       CHECK_BY_STRAIGHT, CHECK_BY_DIAGONAL | CHECK_BY_STRAIGHT,
                                       0, 0, 0};

bool moveChecksKing(const Position& before, const Position& after, Move move,
                    const KingLines& lines) {
    const int from = moveFrom(move), to = moveTo(move);
    const int kind = before.board[from] & 7;
    const bool special = kind == PAWN ? to == before.epSquare || to < SQ_A8 + 8 || to > SQ_A1 - 1
                                      : kind == KING && (to == from + 2 || to == from - 2);
    if (special || lines.enemyKing < 0) return moveGivesCheck(before, after, move);
    if (lines.square[to] & checkFlagOf[kind]) return true;
    const int king = lines.enemyKing;
    return (lines.square[from] & UNCOVERS) &&
           lineSteps.step[120 + to - king] != lineSteps.step[120 + from - king];
}
