// Piece-square tables and the static evaluation.
#pragma once
#include "board/position.h"

constexpr int ENDGAME_MATERIAL = 1400;

// Row b holds piece byte b; rows 0..3 hold the king tables by phase.
constexpr int PST_ROWS = 24;
constexpr int KING_MIDDLE_WHITE = 0;
constexpr int KING_MIDDLE_BLACK = 1;
constexpr int KING_END_WHITE = 2;
constexpr int KING_END_BLACK = 3;
extern int pieceSquareTable[PST_ROWS * 128];

inline int pstEntry(int pieceByte, int square) {
    return pieceSquareTable[(pieceByte << 7) + square];
}

void buildPieceSquareTable();

// The score from white's side: the pieces on their squares, and each king on
// its middlegame or endgame table by the material left. Inline: the search
// scores most of its nodes with it.
inline int whiteViewScore(const Position& position) {
    const bool endgame = position.whitePieceMaterial < ENDGAME_MATERIAL &&
                         position.blackPieceMaterial < ENDGAME_MATERIAL;
    const int whiteRow = endgame ? KING_END_WHITE : KING_MIDDLE_WHITE;
    const int blackRow = endgame ? KING_END_BLACK : KING_MIDDLE_BLACK;
    return position.pcsqScore + pstEntry(whiteRow, position.whiteKingSquare) +
           pstEntry(blackRow, position.blackKingSquare);
}

inline int evaluate(const Position& position) {
    const int score = whiteViewScore(position);
    return position.sideToMove == WHITE ? score : -score;
}

// evaluate() of the position that `move` leads to, for a move that is neither
// a king move, en passant nor a promotion, found without making it.
inline int evaluateAfterPlainMove(const Position& before, Move move) {
    const int from = moveFrom(move), to = moveTo(move);
    const int piece = before.board[from], captured = before.board[to];
    int pcsq = before.pcsqScore + pstEntry(piece, to) - pstEntry(piece, from);
    int whiteMaterial = before.whitePieceMaterial, blackMaterial = before.blackPieceMaterial;
    if (captured != EMPTY) {
        pcsq -= pstEntry(captured, to);
        // Values, not a chosen variable: written through a choice of two,
        // both would live in memory instead of registers.
        const int lost = pieceMaterial[captured & 7];
        whiteMaterial -= captured & WHITE ? lost : 0;
        blackMaterial -= captured & WHITE ? 0 : lost;
    }
    const bool endgame = whiteMaterial < ENDGAME_MATERIAL && blackMaterial < ENDGAME_MATERIAL;
    const int score =
        pcsq + pstEntry(endgame ? KING_END_WHITE : KING_MIDDLE_WHITE, before.whiteKingSquare) +
        pstEntry(endgame ? KING_END_BLACK : KING_MIDDLE_BLACK, before.blackKingSquare);
    return before.sideToMove == WHITE ? -score : score;
}
