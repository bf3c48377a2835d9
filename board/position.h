// The board, the position record, move words and the constant tables.
#pragma once
#include <cstdint>

#ifdef __wasm_simd128__
#include <wasm_simd128.h>

#include <cstddef>
#include <utility>
#endif

// Piece bytes: a colour bit plus a kind in the low three bits.
constexpr int EMPTY = 0;
constexpr int OFFBOARD = 32;
constexpr int WHITE = 8;
constexpr int BLACK = 16;
constexpr int COLOUR_SWAP = 24;  // colour XOR this gives the other colour

constexpr int PAWN = 0;
constexpr int KNIGHT = 1;
constexpr int BISHOP = 2;
constexpr int ROOK = 3;
constexpr int QUEEN = 4;
constexpr int KING = 5;

constexpr int BOARD_SIZE = 120;

// Squares on the 10 x 12 mailbox that the rules name.
constexpr int SQ_A8 = 21;
constexpr int SQ_D8 = 24;
constexpr int SQ_E8 = 25;
constexpr int SQ_H8 = 28;
constexpr int SQ_A1 = 91;
constexpr int SQ_D1 = 94;
constexpr int SQ_E1 = 95;
constexpr int SQ_H1 = 98;

// The playable squares lie between these two, border columns included.
constexpr int FIRST_SQUARE = SQ_A8;
constexpr int LAST_SQUARE = SQ_H1;

// castleLost bits: a right is gone once its bit is set.
constexpr int CASTLE_WHITE_QUEENSIDE = 1;
constexpr int CASTLE_WHITE_KINGSIDE = 2;
constexpr int CASTLE_BLACK_QUEENSIDE = 4;
constexpr int CASTLE_BLACK_KINGSIDE = 8;
constexpr int CASTLE_ALL_LOST = 15;

// The playable squares as sets, one bit a square from a8 (bit 0) to h1
// (bit 63), read from the board's bytes and kept with them as moves are
// made, so that the generator and the attack tests need not gather them:
// every byte but EMPTY, the bytes with the white or the black bit, and the
// pawns of either colour. Aligned as the position's other fields, so that
// the position holds no padding bytes and compares whole.
struct [[gnu::packed, gnu::aligned(4)]] SquareSets {
    uint64_t occupied;
    uint64_t white;
    uint64_t black;
    uint64_t pawns;
};

struct Position {
    uint8_t board[BOARD_SIZE];
    int sideToMove;
    int pcsqScore;
    int epSquare;
    int castleLost;
    int whiteKingSquare;
    int blackKingSquare;
    int whitePieceMaterial;
    int blackPieceMaterial;
    int gamePly;
    SquareSets sets;
};

#ifdef __wasm_simd128__
template <size_t... PIECE>
inline void copySixteens(char* to, const char* from, std::index_sequence<PIECE...>) {
    const v128_t piece[] = {wasm_v128_load(from + 16 * PIECE)...};
    (wasm_v128_store(to + 16 * PIECE, piece[PIECE]), ...);
}
#endif

// `to` becomes a copy of `from`, as the search makes one for every move it
// tries. WebAssembly copies a record this long with memory.copy, a call out
// of the module's code; there it is copied in 16-byte pieces instead, written
// out one by one so that the compiler cannot fold them back into that call.
inline void copyPosition(Position& to, const Position& from) {
#ifdef __wasm_simd128__
    constexpr size_t PIECES = sizeof(Position) / 16, REST = sizeof(Position) % 16;
    char* target = reinterpret_cast<char*>(&to);
    const char* source = reinterpret_cast<const char*>(&from);
    copySixteens(target, source, std::make_index_sequence<PIECES>());
    if constexpr (REST > 0) __builtin_memcpy(target + 16 * PIECES, source + 16 * PIECES, REST);
#else
    to = from;
#endif
}

// A move word: from (bits 0-6), to (7-13), promotion field (14-15),
// ordering key (16 and up). 0 is no move.
using Move = int32_t;

constexpr int PROMOTE_QUEEN = 3;

// Scores, in centipawns. A side mated at ply p scores p - MATE_SCORE; beyond
// MATE_THRESHOLD in size a score is a mate.
constexpr int MATE_SCORE = 20000;
constexpr int MATE_THRESHOLD = 18000;

inline int moveFrom(Move m) { return m & 127; }
inline int moveTo(Move m) { return (m >> 7) & 127; }
inline int movePromotion(Move m) { return (m >> 14) & 3; }
inline Move makeMoveWord(int from, int to, int promotion) {
    return from + (to << 7) + (promotion << 14);
}

// Each board square's bit in the square sets; none off the playable squares
// (and past the board, where a move word's square may point).
struct SquareMasks {
    uint64_t mask[128];
};

constexpr SquareMasks buildSquareMasks() {
    SquareMasks masks{};
    for (int rank = 0; rank < 8; rank++)
        for (int file = 0; file < 8; file++)
            masks.mask[FIRST_SQUARE + 10 * rank + file] = 1ull << (8 * rank + file);
    return masks;
}

inline constexpr SquareMasks squareMasks = buildSquareMasks();

// The square sets read afresh from the whole board; after any change to the
// board but a move made.
void fillSquareSets(Position& position);

// The bits of the squares in `squares` set for the byte `byte`, as for every
// square it stands on.
[[gnu::always_inline]] inline void setSquareBits(SquareSets& sets, uint64_t squares,
                                                 unsigned byte) {
    sets.occupied |= byte != EMPTY ? squares : 0;
    sets.white |= (byte & WHITE) != 0 ? squares : 0;
    sets.black |= (byte & BLACK) != 0 ? squares : 0;
    sets.pawns |= byte == WHITE + PAWN || byte == BLACK + PAWN ? squares : 0;
}

[[gnu::always_inline]] inline void clearSquareBits(SquareSets& sets, uint64_t squares) {
    sets.occupied &= ~squares;
    sets.white &= ~squares;
    sets.black &= ~squares;
    sets.pawns &= ~squares;
}

// One square's bits read afresh from its byte.
[[gnu::always_inline]] inline void refreshSquare(Position& position, int square) {
    const uint64_t mask = squareMasks.mask[square];
    clearSquareBits(position.sets, mask);
    setSquareBits(position.sets, mask, position.board[square]);
}

extern const int pieceValue[8];
extern const int pieceMaterial[8];
extern const uint8_t initialBoard[BOARD_SIZE];

extern const int kingSteps[8];
// The sliders' steps in the header, so that every unit's compiler knows
// each step where a loop over the lines is written out.
inline constexpr int queenSteps[8] = {1, -1, 9, -9, -10, 10, -11, 11};
inline constexpr int rookSteps[4] = {1, -1, -10, 10};
inline constexpr int bishopSteps[4] = {9, -9, -11, 11};
extern const int knightSteps[8];
extern const int pawnSteps[8];  // white's four, then black's four
