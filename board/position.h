// The board, the position record, move words and the constant tables.
#pragma once
#include <cstdint>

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
};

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

extern const int pieceValue[8];
extern const int pieceMaterial[8];
extern const uint8_t initialBoard[BOARD_SIZE];

extern const int kingSteps[8];
extern const int queenSteps[8];
extern const int rookSteps[4];
extern const int bishopSteps[4];
extern const int knightSteps[8];
extern const int pawnSteps[8];  // white's four, then black's four
