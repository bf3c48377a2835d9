// Move text in and out, and the engine's output lines.
#pragma once
#include <cstdint>

#include "board/position.h"

// True when `line` begins with a coordinate move; the word is then in `move`.
bool parseMove(const char* line, Move& move);
// The move's four-character text into `text` (five bytes with the terminator).
void formatMove(Move move, char text[5]);

// Room for a move's text with its promotion letter and the terminator.
constexpr int MOVE_TEXT = 6;
// The move's text as played in `position`, the promotion letter added when a
// pawn reaches the last rank: e2e4, e7e8q.
void formatMoveIn(const Position& position, Move move, char text[MOVE_TEXT]);
// Appends " M1 M2 ...", the line the table expects from `first` in `root`
// (`first` alone when it holds none), at most `depth` moves (at least one),
// to the `length` characters already in `text`; returns the new length.
int appendExpectedLine(char* text, int size, int length, const Position& root, Move first,
                       int depth);

// Writes `text` as one line and flushes it.
void sendLine(const char* text);
// Writes the "move " line, flushes it and logs it as sent.
void sendMoveLine(Move move);
// "depth score centiseconds nodes move", a new best move marked with '*'.
void printThinkingLine(int depth, int score, int64_t elapsedMicros, int64_t nodes, Move move,
                       bool marked);
