// The game record, new game and take-back by replay.
#pragma once
#include "board/position.h"

constexpr int MAX_GAME_MOVES = 1000;

extern Move gameMoves[MAX_GAME_MOVES];

// Puts a move into the game: records it, makes it, keys the new position and
// logs the board. A full record refuses the move and returns false: a game
// that long is over.
bool playMove(Position& game, Move move);
void resetGame(Position& position);
// The position after the game's first `count` moves (the start for count <= 0).
void replayGame(Position& position, int count);
