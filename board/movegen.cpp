#include "board/movegen.h"

#include <bit>
#include <cstring>
#include <initializer_list>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "board/attack.h"
#include "board/eval.h"
#include "board/legalmove.h"

// The generator is compiled once for each side and mode, so neither the
// colour nor the mode is tested per move. Moves are written branch-free: each
// candidate word is stored at the end of the list and the end advances only
// when the move is kept.

constexpr Move PROMOTION_FIELD = PROMOTE_QUEEN << 14;
constexpr Move QUIET_WORD = QUIET_KEY << 16;

// The generator's modes: every move, captures and promotion pushes only, or
// the quiet moves that those leave out.
constexpr int ALL_MOVES = 0;
constexpr int CAPTURES_ONLY = 1;
constexpr int QUIETS_ONLY = 2;

// The key part of the word for a step or slide of a mover that lands on a
// square holding `byte`: capture or quiet key, or 0 when the square takes no
// move (own piece, border, an empty square in captures-only mode and an enemy
// piece in quiets-only mode).
struct TargetWords {
    Move word[2][3][256];  // [mover is black][mode][byte]
};

static TargetWords buildTargetWords() {
    TargetWords targets{};
    for (int black = 0; black < 2; black++) {
        const int enemy = black ? WHITE : BLACK;
        for (int mode : {ALL_MOVES, CAPTURES_ONLY, QUIETS_ONLY}) {
            for (int byte = 0; byte < 256; byte++) {
                int key = 0;
                if ((byte & enemy) && mode != QUIETS_ONLY)
                    key = QUIET_KEY + pieceValue[byte & 7];
                else if (byte == EMPTY && mode != CAPTURES_ONLY)
                    key = QUIET_KEY;
                targets.word[black][mode][byte] = key << 16;
            }
        }
    }
    return targets;
}

static const TargetWords targetWords = buildTargetWords();

template <int SIDE, int MODE>
static const Move* targetsFor() {
    return targetWords.word[SIDE == BLACK][MODE];
}

