#include "board/movegen.h"

#include <bit>
#include <cstring>
#include <initializer_list>

#include "board/attack.h"
#include "board/eval.h"

// The generator is compiled once for each side and mode, so neither the
// colour nor the mode is tested per move. Moves are written branch-free: each
// candidate word is stored at the end of the list and the end advances only
// when the move is kept.

constexpr Move PROMOTION_FIELD = PROMOTE_QUEEN << 14;
constexpr Move QUIET_WORD = QUIET_KEY << 16;

// The most moves one piece can have (a queen's 27, a king's 8 and two
// castlings); below this much room left, a piece goes through a scratch list.
constexpr int PIECE_MOVES_MAX = 32;

// The key part of the word for a step or slide of a mover that lands on a
// square holding `byte`: capture or quiet key, or 0 when the square takes no
// move (own piece, border, and in captures-only mode an empty square).
struct TargetWords {
    Move word[2][2][256];  // [mover is black][captures only][byte]
};

static TargetWords buildTargetWords() {
    TargetWords targets{};
    for (int black = 0; black < 2; black++) {
        const int enemy = black ? WHITE : BLACK;
        for (int capturesOnly = 0; capturesOnly < 2; capturesOnly++) {
            for (int byte = 0; byte < 256; byte++) {
                int key = 0;
                if (byte & enemy)
                    key = QUIET_KEY + pieceValue[byte & 7];
                else if (byte == EMPTY && !capturesOnly)
                    key = QUIET_KEY;
                targets.word[black][capturesOnly][byte] = key << 16;
            }
        }
    }
    return targets;
}

static const TargetWords targetWords = buildTargetWords();

template <int SIDE, bool CAPTURES>
static const Move* targetsFor() {
    return targetWords.word[SIDE == BLACK][CAPTURES];
}

// Capture words whatever the mode, for the square that ends a slide.
template <int SIDE>
static const Move* capturesFor() {
    return targetWords.word[SIDE == BLACK][1];
}

// The word of a piece's move without its key: built once per piece, finished
// per target square. Scored, it carries the piece-square gain of the move for
// the mover in the key's place, as the search orders moves; the arithmetic
// wraps, as the search's does.
struct PieceWord {
    uint32_t base;
    const int* row;  // the piece's piece-square row
};

template <int SIDE, bool SCORED>
static PieceWord pieceWord(const uint8_t* board, int from) {
    const int* row = &pieceSquareTable[board[from] << 7];
    uint32_t base = static_cast<uint32_t>(from + PROMOTION_FIELD);
    if (SCORED) {
        const uint32_t fromValue = static_cast<uint32_t>(row[from]) << 16;
        base = SIDE == WHITE ? base - fromValue : base + fromValue;
    }
    return {base, row};
}

template <int SIDE, bool SCORED>
static Move wordTo(const PieceWord& piece, int to, Move key) {
    uint32_t word = piece.base + (static_cast<uint32_t>(to) << 7) + static_cast<uint32_t>(key);
    if (SCORED) {
        const uint32_t toValue = static_cast<uint32_t>(piece.row[to]) << 16;
        word = SIDE == WHITE ? word + toValue : word - toValue;
    }
    return static_cast<Move>(word);
}

// Knight and king steps.
template <int SIDE, bool CAPTURES, bool SCORED>
static Move* addSteps(Move* out, const uint8_t* board, int from, const int (&steps)[8]) {
    const Move* targets = targetsFor<SIDE, CAPTURES>();
    const PieceWord piece = pieceWord<SIDE, SCORED>(board, from);
    for (int step : steps) {
        const int to = from + step;
        const Move key = targets[board[to]];
        if (CAPTURES) {
            if (key != 0) *out++ = wordTo<SIDE, SCORED>(piece, to, key);
        } else {
            *out = wordTo<SIDE, SCORED>(piece, to, key);
            out += key != 0;
        }
    }
    return out;
}

// One slider's directions, each walked nearest square first; the square that
// ends a direction is taken only when it holds an enemy piece.
template <int SIDE, bool CAPTURES, bool SCORED>
static Move* addSlides(Move* out, const uint8_t* board, int from, const int* steps,
                       int stepCount) {
    const Move* captures = capturesFor<SIDE>();
    const PieceWord piece = pieceWord<SIDE, SCORED>(board, from);
    for (int i = 0; i < stepCount; i++) {
        const int step = steps[i];
        int to = from + step;
        for (; board[to] == EMPTY; to += step)
            if (!CAPTURES) *out++ = wordTo<SIDE, SCORED>(piece, to, QUIET_WORD);
        const Move key = captures[board[to]];
        if (CAPTURES) {
            if (key != 0) *out++ = wordTo<SIDE, SCORED>(piece, to, key);
        } else {
            *out = wordTo<SIDE, SCORED>(piece, to, key);
            out += key != 0;
        }
    }
    return out;
}

