// The words and figures of a command line, read alike by every protocol.
#pragma once

bool isBlank(char c);
// The line's first word, leading white space skipped, cut to fit `word`; a
// word longer than `size` - 1 characters gives an empty word.
void commandWord(const char* line, char* word, int size);
// Reads a decimal int at `text` as scanf's %d would, white space first; a
// figure beyond int saturates. Moves `text` past it; false when no number
// stands there.
bool readNumber(const char*& text, int& value);
