#include "board/makemove.h"

#include "board/eval.h"
#include "board/notation.h"

int castleMask[BOARD_SIZE];

static void loseMaterial(Position& position, int pieceByte) {
    if (pieceByte & WHITE)
        position.whitePieceMaterial -= pieceMaterial[pieceByte & 7];
    else
        position.blackPieceMaterial -= pieceMaterial[pieceByte & 7];
}

static void gainMaterial(Position& position, int pieceByte) {
    if (pieceByte & WHITE)
        position.whitePieceMaterial += pieceMaterial[pieceByte & 7];
    else
        position.blackPieceMaterial += pieceMaterial[pieceByte & 7];
}

// The pawn's own consequences: promotion, en-passant capture, and the new
// en-passant square.
static void finishPawnStep(Position& position, int pawn, int from, int to, int promotion) {
    if (isBackRank(to)) {
        int promoted = pawn + promotion + 1;
        position.board[to] = static_cast<uint8_t>(promoted);
        refreshSquare(position, to);
        gainMaterial(position, promoted);
        position.pcsqScore += pstEntry(promoted, to) - pstEntry(pawn, to);
    }
    if (to == position.epSquare) {
        int passed = from - fileOf(from) + fileOf(to);
        position.pcsqScore -= pstEntry(position.board[passed], passed);
        position.board[passed] = EMPTY;
        refreshSquare(position, passed);
    }
    int distance = to - from;
    position.epSquare = (distance == 20 || distance == -20) ? (from + to) / 2 : 0;
}

void movePiece(Position& position, int from, int to, int promotion) {
    int piece = position.board[from];
    int captured = position.board[to];
    position.pcsqScore += pstEntry(piece, to) - pstEntry(piece, from);
    if (captured != EMPTY) {
        position.pcsqScore -= pstEntry(captured, to);
        loseMaterial(position, captured);
    }
    position.board[to] = static_cast<uint8_t>(piece);
    position.board[from] = EMPTY;
    // Both squares are cleared; `to` then takes the piece, unless it is `from`.
    const uint64_t fromMask = squareMasks.mask[from];
    const uint64_t toMask = from == to ? 0 : squareMasks.mask[to];
    clearSquareBits(position.sets, fromMask | toMask);
    setSquareBits(position.sets, toMask, static_cast<unsigned>(piece));
    if (piece == WHITE + KING) position.whiteKingSquare = to;
    if (piece == BLACK + KING) position.blackKingSquare = to;
    if ((piece & 7) != PAWN) {
        position.epSquare = 0;
        return;
    }
    finishPawnStep(position, piece, from, to, promotion);
}

// The rook's step of a castling. A two-column king move that only an
// unvalidated opponent can send may point the rook's corner at the border;
// the border byte must never be moved onto the board.
static void moveCastlingRook(Position& position, int corner, int to) {
    if (position.board[corner] == OFFBOARD) return;
    movePiece(position, corner, to, 0);
}

void makeMove(Position& position, Move move) {
    int from = moveFrom(move);
    int to = moveTo(move);
    int promotion = movePromotion(move);
    bool king = (position.board[from] & 7) == KING;
    position.sideToMove ^= COLOUR_SWAP;
    position.gamePly++;
    position.castleLost |= castleMask[from] | castleMask[to];
    movePiece(position, from, to, promotion);
    if (king && to == from - 2)
        moveCastlingRook(position, from - 4, from - 1);
    else if (king && to == from + 2)
        moveCastlingRook(position, from + 3, from + 1);
}