// Capture words, for the square that ends a slide.
template <int SIDE>
static const Move* capturesFor() {
    return targetWords.word[SIDE == BLACK][CAPTURES_ONLY];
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

// A step or the end of a slide onto `to`, kept unless the square takes no
// move (`key` 0): the word is written either way and the end advances only
// when it is kept.
template <int SIDE, bool SCORED>
static Move* addTarget(Move* out, const PieceWord& piece, int to, Move key) {
    *out = wordTo<SIDE, SCORED>(piece, to, key);
    return out + (key != 0);
}

// Knight and king steps.
template <int SIDE, int MODE, bool SCORED>
static Move* addSteps(Move* out, const uint8_t* board, int from, const int (&steps)[8]) {
    const Move* targets = targetsFor<SIDE, MODE>();
    const PieceWord piece = pieceWord<SIDE, SCORED>(board, from);
    for (int step : steps)
        out = addTarget<SIDE, SCORED>(out, piece, from + step, targets[board[from + step]]);
    return out;
}

// One slider's directions, each walked nearest square first; the square that
// ends a direction is taken only when it holds an enemy piece, and not at all
// in quiets-only mode.
template <int SIDE, int MODE, bool SCORED>
static Move* addSlides(Move* out, const uint8_t* board, int from, const int* steps, int stepCount) {
    const Move* captures = capturesFor<SIDE>();
    const PieceWord piece = pieceWord<SIDE, SCORED>(board, from);
    for (int i = 0; i < stepCount; i++) {
        const int step = steps[i];
        int to = from + step;
        for (; board[to] == EMPTY; to += step) *out++ = wordTo<SIDE, SCORED>(piece, to, QUIET_WORD);
        if (MODE != QUIETS_ONLY) out = addTarget<SIDE, SCORED>(out, piece, to, captures[board[to]]);
    }
    return out;
}

template <int SIDE, int MODE, bool SCORED>
static Move* addPawnMoves(Move* out, const Position& position, int from) {
    constexpr int ENEMY = SIDE ^ COLOUR_SWAP;
    constexpr int FORWARD = SIDE == WHITE ? -10 : 10;
    constexpr int FIRST_DIAGONAL = SIDE == WHITE ? -9 : 9;
    constexpr int SECOND_DIAGONAL = SIDE == WHITE ? -11 : 11;
    const uint8_t* board = position.board;
    const int push = from + FORWARD;
    const PieceWord piece = pieceWord<SIDE, SCORED>(board, from);
    if (board[push] == EMPTY) {
        if (initialBoard[from] == ENEMY) {
            if (MODE != QUIETS_ONLY)
                *out++ = wordTo<SIDE, SCORED>(piece, push, PROMOTION_PUSH_KEY << 16);
        } else if (MODE != CAPTURES_ONLY) {
            *out++ = wordTo<SIDE, SCORED>(piece, push, QUIET_WORD);
            const int twoSquares = push + FORWARD;
            *out = wordTo<SIDE, SCORED>(piece, twoSquares, QUIET_WORD);
            out += initialBoard[from] == SIDE && board[twoSquares] == EMPTY;
        }
    }
    // A diagonal is taken onto an enemy piece or the en-passant square; its
    // key is that of capturing what stands there (an empty square: a pawn).
    if (MODE == QUIETS_ONLY) return out;
    for (int diagonal : {FIRST_DIAGONAL, SECOND_DIAGONAL}) {
        const int to = from + diagonal;
        const int target = board[to];
        if ((target & ENEMY) || to == position.epSquare)
            *out++ = wordTo<SIDE, SCORED>(piece, to, (QUIET_KEY + pieceValue[target & 7]) << 16);
    }
    return out;
}

template <int SIDE>
static bool bothCastlingsLost(const Position& position) {
    constexpr int BOTH = SIDE == WHITE ? CASTLE_WHITE_QUEENSIDE | CASTLE_WHITE_KINGSIDE
                                       : CASTLE_BLACK_QUEENSIDE | CASTLE_BLACK_KINGSIDE;
    return (position.castleLost & BOTH) == BOTH;
}

// Castling from the square of a king out of check, never across an attacked
// square; the landing square is left to the legality test.
template <int SIDE, bool SCORED>
static Move* addCastlingOutOfCheck(Move* out, const Position& position, int king) {
    constexpr int ENEMY = SIDE ^ COLOUR_SWAP;
    constexpr int QUEEN_SIDE = SIDE == WHITE ? CASTLE_WHITE_QUEENSIDE : CASTLE_BLACK_QUEENSIDE;
    constexpr int KING_SIDE = SIDE == WHITE ? CASTLE_WHITE_KINGSIDE : CASTLE_BLACK_KINGSIDE;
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

// Castling never out of check. `kingAttacked` says whether the side is in
// check, or is -1 when the caller does not know.
template <int SIDE, bool SCORED>
static Move* addCastling(Move* out, const Position& position, int king, int kingAttacked) {
    if (bothCastlingsLost<SIDE>(position)) return out;
    if (kingAttacked < 0 ? kingInCheck(position, SIDE) : kingAttacked != 0) return out;
    return addCastlingOutOfCheck<SIDE, SCORED>(out, position, king);
}

template <int SIDE, int MODE, bool SCORED>
[[gnu::always_inline]] inline static Move* addPieceMoves(Move* out, const Position& position,
                                                         int from, int kind, int kingAttacked) {
    const uint8_t* board = position.board;
    if (kind == PAWN) return addPawnMoves<SIDE, MODE, SCORED>(out, position, from);
    if (kind == KNIGHT) return addSteps<SIDE, MODE, SCORED>(out, board, from, knightSteps);
    if (kind == KING) {
        out = addSteps<SIDE, MODE, SCORED>(out, board, from, kingSteps);
        return addCastling<SIDE, SCORED>(out, position, from, kingAttacked);
    }
    if (kind == BISHOP) return addSlides<SIDE, MODE, SCORED>(out, board, from, bishopSteps, 4);
    if (kind == ROOK) return addSlides<SIDE, MODE, SCORED>(out, board, from, rookSteps, 4);
    return addSlides<SIDE, MODE, SCORED>(out, board, from, queenSteps, 8);
}

// Captures-only generation looks at the board through two 64-bit sets of
// squares, bit 8 x (rank counted from rank 8) + (file - 1): the occupied
// squares and the enemy's. A piece then finds its captures without walking
// empty squares, in the order of its steps as above.
static int squareOf(int bit) { return FIRST_SQUARE + bit + 2 * (bit >> 3); }

struct CaptureTables {
    int8_t bitOf[BOARD_SIZE];  // -1 off the playable squares
    uint64_t knight[64], king[64];
    uint64_t bishopRays[64][4], rookRays[64][4], queenRays[64][8];
    uint64_t diagonals[64], straights[64];  // all of a square's bishop or rook rays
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
            if (tables.bitOf[square + step] >= 0)
                tables.knight[bit] |= 1ull << tables.bitOf[square + step];
        for (int step : kingSteps)
            if (tables.bitOf[square + step] >= 0)
                tables.king[bit] |= 1ull << tables.bitOf[square + step];
        for (int i = 0; i < 4; i++) tables.bishopRays[bit][i] = rayFrom(bit, bishopSteps[i]);
        for (int i = 0; i < 4; i++) tables.rookRays[bit][i] = rayFrom(bit, rookSteps[i]);
        for (int i = 0; i < 4; i++) tables.diagonals[bit] |= tables.bishopRays[bit][i];
        for (int i = 0; i < 4; i++) tables.straights[bit] |= tables.rookRays[bit][i];
        for (int i = 0; i < 8; i++) tables.queenRays[bit][i] = rayFrom(bit, queenSteps[i]);
    }
    return tables;
}

static const CaptureTables captureTables = buildCaptureTables();

struct Occupancy {
    uint64_t occupied;  // any byte but EMPTY: whatever ends a slide
    uint64_t enemy;
    uint64_t own;
    uint64_t ownPawns;
};

#ifdef __SSE2__
// The playable bytes of ranks `rank` and `rank` + 1, counted from rank 8.
static __m128i twoRanks(const uint8_t* board, int rank) {
    const uint8_t* first = board + FIRST_SQUARE + 10 * rank;
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(first)),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(first + 10)));
}

