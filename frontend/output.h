// Move text in and out, and the engine's output lines.
#pragma once
#include <cstdint>

#include "board/notation.h"
#include "board/position.h"
#include "search/report.h"

// True when `line` begins with a coordinate move; the word is then in `move`.
bool parseMove(const char* line, Move& move);
// The move's four-character text into `text` (five bytes with the terminator).
void formatMove(Move move, char text[5]);
// The move's text as played in `position`, the promotion letter added when a
// pawn reaches the last rank: e2e4, e7e8q.
void formatMoveIn(const Position& position, Move move, char text[MOVE_TEXT]);
// Appends " M1 M2 ...", `count` moves played in turn from `root`, to the
// `length` characters already in `text`; returns the new length.
int appendLine(char* text, int size, int length, const Position& root, const Move* line, int count);

// Writes `text` as one line and flushes it.
void sendLine(const char* text);
// Writes the "move " line, flushes it and logs it as sent.
void sendMoveLine(Move move);
// The same for a move already in text, its promotion letter included.
void sendMoveText(const char* text);
// "depth score centiseconds nodes move", a new best move marked with '*'.
void printThinkingLine(const ThinkReport& report);

// Whether nobody reads the engine's output any more: its pipe's reader has
// closed it (the GUI is gone). A file or a terminal is never gone.
bool outputGone();
// Ends the engine, with its usual exit status, once its output is gone: what
// it would print or play can reach nobody.
void leaveIfOutputGone();
