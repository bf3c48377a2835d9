// Position keys, the key history and the repetition test.
#pragma once
#include <cstdint>

#include "board/position.h"

constexpr int ZOBRIST_ENTRIES = 2048;
// The game record's moves and a search line above them.
constexpr int HISTORY_ENTRIES = 24576;
constexpr int REPETITION_WINDOW = 40;

extern uint64_t zobristKeys[ZOBRIST_ENTRIES];
extern uint64_t sideKey;
// Key of the position reached after each half-move of the game being played
// (the game record's keys).
extern uint64_t (&hashHistory)[HISTORY_ENTRIES];

// Fills the keys from the unseeded generator, so they are the same in every run.
void initKeys();
uint64_t positionKey(const Position& position);
// The key of the position that `move`, a move the generator gives for
// `before`, leads to: positionKey of the result, found from `key`, the key of
// `before`, by the squares the move changes.
uint64_t keyAfterMove(uint64_t key, const Position& before, Move move);
// Whether `key` stands in `history` at an earlier ply of the same side to
// move, within the window.
bool isRepetition(const uint64_t* history, uint64_t key, int gamePly);
