/*
 * Fills pieceSquareTable so that a position can be scored by additions alone. Entries are counted
 * from white's side, with black's negated, and buildPieceSquareTable must run before a table entry
 * is read.
 */
#include "board/eval.h"

int pieceSquareTable[PST_ROWS * 128];

static const int pawnFileBonus[10] = {0, 1, 2, 2, 3, 3, 2, 1, 1, 0};
static const int pieceFileBonus[10] = {0, -6, -3, -1, 0, 0, -1, -3, -6, 0};
static const int kingFileBonus[10] = {0, 8, 12, 5, 0, 0, 5, 14, 9, 0};

// Positional bonus of a piece of kind `kind` on file f, rank r (both 1..8),
// counted from its own side.
static int bonus(int kind, int f, int r) {
    switch (kind) {
    case PAWN: return r * pawnFileBonus[f];
    case ROOK: return pieceFileBonus[f];
    // A king's place is scored from the four phase rows, so its own row holds just pieceValue.
    case KING: return 0;
    default: return pieceFileBonus[f] - (r == 1 ? 8 : 0);
    }
}

void buildPieceSquareTable() {
    for (int square = FIRST_SQUARE; square <= LAST_SQUARE; square++) {
        int f = square % 10;
        if (f < 1 || f > 8) continue;
        int r = 10 - square / 10;
        for (int kind = 0; kind < 8; kind++) {
            pieceSquareTable[((WHITE + kind) << 7) + square] = pieceValue[kind] + bonus(kind, f, r);
            // Black's rank is mirrored: a pawn on e5 has 9 - 5 = 4 and bonus 4 * 3 = 12,
            // cancelling a white pawn on e4.
            pieceSquareTable[((BLACK + kind) << 7) + square] =
                -(pieceValue[kind] + bonus(kind, f, 9 - r));
        }
        pieceSquareTable[(KING_MIDDLE_WHITE << 7) + square] = kingFileBonus[f] - 2 * r;
        pieceSquareTable[(KING_MIDDLE_BLACK << 7) + square] = -(kingFileBonus[f] - 2 * (9 - r));
        pieceSquareTable[(KING_END_WHITE << 7) + square] = 2 * pieceFileBonus[f];
        pieceSquareTable[(KING_END_BLACK << 7) + square] = -2 * pieceFileBonus[f];
    }
}
