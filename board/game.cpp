/*
 * Keeps the record of the game: its base position, the moves played and a key for each position
 * reached. A new game sets the base first and then resets the working position from it; moves are
 * then added through recordMove, and replayGame rebuilds an earlier position from base and moves.
 */
#include "board/game.h"

#include <cstring>

#include "board/eval.h"
#include "board/keys.h"
#include "board/makemove.h"

// The key history holds a search's line above the longest game's keys.
static_assert(HISTORY_ENTRIES >= GAME_RECORD_MOVES + 512);

GameRecord gameRecord;
// These references are other names for parts of gameRecord, not copies.
Move (&gameMoves)[GAME_RECORD_MOVES] = gameRecord.moves;
Position& gameBase = gameRecord.base;
uint64_t (&hashHistory)[HISTORY_ENTRIES] = gameRecord.keys;

bool recordMove(GameRecord& record, Position& game, Move move) {
    // A full record refuses the move before anything is changed.
    if (game.gamePly < 0 || game.gamePly >= GAME_RECORD_MOVES) return false;
    record.moves[game.gamePly] = move;
    makeMove(game, move);
    // The move is stored under the ply before makeMove, the key under the ply after it.
    record.keys[game.gamePly] = positionKey(game);
    return true;
}

bool playMove(Position& game, Move move) { return recordMove(gameRecord, game, move); }

static void buildCastleMask() {
    memset(castleMask, 0, sizeof castleMask);
    castleMask[SQ_A1] = CASTLE_WHITE_QUEENSIDE;
    castleMask[SQ_H1] = CASTLE_WHITE_KINGSIDE;
    castleMask[SQ_E1] = CASTLE_WHITE_QUEENSIDE | CASTLE_WHITE_KINGSIDE;
    castleMask[SQ_A8] = CASTLE_BLACK_QUEENSIDE;
    castleMask[SQ_H8] = CASTLE_BLACK_KINGSIDE;
    castleMask[SQ_E8] = CASTLE_BLACK_QUEENSIDE | CASTLE_BLACK_KINGSIDE;
}

static void setStandardArray(Position& position) {
    memcpy(position.board, initialBoard, sizeof position.board);
    position.sideToMove = WHITE;
    // Exact for this array: each black man cancels the white one on its file.
    position.pcsqScore = 0;
    position.epSquare = 0;
    position.castleLost = 0;
    position.whiteKingSquare = SQ_E1;
    position.blackKingSquare = SQ_E8;
    position.whitePieceMaterial = 3312;
    position.blackPieceMaterial = 3312;
    position.gamePly = 0;
    fillSquareSets(position);
}

void copyBase(const GameRecord& record, Position& position) {
    if (record.baseSetUp)
        position = record.base;
    else
        setStandardArray(position);
}

void copyGameBase(Position& position) { copyBase(gameRecord, position); }

void resetGame(Position& position) {
    copyGameBase(position);
    buildCastleMask();
    buildPieceSquareTable();
}

void replayGame(Position& position, int count) {
    resetGame(position);
    if (count > GAME_RECORD_MOVES) count = GAME_RECORD_MOVES;
    // makeMove is called directly, so the recorded moves and keys stay as they are. The reset must
    // come first, as it also builds the tables.
    for (int i = 0; i < count; i++) makeMove(position, gameMoves[i]);
}

void newGame(Position& position) {
    gameRecord.baseSetUp = false;
    gameRecord.baseHalfmoves = 0;
    hashHistory[0] = 0;
    resetGame(position);
}

// A set-up base is a game position like any other: its key stands at ply 0,
// where the standard start keeps none.
void newGameFrom(Position& position, const Position& base, int halfmoveClock) {
    gameBase = base;
    gameBase.gamePly = 0;
    // Must be set before resetGame, or copyBase would give the standard array.
    gameRecord.baseSetUp = true;
    gameRecord.baseHalfmoves = halfmoveClock;
    resetGame(position);
    hashHistory[0] = isStandardStart(position) ? 0 : positionKey(position);
}

bool isStandardStart(const Position& position) {
    // A set-up base equal to the standard start also passes, whatever its halfmove clock.
    return position.gamePly == 0 && position.sideToMove == WHITE && position.castleLost == 0 &&
           position.epSquare == 0 &&
           memcmp(position.board, initialBoard, sizeof position.board) == 0;
}
