// The game record, new game and take-back by replay from the game's base.
#pragma once
#include "board/position.h"

constexpr int MAX_GAME_MOVES = 1000;

extern Move gameMoves[MAX_GAME_MOVES];
// The position the record starts from: the standard array unless set up.
extern Position gameBase;

// Puts a move into the game: records it, makes it and keys the new position.
// A full record refuses the move and returns false: a game that long is over.
bool playMove(Position& game, Move move);
// The game's base position, with the tables that position code relies on.
void resetGame(Position& position);
// The position after the game's first `count` moves (the base for count <= 0).
void replayGame(Position& position, int count);
// A new game from the standard array, or from `base` (its gamePly 0, with
// `halfmoveClock` plies already counted towards the fifty-move rule); the
// position is set to it.
void newGame(Position& position);
void newGameFrom(Position& position, const Position& base, int halfmoveClock = 0);
// The game's base position as it stands, without rebuilding any table, and
// its count towards the fifty-move rule.
void copyGameBase(Position& position);
int gameBaseHalfmoves();
// The standard array with white to move, no move played.
bool isStandardStart(const Position& position);
