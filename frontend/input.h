// The engine's input, read a line at a time (at most LINE_BUFFER - 1
// characters a read, as fgets reads them: a longer line comes in pieces).
// From a file or pipe a reader thread takes the lines as they come, so that
// a protocol can look at them while the engine thinks; from a memory stream
// they are read on demand.
#pragma once
#include <cstdio>

constexpr int LINE_BUFFER = 1000;

// A null `input`: the lines are pushed from outside the process's standard
// input (a page's messages, a launcher's own reading) by pushInput, from any
// one thread, before or after the start.
void startInput(FILE* input);
void pushInput(const char* bytes, int count);
// The end of the pushed input.
void endPushedInput();
// The next piece into `line` (LINE_BUFFER bytes), waiting for it; false at the
// end of input.
bool takeLine(char* line);
// The longest line taken whole: a position command of the longest game.
constexpr int LONGEST_LINE = 1 << 18;
// The next line whole, its pieces joined, waiting for it; null at the end of
// input. A longer line than LONGEST_LINE - 1 characters is cut to them and
// `cut` says so. The text stays until the next call.
const char* takeWholeLine(bool& cut);
// For a think that looks at its input without waiting: the whole line that
// begins at waiting piece `index`, joined from its pieces and cut to fit
// `text` (`size` bytes). Returns the number of pieces it spans, or 0 when no
// whole line begins there (nothing waits, or its end has not come yet).
int peekWholeLine(int index, char* text, int size);
// Drops `pieces` waiting pieces from `index` on.
void dropPieces(int index, int pieces);
// True when no line waits and none will come.
bool inputEnded();
// True once the input has ended, whether or not lines still wait.
bool inputClosed();
