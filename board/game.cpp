#include "board/game.h"

#include <cstring>

#include "board/eval.h"
#include "board/makemove.h"
#include "frontend/log.h"
#include "board/keys.h"

Move gameMoves[MAX_GAME_MOVES];

bool playMove(Position& game, Move move) {
    if (game.gamePly < 0 || game.gamePly >= MAX_GAME_MOVES) return false;
    gameMoves[game.gamePly] = move;
    makeMove(game, move);
    hashHistory[game.gamePly] = positionKey(game);
    writeBoardLog(game);
    return true;
}

static void buildCastleMask() {
    memset(castleMask, 0, sizeof castleMask);
    castleMask[SQ_A1] = CASTLE_WHITE_QUEENSIDE;
    castleMask[SQ_H1] = CASTLE_WHITE_KINGSIDE;
    castleMask[SQ_E1] = CASTLE_WHITE_QUEENSIDE | CASTLE_WHITE_KINGSIDE;
    castleMask[SQ_A8] = CASTLE_BLACK_QUEENSIDE;
    castleMask[SQ_H8] = CASTLE_BLACK_KINGSIDE;
    castleMask[SQ_E8] = CASTLE_BLACK_QUEENSIDE | CASTLE_BLACK_KINGSIDE;
}

void resetGame(Position& position) {
    memcpy(position.board, initialBoard, sizeof position.board);
    position.sideToMove = WHITE;
    position.pcsqScore = 0;
    position.epSquare = 0;
    position.castleLost = 0;
    position.whiteKingSquare = SQ_E1;
    position.blackKingSquare = SQ_E8;
    position.whitePieceMaterial = 3312;
    position.blackPieceMaterial = 3312;
    position.gamePly = 0;
    buildCastleMask();
    buildPieceSquareTable();
}

void replayGame(Position& position, int count) {
    resetGame(position);
    if (count > MAX_GAME_MOVES) count = MAX_GAME_MOVES;
    for (int i = 0; i < count; i++) makeMove(position, gameMoves[i]);
}
