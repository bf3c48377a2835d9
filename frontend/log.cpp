/*
 * Formats entries and funnels them through writeLog, the one function here that opens the file. A
 * failure there goes to tellTrouble, which reports it without stopping the caller. The file name,
 * the hook and the told-once flag share one static LogState, and naming a file rearms the flag.
 */
#include "frontend/log.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "board/eval.h"
#include "board/notation.h"
#include "search/seams.h"

bool logEnabled = true;

static const int LONGEST_NAME = 4096;

// The process's one log: where it goes, and who hears of its trouble.
struct LogState {
    char chosenName[LONGEST_NAME];
    bool nameChosen;   // false: DEFAULT_LOG_FILE
    bool troubleTold;  // for the file now named
    void (*tellTrouble)(void* session, const char* message);
    void* troubleSession;
};

// Static storage starts zeroed, so before any setter runs the default file is in use and no hook
// is called.
static LogState logState;

void setLogFile(const char* name) {
    snprintf(logState.chosenName, sizeof logState.chosenName, "%s", name);
    logState.nameChosen = true;
    logState.troubleTold = false;
}

const char* logFile() { return logState.nameChosen ? logState.chosenName : DEFAULT_LOG_FILE; }

void setLogTrouble(void (*tell)(void* session, const char* message), void* session) {
    logState.tellTrouble = tell;
    logState.troubleSession = session;
}

static bool keepingLog() { return logEnabled && logFile()[0] != '\0'; }

// Once a file: standard error, and the protocol's hook.
static void tellTrouble(int error) {
    if (logState.troubleTold) return;
    // Set before the hook runs: the UCI hook logs its own message, which can fail and come back
    // here, and would recurse without this.
    logState.troubleTold = true;
    char message[LONGEST_NAME + 128];
    snprintf(message, sizeof message, "cannot write the log %s (%s); playing on without it",
             logFile(), strerror(error));
    fprintf(stderr, "tenby: %s\n", message);
    if (logState.tellTrouble) logState.tellTrouble(logState.troubleSession, message);
}

// Opens the log, writes `prefix` and `text` and a line end unless `text` is
// null, and closes it; any failure is told.
static void writeLog(const char* mode, const char* prefix, const char* text) {
    if (!keepingLog()) return;
    FILE* file = engineSeams().openLog(logFile(), mode);
    if (!file) return tellTrouble(errno);
    bool written = !text || fprintf(file, "%s%s\n", prefix, text) >= 0;
    // Saved now because closing the file may overwrite errno.
    int error = errno;
    // Buffered text may reach the disk only at the close, so a failed close counts as a failed
    // write; an earlier error is kept.
    if (engineSeams().closeLog(file) != 0 && written) written = false, error = errno;
    if (!written) tellTrouble(error);
}

void emptyLog() { writeLog("w", "", nullptr); }

void appendLog(const char* prefix, const char* text) { writeLog("a", prefix, text); }

static char pieceLetter(int pieceByte) {
    // The mask with 7 gives 0 to 7, so the two question marks keep codes 6 and 7 inside the
    // string.
    static const char white[] = "PNBRQK??";
    static const char black[] = "pnbrqk??";
    if (pieceByte & WHITE) return white[pieceByte & 7];
    if (pieceByte & BLACK) return black[pieceByte & 7];
    return '?';  // a colourless byte, left by an unvalidated move from an empty square
}

void writeBoardLog(const Position& position) {
    // Each rank takes 8 * 3 characters and a line end, 25 in all; the last 64 bytes hold the
    // figures' line.
    char picture[8 * 25 + 64];
    int length = 0;
    for (int rank = 8; rank >= 1; rank--) {
        for (int file = 1; file <= 8; file++) {
            int piece = position.board[squareAt(file, rank)];
            picture[length++] = ' ';
            picture[length++] = piece == EMPTY ? '.' : pieceLetter(piece);
            picture[length++] = ' ';
        }
        picture[length++] = '\n';
    }
    snprintf(picture + length, sizeof picture - length, "%d, %d : PCSq: %d\n",
             position.whitePieceMaterial, position.blackPieceMaterial, whiteViewScore(position));
    // The picture already ends its last line, so appendLog's own line end leaves a blank line
    // after it.
    appendLog("", picture);
}

void writeSearchSummary(int score, int64_t nodes, int64_t elapsedMicros) {
    int64_t rate = elapsedMicros != 0 ? nodes * 1000 / elapsedMicros : 0;
    char line[128];
    snprintf(line, sizeof line, "Eval: %d  Nodes %" PRId64 "  Time %" PRId64 "  NPS %" PRId64,
             score, nodes, elapsedMicros, rate);
    appendLog("", line);
}