// The squares holding the piece byte `piece`.
static uint64_t squaresHolding(const uint8_t* board, int piece) {
    const __m128i wanted = _mm_set1_epi8(static_cast<char>(piece));
    uint64_t squares = 0;
    for (int rank = 0; rank < 8; rank += 2)
        squares |=
            static_cast<uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(twoRanks(board, rank), wanted)))
            << (8 * rank);
    return squares;
}
#else
// Eight board bytes to eight bits, the first byte to the lowest bit, from
// bytes that hold 0 or 1.
static uint64_t packBytes(uint64_t ones) { return (ones * 0x0102040810204080ull) >> 56; }

static uint64_t squaresHolding(const uint8_t* board, int piece) {
    constexpr uint64_t LOW = 0x0101010101010101ull, SEVEN = 0x7F7F7F7F7F7F7F7Full;
    uint64_t squares = 0;
    for (int rank = 0; rank < 8; rank++) {
        uint64_t bytes;
        memcpy(&bytes, board + FIRST_SQUARE + 10 * rank, sizeof bytes);
        const uint64_t other = bytes ^ (LOW * static_cast<uint64_t>(piece));
        squares |= packBytes(~((((other & SEVEN) + SEVEN) | other) >> 7) & LOW) << (8 * rank);
    }
    return squares;
}

#endif

// The side's view of the position's square sets.
template <int SIDE>
static Occupancy occupancyOf(const Position& position) {
    const SquareSets& sets = position.sets;
    const uint64_t own = SIDE == WHITE ? sets.white : sets.black;
    return {sets.occupied, SIDE == WHITE ? sets.black : sets.white, own, sets.pawns & own};
}

constexpr uint64_t FILE_A = 0x0101010101010101ull;
constexpr uint64_t FILE_H = FILE_A << 7;

// The squares that the side's pawns on `pawns` strike towards the a-file and
// towards the h-file.
template <int SIDE>
static uint64_t pawnStrikesWest(uint64_t pawns) {
    return SIDE == WHITE ? (pawns & ~FILE_A) >> 9 : (pawns & ~FILE_A) << 7;
}

template <int SIDE>
static uint64_t pawnStrikesEast(uint64_t pawns) {
    return SIDE == WHITE ? (pawns & ~FILE_H) >> 7 : (pawns & ~FILE_H) << 9;
}

