/*
 * Turns FEN text into a Position by walking one pointer through the fields in order: placement,
 * side to move, castling, en passant, counters. Placement must come first, since scanFields then
 * derives the score, king squares and material from the finished board. Only the placement field
 * can make a load fail; later fields fall back to defaults when absent.
 */
#include "tools/fen.h"

#include <cstdlib>
#include <cstring>

#include "board/eval.h"
#include "board/game.h"

static int pieceByteOf(char c) {
    const char* letters = "pnbrqk";
    const char* hit = strchr(letters, c | 32);
    if (!hit || c == 0) return -1;
    int kind = static_cast<int>(hit - letters);
    return (c >= 'a' ? BLACK : WHITE) + kind;
}

void scanFields(const Position& position, int& pcsqScore, int& whiteKing, int& blackKing,
                int& whiteMaterial, int& blackMaterial) {
    pcsqScore = whiteMaterial = blackMaterial = 0;
    whiteKing = blackKing = 0;
    // Squares are 10 * row + column, so 21 is a8 and 98 is h1; the border squares in between hold
    // OFFBOARD. A king that is not found leaves its square at 0.
    for (int square = 21; square <= 98; square++) {
        int piece = position.board[square];
        if (piece == EMPTY || piece == OFFBOARD) continue;
        pcsqScore += pstEntry(piece, square);
        if (piece & WHITE) whiteMaterial += pieceMaterial[piece & 7];
        if (piece & BLACK) blackMaterial += pieceMaterial[piece & 7];
        if (piece == WHITE + KING) whiteKing = square;
        if (piece == BLACK + KING) blackKing = square;
    }
}

// Advances the caller's pointer to the space that ends the field. Digits only move the column, so
// the board must already be empty.
static bool placePieces(Position& position, const char*& p) {
    int row = 2, column = 1;
    for (; *p && *p != ' '; p++) {
        if (*p == '/') {
            row++;
            column = 1;
        } else if (*p >= '1' && *p <= '8') {
            column += *p - '0';
        } else {
            int piece = pieceByteOf(*p);
            if (piece < 0 || row > 9 || column > 8) return false;
            position.board[10 * row + column++] = static_cast<uint8_t>(piece);
        }
    }
    return row == 9;
}

static int castleLostOf(const char* rights) {
    // A set bit means a right is gone: "Kq" clears 2 and 4, leaving 9, and "-" leaves 15.
    int lost = 15;
    for (; *rights && *rights != ' '; rights++) {
        if (*rights == 'Q') lost &= ~1;
        if (*rights == 'K') lost &= ~2;
        if (*rights == 'q') lost &= ~4;
        if (*rights == 'k') lost &= ~8;
    }
    return lost;
}

bool loadFen(Position& position, const char* fen) {
    resetGame(position);
    for (int square = 21; square <= 98; square++)
        if (square % 10 >= 1 && square % 10 <= 8) position.board[square] = EMPTY;
    const char* p = fen;
    // On failure the position is already reset and partly filled.
    if (!placePieces(position, p)) return false;
    while (*p == ' ') p++;
    position.sideToMove = *p == 'b' ? BLACK : WHITE;
    while (*p && *p != ' ') p++;
    while (*p == ' ') p++;
    position.castleLost = castleLostOf(p);
    while (*p && *p != ' ') p++;
    while (*p == ' ') p++;
    position.epSquare = 0;
    if (p[0] >= 'a' && p[0] <= 'h' && p[1] >= '1' && p[1] <= '8')
        position.epSquare = (p[0] - 'a' + 1) + 10 * (10 - (p[1] - '0'));
    while (*p && *p != ' ') p++;
    // The half-move clock is skipped: the engine keeps no fifty-move count.
    int fullMoves = 1;
    char* end;
    strtol(p, &end, 10);
    // With no clock digits the move number stays 1; a missing move number reads as 0, which the
    // range check turns into 1.
    if (end != p) fullMoves = static_cast<int>(strtol(end, nullptr, 10));
    // The ply indexes the game record and the key history: keep it inside them.
    if (fullMoves < 1 || fullMoves > MAX_GAME_MOVES / 2) fullMoves = 1;
    // Black to move at move 3 gives ply 5.
    position.gamePly = 2 * (fullMoves - 1) + (position.sideToMove == BLACK ? 1 : 0);
    scanFields(position, position.pcsqScore, position.whiteKingSquare, position.blackKingSquare,
               position.whitePieceMaterial, position.blackPieceMaterial);
    return true;
}