template <int SIDE, bool CAPTURES, bool SCORED>
static Move* addPawnMoves(Move* out, const Position& position, int from) {
    constexpr int ENEMY = SIDE ^ COLOUR_SWAP;
    constexpr int FORWARD = SIDE == WHITE ? -10 : 10;
    constexpr int FIRST_DIAGONAL = SIDE == WHITE ? -9 : 9;
    constexpr int SECOND_DIAGONAL = SIDE == WHITE ? -11 : 11;
    const uint8_t* board = position.board;
    const PieceWord piece = pieceWord<SIDE, SCORED>(board, from);
    const int push = from + FORWARD;
    if (board[push] == EMPTY) {
        if (initialBoard[from] == ENEMY) {
            *out++ = wordTo<SIDE, SCORED>(piece, push, PROMOTION_PUSH_KEY << 16);
        } else if (!CAPTURES) {
            *out++ = wordTo<SIDE, SCORED>(piece, push, QUIET_WORD);
            const int twoSquares = push + FORWARD;
            *out = wordTo<SIDE, SCORED>(piece, twoSquares, QUIET_WORD);
            out += initialBoard[from] == SIDE && board[twoSquares] == EMPTY;
        }
    }
    // A diagonal is taken onto an enemy piece or the en-passant square; its
    // key is that of capturing what stands there (an empty square: a pawn).
    for (int diagonal : {FIRST_DIAGONAL, SECOND_DIAGONAL}) {
        const int to = from + diagonal;
        const int target = board[to];
        if ((target & ENEMY) || to == position.epSquare)
            *out++ = wordTo<SIDE, SCORED>(piece, to, (QUIET_KEY + pieceValue[target & 7]) << 16);
    }
    return out;
}

// Castling from the king's square: never out of check, never across an
// attacked square; the landing square is left to the legality test.
template <int SIDE, bool SCORED>
static Move* addCastling(Move* out, const Position& position, int king) {
    constexpr int ENEMY = SIDE ^ COLOUR_SWAP;
    constexpr int QUEEN_SIDE = SIDE == WHITE ? CASTLE_WHITE_QUEENSIDE : CASTLE_BLACK_QUEENSIDE;
    constexpr int KING_SIDE = SIDE == WHITE ? CASTLE_WHITE_KINGSIDE : CASTLE_BLACK_KINGSIDE;
    if ((position.castleLost & (QUEEN_SIDE | KING_SIDE)) == (QUEEN_SIDE | KING_SIDE)) return out;
    if (kingInCheck(position, SIDE)) return out;
    const uint8_t* board = position.board;
    const PieceWord piece = pieceWord<SIDE, SCORED>(board, king);
    if (!(position.castleLost & QUEEN_SIDE) && board[king - 1] == EMPTY &&
        !squareAttacked(position, king - 1, ENEMY) && board[king - 2] == EMPTY &&
        board[king - 3] == EMPTY)
        *out++ = wordTo<SIDE, SCORED>(piece, king - 2, QUIET_WORD);
    if (!(position.castleLost & KING_SIDE) && board[king + 1] == EMPTY &&
        !squareAttacked(position, king + 1, ENEMY) && board[king + 2] == EMPTY)
        *out++ = wordTo<SIDE, SCORED>(piece, king + 2, QUIET_WORD);
    return out;
}

template <int SIDE, bool SCORED>
[[gnu::always_inline]] inline static Move* addPieceMoves(Move* out, const Position& position,
                                                         int from, int kind) {
    const uint8_t* board = position.board;
    if (kind == PAWN) return addPawnMoves<SIDE, false, SCORED>(out, position, from);
    if (kind == KNIGHT) return addSteps<SIDE, false, SCORED>(out, board, from, knightSteps);
    if (kind == KING) {
        out = addSteps<SIDE, false, SCORED>(out, board, from, kingSteps);
        return addCastling<SIDE, SCORED>(out, position, from);
    }
    if (kind == BISHOP) return addSlides<SIDE, false, SCORED>(out, board, from, bishopSteps, 4);
    if (kind == ROOK) return addSlides<SIDE, false, SCORED>(out, board, from, rookSteps, 4);
    return addSlides<SIDE, false, SCORED>(out, board, from, queenSteps, 8);
}

