// The engine's input, read a line at a time (at most LINE_BUFFER - 1
// characters a read, as fgets reads them). From a file or pipe a reader
// thread takes the lines as they come, so that a protocol can look at them
// while the engine thinks; from a memory stream they are read on demand.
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
// The next line into `line` (LINE_BUFFER bytes), waiting for it; false at the
// end of input.
bool takeLine(char* line);
// Whether a line is waiting; it is copied into `line` and stays first.
bool peekLine(char* line);
// Drops the first waiting line (after a peek).
void dropLine();
// True when no line waits and none will come.
bool inputEnded();