// The pawns that have a capture, en passant included, or stand one step from
// promotion: the only pawns with a move in captures-only mode.
template <int SIDE>
static uint64_t pawnsWithCaptures(const Position& position, const Occupancy& occupancy) {
    constexpr uint64_t SEVENTH_RANK = SIDE == WHITE ? 0xFFull << 8 : 0xFFull << 48;
    const int ep = captureTables.bitOf[position.epSquare];
    const uint64_t targets = occupancy.enemy | (ep >= 0 ? 1ull << ep : 0);
    const uint64_t pawns = occupancy.ownPawns;
    // A pawn strikes a target when the target, seen from it backwards, strikes it.
    const uint64_t west = SIDE == WHITE ? (targets & ~FILE_H) << 9 : (targets & ~FILE_H) >> 7;
    const uint64_t east = SIDE == WHITE ? (targets & ~FILE_A) << 7 : (targets & ~FILE_A) >> 9;
    return pawns & (SEVENTH_RANK | west | east);
}

// The nearest of the squares `blockers` (not none) along a ray of `step`: the
// lowest bit on a ray that climbs, the highest on one that falls.
static int nearestOnRay(uint64_t blockers, int step) {
    return step > 0 ? std::countr_zero(blockers) : 63 - std::countl_zero(blockers);
}

// The stand-in blocker of a ray with no piece on it: the last square (h1) for
// a ray that climbs, the first (a8) for one that falls, neither of which has a
// ray beyond it that way.
static uint64_t standInBlocker(int step) { return step > 0 ? 1ull << 63 : 1; }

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

// The first piece on each ray that holds an enemy piece at all, kept when it
// is the enemy's; the piece's word is built only when there is a capture to
// write.
template <int SIDE, bool SCORED, int RAYS>
static Move* addSlideCaptures(Move* out, const uint8_t* board, const Occupancy& occupancy, int from,
                              const uint64_t* rays, const int* steps) {
    const Move* captures = capturesFor<SIDE>();
    int targets[RAYS];
    int found = 0;
#pragma GCC unroll 8
    for (int i = 0; i < RAYS; i++) {
        if ((rays[i] & occupancy.enemy) == 0) continue;
        const int first = nearestOnRay(rays[i] & occupancy.occupied, steps[i]);
        targets[found] = first;
        found += (occupancy.enemy >> first) & 1;
    }
    if (found == 0) return out;
    const PieceWord piece = pieceWord<SIDE, SCORED>(board, from);
    for (int i = 0; i < found; i++) {
        const int to = squareOf(targets[i]);
        *out++ = wordTo<SIDE, SCORED>(piece, to, captures[board[to]]);
    }
    return out;
}

// A slider with no enemy piece anywhere on its lines is done at once.
template <int SIDE, bool SCORED>
[[gnu::always_inline]] inline static Move* addPieceCaptures(Move* out, const Position& position,
                                                            const Occupancy& occupancy, int from,
                                                            int kind) {
    const uint8_t* board = position.board;
    const Move* captures = capturesFor<SIDE>();
    const int bit = captureTables.bitOf[from];
    if (kind == PAWN) return addPawnMoves<SIDE, CAPTURES_ONLY, SCORED>(out, position, from);
    if (kind == KNIGHT) {
        const uint64_t targets = captureTables.knight[bit] & occupancy.enemy;
        if (targets == 0) return out;
        return addCapturesUp<SIDE, SCORED>(out, captures, board,
                                           pieceWord<SIDE, SCORED>(board, from), targets);
    }
    if (kind == KING) {
        // The king's steps go up (+1, +9, +10, +11), then down (-1, -9, -10, -11).
        const uint64_t targets = captureTables.king[bit] & occupancy.enemy;
        if (targets == 0) return out;
        const PieceWord piece = pieceWord<SIDE, SCORED>(board, from);
        const uint64_t above = targets & (~0ull << bit);
        out = addCapturesUp<SIDE, SCORED>(out, captures, board, piece, above);
        return addCapturesDown<SIDE, SCORED>(out, captures, board, piece, targets & ~above);
    }
    const uint64_t lines = kind == BISHOP ? captureTables.diagonals[bit]
                           : kind == ROOK
                               ? captureTables.straights[bit]
                               : captureTables.diagonals[bit] | captureTables.straights[bit];
    if ((lines & occupancy.enemy) == 0) return out;
    if (kind == BISHOP)
        return addSlideCaptures<SIDE, SCORED, 4>(out, board, occupancy, from,
                                                 captureTables.bishopRays[bit], bishopSteps);
    if (kind == ROOK)
        return addSlideCaptures<SIDE, SCORED, 4>(out, board, occupancy, from,
                                                 captureTables.rookRays[bit], rookSteps);
    return addSlideCaptures<SIDE, SCORED, 8>(out, board, occupancy, from,
                                             captureTables.queenRays[bit], queenSteps);
}

