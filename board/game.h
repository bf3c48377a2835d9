// The game record, new game and take-back by replay from the game's base.
#pragma once
#include "board/keys.h"
#include "board/position.h"

// Room for any game a GUI sends: test suites' fortresses and long shuffles
// run to thousands of moves, and a GUI sends the whole game each time.
constexpr int GAME_RECORD_MOVES = 24000;

// A game as played: the position it starts from, and the moves and the keys
// of the positions since.
struct GameRecord {
    Position base;  // the standard array unless set up
    bool baseSetUp;
    int baseHalfmoves;  // counted towards the fifty-move rule before the base
    Move moves[GAME_RECORD_MOVES];
    uint64_t keys[HISTORY_ENTRIES];  // of the position after each half-move
};

// The game being played, and its moves and base by their own names.
extern GameRecord gameRecord;
extern Move (&gameMoves)[GAME_RECORD_MOVES];
extern Position& gameBase;

// Puts a move into `record`: records it, makes it in `game`, the record's
// last position, and keys the new position. A full record refuses the move
// and returns false: a game that long is over.
bool recordMove(GameRecord& record, Position& game, Move move);
// recordMove into the game being played.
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
// A record's base position as it stands, without rebuilding any table.
void copyBase(const GameRecord& record, Position& position);
void copyGameBase(Position& position);
// The standard array with white to move, no move played.
bool isStandardStart(const Position& position);