// Captures-only generation looks at the board through two 64-bit sets of
// squares, bit 8 x (rank counted from rank 8) + (file - 1): the occupied
// squares and the enemy's. A piece then finds its captures without walking
// empty squares, in the order of its steps as above.
static int squareOf(int bit) { return FIRST_SQUARE + bit + 2 * (bit >> 3); }

struct CaptureTables {
    int8_t bitOf[BOARD_SIZE];      // -1 off the playable squares
    uint64_t knight[64], king[64];
    uint64_t bishopRays[64][4], rookRays[64][4], queenRays[64][8];
};

static uint64_t rayFrom(int bit, int step) {
    uint64_t ray = 0;
    for (int square = squareOf(bit) + step; initialBoard[square] != OFFBOARD; square += step)
        ray |= 1ull << (square - FIRST_SQUARE - 2 * ((square - FIRST_SQUARE) / 10));
    return ray;
}

static CaptureTables buildCaptureTables() {
    CaptureTables tables{};
    for (int square = 0; square < BOARD_SIZE; square++) tables.bitOf[square] = -1;
    for (int bit = 0; bit < 64; bit++) tables.bitOf[squareOf(bit)] = static_cast<int8_t>(bit);
    for (int bit = 0; bit < 64; bit++) {
        const int square = squareOf(bit);
        for (int step : knightSteps)
            if (tables.bitOf[square + step] >= 0) tables.knight[bit] |= 1ull << tables.bitOf[square + step];
        for (int step : kingSteps)
            if (tables.bitOf[square + step] >= 0) tables.king[bit] |= 1ull << tables.bitOf[square + step];
        for (int i = 0; i < 4; i++) tables.bishopRays[bit][i] = rayFrom(bit, bishopSteps[i]);
        for (int i = 0; i < 4; i++) tables.rookRays[bit][i] = rayFrom(bit, rookSteps[i]);
        for (int i = 0; i < 8; i++) tables.queenRays[bit][i] = rayFrom(bit, queenSteps[i]);
    }
    return tables;
}

static const CaptureTables captureTables = buildCaptureTables();

// Eight board bytes to eight bits, the first byte to the lowest bit, from
// bytes that hold 0 or 1.
static uint64_t packBytes(uint64_t ones) { return (ones * 0x0102040810204080ull) >> 56; }

struct Occupancy {
    uint64_t occupied;  // any byte but EMPTY: whatever ends a slide
    uint64_t enemy;
};

template <int SIDE>
static Occupancy occupancyOf(const uint8_t* board) {
    constexpr int ENEMY = SIDE ^ COLOUR_SWAP;
    constexpr int ENEMY_SHIFT = ENEMY == WHITE ? 3 : 4;
    constexpr uint64_t LOW = 0x0101010101010101ull, SEVEN = 0x7F7F7F7F7F7F7F7Full;
    Occupancy occupancy = {0, 0};
    for (int rank = 0; rank < 8; rank++) {
        uint64_t bytes;
        memcpy(&bytes, board + FIRST_SQUARE + 10 * rank, sizeof bytes);
        const uint64_t nonEmpty = ((((bytes & SEVEN) + SEVEN) | bytes) >> 7) & LOW;
        occupancy.occupied |= packBytes(nonEmpty) << (8 * rank);
        occupancy.enemy |= packBytes((bytes >> ENEMY_SHIFT) & LOW) << (8 * rank);
    }
    return occupancy;
}

// Captures onto the set squares of `targets`, lowest square first.
template <int SIDE, bool SCORED>
static Move* addCapturesUp(Move* out, const Move* captures, const uint8_t* board,
                           const PieceWord& piece, uint64_t targets) {
    for (; targets != 0; targets &= targets - 1) {
        const int to = squareOf(std::countr_zero(targets));
        *out++ = wordTo<SIDE, SCORED>(piece, to, captures[board[to]]);
    }
    return out;
}

// The same, highest square first.
template <int SIDE, bool SCORED>
static Move* addCapturesDown(Move* out, const Move* captures, const uint8_t* board,
                             const PieceWord& piece, uint64_t targets) {
    for (; targets != 0; targets &= ~(1ull << (63 - std::countl_zero(targets)))) {
        const int to = squareOf(63 - std::countl_zero(targets));
        *out++ = wordTo<SIDE, SCORED>(piece, to, captures[board[to]]);
    }
    return out;
}