// Walks the side's pieces in ascending square order, eight squares at a
// time, visiting only those whose byte carries the side's colour bit (a
// word's low byte is its first square). A piece that starts within the
// list's capacity writes all its moves, into the room past it if need be;
// the moves past the capacity are dropped.
template <int SIDE, int MODE, bool SCORED>
static int generateAllFor(Move* moves, const Position& position, int kingAttacked) {
    static_assert(std::endian::native == std::endian::little);
    constexpr uint64_t SIDE_BITS = 0x0101010101010101ull * SIDE;
    Move* out = moves;
    Move* const end = moves + MAX_MOVES;
    for (int first = 20; first < 100; first += 8) {
        uint64_t squares;
        memcpy(&squares, position.board + first, sizeof squares);
        for (uint64_t own = squares & SIDE_BITS; own != 0; own &= own - 1) {
            const int square = first + std::countr_zero(own) / 8;
            const int kind = position.board[square] ^ SIDE;
            if (kind > KING) continue;
            if (out >= end) return MAX_MOVES;
            out = addPieceMoves<SIDE, MODE, SCORED>(out, position, square, kind, kingAttacked);
        }
    }
    return out - moves < MAX_MOVES ? static_cast<int>(out - moves) : MAX_MOVES;
}

// The most moves the generator gives one piece of each kind.
static const int mostMovesOf[8] = {4, 8, 13, 14, 27, 10, 0, 0};

// The number of set bits, without the processor's own count, which the
// plain build does not assume.
static int bitCount(uint64_t bits) {
    bits -= (bits >> 1) & 0x5555555555555555ull;
    bits = (bits & 0x3333333333333333ull) + ((bits >> 2) & 0x3333333333333333ull);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<int>((bits * 0x0101010101010101ull) >> 56);
}

// Captures only: the same walk over the side's square set, passing over the
// pawns that have nothing to take or promote, with the same capacity rule.
// With BOUND, `most` receives a bound on the length of the whole list.
template <int SIDE, bool SCORED, bool BOUND>
static int generateCapturesFor(Move* moves, const Position& position, int& most) {
    Move* out = moves;
    Move* const end = moves + MAX_MOVES;
    const Occupancy occupancy = occupancyOf<SIDE>(position);
    if (BOUND) most = 4 * bitCount(occupancy.ownPawns);
    uint64_t visit =
        (occupancy.own & ~occupancy.ownPawns) | pawnsWithCaptures<SIDE>(position, occupancy);
    for (; visit != 0; visit &= visit - 1) {
        const int square = squareOf(std::countr_zero(visit));
        const int kind = position.board[square] ^ SIDE;
        if (kind > KING) continue;
        if (BOUND) most += kind == PAWN ? 0 : mostMovesOf[kind];
        if (out >= end) return MAX_MOVES;
        out = addPieceCaptures<SIDE, SCORED>(out, position, occupancy, square, kind);
    }
    return out - moves < MAX_MOVES ? static_cast<int>(out - moves) : MAX_MOVES;
}

template <int SIDE, int MODE, bool SCORED>
static int generateFor(Move* moves, const Position& position, int kingAttacked) {
    int unused;
    return MODE == CAPTURES_ONLY
               ? generateCapturesFor<SIDE, SCORED, false>(moves, position, unused)
               : generateAllFor<SIDE, MODE, SCORED>(moves, position, kingAttacked);
}

template <int MODE, bool SCORED>
static void generate(MoveList& list, const Position& position, int kingAttacked) {
    list.capturesOnly = MODE == CAPTURES_ONLY;
    list.sourcePosition = &position;
    list.count = position.sideToMove == WHITE
                     ? generateFor<WHITE, MODE, SCORED>(list.moves, position, kingAttacked)
                     : generateFor<BLACK, MODE, SCORED>(list.moves, position, kingAttacked);
}

void generateMoves(MoveList& list, const Position& position, int capturesOnly) {
    if (capturesOnly)
        generate<CAPTURES_ONLY, false>(list, position, -1);
    else
        generate<ALL_MOVES, false>(list, position, -1);
}

