// The game log, "outlog.txt" in the working directory unless a protocol names
// another file. Every entry opens, appends and closes, so the file is
// complete after each. A log that cannot be opened or written is said once
// on standard error (and to the hook below) and play goes on without it.
#pragma once
#include <cstdint>

#include "board/position.h"

constexpr char DEFAULT_LOG_FILE[] = "outlog.txt";

// The developer tools turn the log off; the engine always keeps it.
extern bool logEnabled;
// Told once a file when the log cannot be kept, with a sentence saying why
// and the `session` given with it; a protocol that can show it to its GUI
// sets it (null: nobody but standard error).
void setLogTrouble(void (*tell)(void* session, const char* message), void* session);

// The file the entries go to from now on; an empty name keeps no log.
void setLogFile(const char* name);
const char* logFile();
void emptyLog();
void appendLog(const char* prefix, const char* text);
void writeBoardLog(const Position& position);
// Elapsed time in microseconds.
void writeSearchSummary(int score, int64_t nodes, int64_t elapsedMicros);
