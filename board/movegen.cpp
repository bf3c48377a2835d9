#include "board/movegen.h"

#include <bit>
#include <cstring>

#include "board/attack.h"

static void append(MoveList& list, int from, int to, int key) {
    if (list.count >= MAX_MOVES) return;
    list.moves[list.count++] = from + (to << 7) + (PROMOTE_QUEEN << 14) + (key << 16);
}

static int captureKey(int pieceByte) { return QUIET_KEY + pieceValue[pieceByte & 7]; }

// A knight's or king's step to `to`.
static void addStep(MoveList& list, int from, int to, int enemy) {
    int target = list.sourcePosition->board[to];
    if (target & enemy)
        append(list, from, to, captureKey(target));
    else if (target == EMPTY && !list.capturesOnly)
        append(list, from, to, QUIET_KEY);
}

static void addSlides(MoveList& list, int from, const int* steps, int stepCount, int enemy) {
    const uint8_t* board = list.sourcePosition->board;
    for (int i = 0; i < stepCount; i++) {
        int to = from + steps[i];
        for (; board[to] == EMPTY; to += steps[i])
            if (!list.capturesOnly) append(list, from, to, QUIET_KEY);
        if (board[to] & enemy) append(list, from, to, captureKey(board[to]));
    }
}

static void addPawnMoves(MoveList& list, int from, int side, int enemy) {
    const Position& position = *list.sourcePosition;
    const int* steps = side == WHITE ? pawnSteps : pawnSteps + 4;
    int push = from + steps[0];
    if (position.board[push] == EMPTY) {
        if (initialBoard[from] == enemy) {
            append(list, from, push, PROMOTION_PUSH_KEY);
        } else if (!list.capturesOnly) {
            append(list, from, push, QUIET_KEY);
            int twoSquares = from + steps[1];
            if (initialBoard[from] == side && position.board[twoSquares] == EMPTY)
                append(list, from, twoSquares, QUIET_KEY);
        }
    }
    for (int i = 2; i < 4; i++) {
        int to = from + steps[i];
        if (to == position.epSquare || (position.board[to] & enemy))
            append(list, from, to, captureKey(position.board[to]));
    }
}

// Castling from the king's square: never out of check, never across an
// attacked square; the landing square is left to the legality test.
static void addCastling(MoveList& list, int king, int side, int enemy) {
    const Position& position = *list.sourcePosition;
    const int queenSideBit = side == WHITE ? CASTLE_WHITE_QUEENSIDE : CASTLE_BLACK_QUEENSIDE;
    const int kingSideBit = side == WHITE ? CASTLE_WHITE_KINGSIDE : CASTLE_BLACK_KINGSIDE;
    const bool rightsLeft = (position.castleLost & (queenSideBit | kingSideBit)) !=
                            (queenSideBit | kingSideBit);
    if (list.capturesOnly || !rightsLeft || kingInCheck(position, side)) return;
    const uint8_t* board = position.board;
    if (!(position.castleLost & queenSideBit) && board[king - 1] == EMPTY &&
        !squareAttacked(position, king - 1, enemy) && board[king - 2] == EMPTY &&
        board[king - 3] == EMPTY)
        append(list, king, king - 2, QUIET_KEY);
    if (!(position.castleLost & kingSideBit) && board[king + 1] == EMPTY &&
        !squareAttacked(position, king + 1, enemy) && board[king + 2] == EMPTY)
        append(list, king, king + 2, QUIET_KEY);
}

static void addPieceMoves(MoveList& list, int from, int kind, int side, int enemy) {
    switch (kind) {
    case PAWN: addPawnMoves(list, from, side, enemy); break;
    case KNIGHT:
        for (int step : knightSteps) addStep(list, from, from + step, enemy);
        break;
    case BISHOP: addSlides(list, from, bishopSteps, 4, enemy); break;
    case ROOK: addSlides(list, from, rookSteps, 4, enemy); break;
    case QUEEN: addSlides(list, from, queenSteps, 8, enemy); break;
    case KING:
        for (int step : kingSteps) addStep(list, from, from + step, enemy);
        addCastling(list, from, side, enemy);
        break;
    }
}

void generateMoves(MoveList& list, const Position& position, int capturesOnly) {
    list.count = 0;
    list.capturesOnly = capturesOnly;
    list.sourcePosition = &position;
    int side = position.sideToMove;
    int enemy = side ^ COLOUR_SWAP;
    // Squares in ascending order, eight at a time, visiting only those whose
    // byte carries the side's colour bit (a word's low byte is its first square).
    static_assert(std::endian::native == std::endian::little);
    const uint64_t sideBits = 0x0101010101010101ull * static_cast<uint64_t>(side);
    for (int first = 20; first < 100; first += 8) {
        uint64_t squares;
        memcpy(&squares, position.board + first, sizeof squares);
        for (uint64_t own = squares & sideBits; own != 0; own &= own - 1) {
            int square = first + std::countr_zero(own) / 8;
            int kind = position.board[square] ^ side;
            if (kind <= KING) addPieceMoves(list, square, kind, side, enemy);
        }
    }
}