void generateScoredMoves(MoveList& list, const Position& position, int capturesOnly) {
    if (capturesOnly)
        generate<CAPTURES_ONLY, true>(list, position, -1);
    else
        generate<ALL_MOVES, true>(list, position, -1);
}

void generateAllScoredMoves(MoveList& list, const Position& position, bool inCheck) {
    generate<ALL_MOVES, true>(list, position, inCheck);
}

bool generateScoredCapturesFirst(MoveList& list, const Position& position) {
    int most = 0;
    list.capturesOnly = 1;
    list.sourcePosition = &position;
    list.count = position.sideToMove == WHITE
                     ? generateCapturesFor<WHITE, true, true>(list.moves, position, most)
                     : generateCapturesFor<BLACK, true, true>(list.moves, position, most);
    return most < MAX_MOVES;
}

void generateScoredQuiets(MoveList& list, const Position& position, bool inCheck) {
    generate<QUIETS_ONLY, true>(list, position, inCheck);
}

// The own pieces pinned to the king on bit `king`: along each line, the
// first piece is the mover's and the second an enemy slider striking along it.
template <int SIDE>
static uint64_t pinnedOf(const uint8_t* board, const Occupancy& sets, int king) {
    constexpr int ENEMY = SIDE ^ COLOUR_SWAP;
    uint64_t pinned = 0;
    for (int i = 0; i < 8; i++) {
        uint64_t blockers = captureTables.queenRays[king][i] & sets.occupied;
        if (blockers == 0) continue;
        const int first = nearestOnRay(blockers, queenSteps[i]);
        if (!((sets.own >> first) & 1)) continue;
        blockers &= ~(1ull << first);
        if (blockers == 0) continue;
        const int second = nearestOnRay(blockers, queenSteps[i]);
        if (slidesAlong(board[squareOf(second)], ENEMY, queenSteps[i])) pinned |= 1ull << first;
    }
    return pinned;
}

// The pawns that are not pinned, all at once: every push and capture is
// legal; en passant, which takes a second pawn off the board, is made and
// tested.
template <int SIDE>
static int countPawnMoves(const Position& position, const Occupancy& sets, uint64_t pawns) {
    constexpr uint64_t THIRD_RANK = SIDE == WHITE ? 0xFFull << 40 : 0xFFull << 16;
    const uint64_t empty = ~sets.occupied;
    const int ep = captureTables.bitOf[position.epSquare];
    const uint64_t epBit = ep >= 0 ? 1ull << ep : 0;
    const uint64_t targets = sets.enemy & ~epBit;
    const uint64_t pushes = (SIDE == WHITE ? pawns >> 8 : pawns << 8) & empty;
    const uint64_t doubles =
        (SIDE == WHITE ? (pushes & THIRD_RANK) >> 8 : (pushes & THIRD_RANK) << 8) & empty;
    const uint64_t left = pawnStrikesWest<SIDE>(pawns), right = pawnStrikesEast<SIDE>(pawns);
    int legal = bitCount(pushes | doubles | (left & targets)) + bitCount(right & targets);
    if ((left | right) & epBit) {
        constexpr int FORWARD = SIDE == WHITE ? -10 : 10;
        for (int from : {position.epSquare - FORWARD - 1, position.epSquare - FORWARD + 1}) {
            const int bit = captureTables.bitOf[from];
            if (bit >= 0 && ((pawns >> bit) & 1))
                legal +=
                    leavesKingSafe(position, makeMoveWord(from, position.epSquare, PROMOTE_QUEEN));
        }
    }
    return legal;
}

// A knight, bishop, rook or queen that is not pinned: every move is legal.
template <int SIDE>
static int countPieceMoves(const uint8_t* board, const Occupancy& sets, int from, int kind) {
    constexpr int ENEMY = SIDE ^ COLOUR_SWAP;
    if (kind == KNIGHT)
        return bitCount(captureTables.knight[captureTables.bitOf[from]] & ~sets.own);
    const int* steps = kind == BISHOP ? bishopSteps : kind == ROOK ? rookSteps : queenSteps;
    const int stepCount = kind == QUEEN ? 8 : 4;
    int legal = 0;
    for (int i = 0; i < stepCount; i++) {
        int to = from + steps[i];
        for (; board[to] == EMPTY; to += steps[i]) legal++;
        legal += (board[to] & ENEMY) != 0;
    }
    return legal;
}

