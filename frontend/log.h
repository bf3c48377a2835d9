// The game log "outlog.txt" in the working directory. Every entry opens,
// appends and closes, so the file is complete after each; a log that cannot
// be opened is skipped and play goes on.
#pragma once
#include <cstdint>

#include "board/position.h"

// The developer tools turn the log off; the engine always keeps it.
extern bool logEnabled;

void emptyLog();
void appendLog(const char* prefix, const char* text);
void writeBoardLog(const Position& position);
// Elapsed time in microseconds.
void writeSearchSummary(int score, int64_t nodes, int64_t elapsedMicros);
