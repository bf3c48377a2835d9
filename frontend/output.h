// Move text in and out, and the engine's output lines.
#pragma once
#include <cstdint>

#include "board/position.h"

// True when `line` begins with a coordinate move; the word is then in `move`.
bool parseMove(const char* line, Move& move);
// The move's four-character text into `text` (five bytes with the terminator).
void formatMove(Move move, char text[5]);

// Writes the "move " line, flushes it and logs it as sent.
void sendMoveLine(Move move);
// "depth score centiseconds nodes move", a new best move marked with '*'.
void printThinkingLine(int depth, int score, int64_t elapsedMicros, int64_t nodes, Move move,
                       bool marked);
