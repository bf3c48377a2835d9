// The game log, "outlog.txt" in the working directory unless a protocol names
// another file. Every entry opens, appends and closes, so the file is
// complete after each; a log that cannot be opened is skipped and play goes on.
#pragma once
#include <cstdint>

#include "board/position.h"

constexpr char DEFAULT_LOG_FILE[] = "outlog.txt";

// The developer tools turn the log off; the engine always keeps it.
extern bool logEnabled;

// The file the entries go to from now on; an empty name keeps no log.
void setLogFile(const char* name);
const char* logFile();
void emptyLog();
void appendLog(const char* prefix, const char* text);
void writeBoardLog(const Position& position);
// Elapsed time in microseconds.
void writeSearchSummary(int score, int64_t nodes, int64_t elapsedMicros);