// The squares a slider on `bit` reaches along its rays, the first piece on
// each included; a ray with no piece on it ends on its stand-in blocker.
template <int RAYS>
static uint64_t slideReach(const uint64_t (&rays)[64][RAYS], const int* steps, int bit,
                           uint64_t occupied) {
    uint64_t reach = 0;
    for (int i = 0; i < RAYS; i++) {
        const uint64_t ray = rays[bit][i];
        reach |= ray ^ rays[nearestOnRay((ray & occupied) | standInBlocker(steps[i]), steps[i])][i];
    }
    return reach;
}

// What the enemy strikes, for the king's steps: every square a pawn, a knight
// or the king strikes, and the sliders by the lines they move along.
struct EnemyStrikes {
    uint64_t steps;
    uint64_t diagonal;  // bishops and queens
    uint64_t straight;  // rooks and queens
};

template <int SIDE>
static EnemyStrikes enemyStrikesOf(const Position& position) {
    constexpr int ENEMY = SIDE ^ COLOUR_SWAP;
    const uint8_t* board = position.board;
    const uint64_t pawns = squaresHolding(board, ENEMY + PAWN);
    const int king = ENEMY == WHITE ? position.whiteKingSquare : position.blackKingSquare;
    uint64_t steps = pawnStrikesWest<ENEMY>(pawns) | pawnStrikesEast<ENEMY>(pawns) |
                     captureTables.king[captureTables.bitOf[king]];
    for (uint64_t knights = squaresHolding(board, ENEMY + KNIGHT); knights != 0;
         knights &= knights - 1)
        steps |= captureTables.knight[std::countr_zero(knights)];
    const uint64_t queens = squaresHolding(board, ENEMY + QUEEN);
    return {steps, squaresHolding(board, ENEMY + BISHOP) | queens,
            squaresHolding(board, ENEMY + ROOK) | queens};
}

static bool struck(const EnemyStrikes& enemy, uint64_t occupied, int bit) {
    if ((enemy.steps >> bit) & 1) return true;
    if ((captureTables.diagonals[bit] & enemy.diagonal) &&
        (slideReach(captureTables.bishopRays, bishopSteps, bit, occupied) & enemy.diagonal))
        return true;
    return (captureTables.straights[bit] & enemy.straight) &&
           (slideReach(captureTables.rookRays, rookSteps, bit, occupied) & enemy.straight);
}

// The king out of check: a step is judged on the board as it stands, since
// no slider's ray runs through the king's square; castling is made and tested.
template <int SIDE>
static int countKingMoves(const Position& position, const Occupancy& sets, int king) {
    int legal = 0;
    uint64_t steps = captureTables.king[captureTables.bitOf[king]] & ~sets.own;
    if (steps != 0) {
        const EnemyStrikes enemy = enemyStrikesOf<SIDE>(position);
        for (; steps != 0; steps &= steps - 1)
            legal += !struck(enemy, sets.occupied, std::countr_zero(steps));
    }
    if (bothCastlingsLost<SIDE>(position)) return legal;
    Move castlings[2];
    const Move* end = addCastlingOutOfCheck<SIDE, false>(castlings, position, king);
    for (const Move* m = castlings; m < end; m++) legal += leavesKingSafe(position, *m);
    return legal;
}

// A pinned piece keeps only the moves along its line; en passant is made and
// tested.
template <int SIDE>
static int countPinnedMoves(const Position& position, int king, int from, int kind) {
    Move moves[PIECE_MOVES_MAX];
    const Move* end = addPieceMoves<SIDE, ALL_MOVES, false>(moves, position, from, kind, 0);
    int legal = 0;
    for (const Move* m = moves; m < end; m++) {
        if (kind == PAWN && moveTo(*m) == position.epSquare)
            legal += leavesKingSafe(position, *m);
        else
            legal += onLineFrom(king, from, moveTo(*m));
    }
    return legal;
}

// The moves of the unpinned pieces of one kind standing on `pieces`.
template <int SIDE, int KIND>
static int countKindMoves(const uint8_t* board, const Occupancy& sets, uint64_t pieces) {
    int legal = 0;
    for (; pieces != 0; pieces &= pieces - 1)
        legal += countPieceMoves<SIDE>(board, sets, squareOf(std::countr_zero(pieces)), KIND);
    return legal;
}

