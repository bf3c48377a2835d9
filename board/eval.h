// Piece-square tables and the static evaluation.
#pragma once
#include "board/position.h"

constexpr int ENDGAME_MATERIAL = 1400;

// Row b holds piece byte b; rows 0..3 hold the king tables by phase.
constexpr int PST_ROWS = 24;
extern int pieceSquareTable[PST_ROWS * 128];

inline int pstEntry(int pieceByte, int square) {
    return pieceSquareTable[(pieceByte << 7) + square];
}

void buildPieceSquareTable();
int whiteViewScore(const Position& position);
int evaluate(const Position& position);