template <int SIDE, bool SCORED>
static Move* addSlideCaptures(Move* out, const uint8_t* board, const Occupancy& occupancy,
                              int from, const uint64_t* rays, const int* steps, int stepCount) {
    const Move* captures = capturesFor<SIDE>();
    const PieceWord piece = pieceWord<SIDE, SCORED>(board, from);
    for (int i = 0; i < stepCount; i++) {
        const uint64_t blockers = rays[i] & occupancy.occupied;
        if (blockers == 0) continue;
        const int first = steps[i] > 0 ? std::countr_zero(blockers) : 63 - std::countl_zero(blockers);
        if ((occupancy.enemy >> first) & 1) {
            const int to = squareOf(first);
            *out++ = wordTo<SIDE, SCORED>(piece, to, captures[board[to]]);
        }
    }
    return out;
}

template <int SIDE, bool SCORED>
static Move* addPieceCaptures(Move* out, const Position& position, const Occupancy& occupancy,
                              int from, int kind) {
    const uint8_t* board = position.board;
    const Move* captures = capturesFor<SIDE>();
    const int bit = captureTables.bitOf[from];
    if (kind == PAWN) return addPawnMoves<SIDE, true, SCORED>(out, position, from);
    if (kind == KNIGHT)
        return addCapturesUp<SIDE, SCORED>(out, captures, board, pieceWord<SIDE, SCORED>(board, from),
                                           captureTables.knight[bit] & occupancy.enemy);
    if (kind == KING) {
        // The king's steps go up (+1, +9, +10, +11), then down (-1, -9, -10, -11).
        const PieceWord piece = pieceWord<SIDE, SCORED>(board, from);
        const uint64_t targets = captureTables.king[bit] & occupancy.enemy;
        const uint64_t above = targets & (~0ull << bit);
        out = addCapturesUp<SIDE, SCORED>(out, captures, board, piece, above);
        return addCapturesDown<SIDE, SCORED>(out, captures, board, piece, targets & ~above);
    }
    if (kind == BISHOP)
        return addSlideCaptures<SIDE, SCORED>(out, board, occupancy, from,
                                              captureTables.bishopRays[bit], bishopSteps, 4);
    if (kind == ROOK)
        return addSlideCaptures<SIDE, SCORED>(out, board, occupancy, from,
                                              captureTables.rookRays[bit], rookSteps, 4);
    return addSlideCaptures<SIDE, SCORED>(out, board, occupancy, from,
                                          captureTables.queenRays[bit], queenSteps, 8);
}

// Walks the side's pieces in ascending square order, eight squares at a
// time, visiting only those whose byte carries the side's colour bit (a
// word's low byte is its first square). A piece that might not fit in the
// room left goes through a scratch list, and the first of its moves that fit
// are kept.
template <int SIDE, bool CAPTURES, bool SCORED>
static int generateFor(Move* moves, const Position& position) {
    static_assert(std::endian::native == std::endian::little);
    constexpr uint64_t SIDE_BITS = 0x0101010101010101ull * SIDE;
    Move* out = moves;
    Move* const end = moves + MAX_MOVES;
    Occupancy occupancy = {0, 0};
    if (CAPTURES) occupancy = occupancyOf<SIDE>(position.board);
    for (int first = 20; first < 100; first += 8) {
        uint64_t squares;
        memcpy(&squares, position.board + first, sizeof squares);
        for (uint64_t own = squares & SIDE_BITS; own != 0; own &= own - 1) {
            const int square = first + std::countr_zero(own) / 8;
            const int kind = position.board[square] ^ SIDE;
            if (kind > KING) continue;
            Move scratch[PIECE_MOVES_MAX];
            const bool roomy = end - out >= PIECE_MOVES_MAX;
            Move* const into = roomy ? out : scratch;
            Move* const last =
                CAPTURES ? addPieceCaptures<SIDE, SCORED>(into, position, occupancy, square, kind)
                         : addPieceMoves<SIDE, SCORED>(into, position, square, kind);
            if (roomy) {
                out = last;
            } else {
                for (const Move* m = scratch; m < last && out < end; m++) *out++ = *m;
            }
        }
    }
    return static_cast<int>(out - moves);
}

template <bool SCORED>
static void generate(MoveList& list, const Position& position, int capturesOnly) {
    list.capturesOnly = capturesOnly;
    list.sourcePosition = &position;
    if (position.sideToMove == WHITE)
        list.count = capturesOnly ? generateFor<WHITE, true, SCORED>(list.moves, position)
                                  : generateFor<WHITE, false, SCORED>(list.moves, position);
    else
        list.count = capturesOnly ? generateFor<BLACK, true, SCORED>(list.moves, position)
                                  : generateFor<BLACK, false, SCORED>(list.moves, position);
}

void generateMoves(MoveList& list, const Position& position, int capturesOnly) {
    generate<false>(list, position, capturesOnly);
}

void generateScoredMoves(MoveList& list, const Position& position, int capturesOnly) {
    generate<true>(list, position, capturesOnly);
}