// Kind by kind, so that no choice by kind is made piece by piece.
template <int SIDE>
static int countFor(const Position& position) {
    const uint8_t* board = position.board;
    const int king = SIDE == WHITE ? position.whiteKingSquare : position.blackKingSquare;
    const int kingBit = captureTables.bitOf[king];
    if (board[king] != SIDE + KING || squaresHolding(board, SIDE + KING) != 1ull << kingBit)
        return -1;
    const Occupancy sets = occupancyOf<SIDE>(position);
    const uint64_t pinned = pinnedOf<SIDE>(board, sets, kingBit);
    const uint64_t knights = squaresHolding(board, SIDE + KNIGHT),
                   bishops = squaresHolding(board, SIDE + BISHOP);
    const uint64_t rooks = squaresHolding(board, SIDE + ROOK),
                   queens = squaresHolding(board, SIDE + QUEEN);
    const int most = 4 * bitCount(sets.ownPawns) + mostMovesOf[KNIGHT] * bitCount(knights) +
                     mostMovesOf[BISHOP] * bitCount(bishops) + mostMovesOf[ROOK] * bitCount(rooks) +
                     mostMovesOf[QUEEN] * bitCount(queens) + mostMovesOf[KING];
    if (most >= MAX_MOVES) return -1;
    int legal = countPawnMoves<SIDE>(position, sets, sets.ownPawns & ~pinned) +
                countKingMoves<SIDE>(position, sets, king);
    for (uint64_t free = knights & ~pinned; free != 0; free &= free - 1)
        legal += bitCount(captureTables.knight[std::countr_zero(free)] & ~sets.own);
    legal += countKindMoves<SIDE, BISHOP>(board, sets, bishops & ~pinned) +
             countKindMoves<SIDE, ROOK>(board, sets, rooks & ~pinned) +
             countKindMoves<SIDE, QUEEN>(board, sets, queens & ~pinned);
    for (uint64_t held = pinned; held != 0; held &= held - 1) {
        const int square = squareOf(std::countr_zero(held));
        legal += countPinnedMoves<SIDE>(position, king, square, board[square] ^ SIDE);
    }
    return legal;
}

int countLegalMoves(const Position& position) {
    return position.sideToMove == WHITE ? countFor<WHITE>(position) : countFor<BLACK>(position);
}

// Each line's first piece at once, without walking it: a ray with no piece on
// it ends on its stand-in blocker, and then on square 0, off the board. No
// walk's end is a branch to guess.
// The pieces of `side` but its pawns on `candidates` that hold the byte `piece`.
static bool holds(const Position& position, uint64_t candidates, int side, int piece) {
    const SquareSets& sets = position.sets;
    candidates &= (side == WHITE ? sets.white : sets.black) & ~sets.pawns;
    for (; candidates != 0; candidates &= candidates - 1)
        if (position.board[squareOf(std::countr_zero(candidates))] == piece) return true;
    return false;
}

bool leaperStrikes(const Position& position, int square, int attacker) {
    const int bit = captureTables.bitOf[square];
    return holds(position, captureTables.knight[bit], attacker, attacker + KNIGHT) ||
           holds(position, captureTables.king[bit], attacker, attacker + KING);
}

// Each queen step's place in queenSteps, by the step plus 11.
static constexpr int8_t queenStepIndex[23] = {6, 4,  3,  -1, -1, -1, -1, -1, -1, -1, 1, -1,
                                              0, -1, -1, -1, -1, -1, -1, -1, 2,  5,  7};

int firstPieceOnLine(uint64_t occupied, int square, int step) {
    const uint64_t blockers =
        captureTables.queenRays[captureTables.bitOf[square]][queenStepIndex[step + 11]] & occupied;
    return blockers != 0 ? squareOf(nearestOnRay(blockers, step)) : 0;
}

void firstPiecesOnLines(const Position& position, int square, int (&first)[8]) {
    const int bit = captureTables.bitOf[square];
    const uint64_t occupied = position.sets.occupied;
#pragma GCC unroll 8
    for (int i = 0; i < 8; i++) {
        const uint64_t blockers = captureTables.queenRays[bit][i] & occupied;
        const int nearest = nearestOnRay(blockers | standInBlocker(queenSteps[i]), queenSteps[i]);
        first[i] = blockers != 0 ? squareOf(nearest) : 0;
    }
}
