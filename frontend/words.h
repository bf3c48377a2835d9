// Reading the words and figures of a command line, for every protocol.
#pragma once

// Blank, tab, line end or another white-space character, as scanf skips them.
bool isBlank(char c);
// The line's first word, leading white space skipped, cut to fit `word`; a
// word longer than that is none (it matches no command).
void commandWord(const char* line, char* word, int size);
// Reads a decimal int at `*text` as scanf's %d would, white space first; a
// figure beyond int saturates. Returns false when no number stands there.
bool readNumber(const char*& text, int& value);
