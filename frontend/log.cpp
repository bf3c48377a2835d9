#include "frontend/log.h"

#include <cinttypes>
#include <cstdio>

#include "board/eval.h"

bool logEnabled = true;

static const int LONGEST_NAME = 4096;
static char chosenName[LONGEST_NAME];
static bool nameChosen;  // false: DEFAULT_LOG_FILE

void setLogFile(const char* name) {
    snprintf(chosenName, sizeof chosenName, "%s", name);
    nameChosen = true;
}

const char* logFile() { return nameChosen ? chosenName : DEFAULT_LOG_FILE; }

static bool keepingLog() { return logEnabled && logFile()[0] != '\0'; }

void emptyLog() {
    if (!keepingLog()) return;
    FILE* file = fopen(logFile(), "w");
    if (file) fclose(file);
}

void appendLog(const char* prefix, const char* text) {
    if (!keepingLog()) return;
    FILE* file = fopen(logFile(), "a");
    if (!file) return;
    fprintf(file, "%s%s\n", prefix, text);
    fclose(file);
}

static char pieceLetter(int pieceByte) {
    static const char white[] = "PNBRQK??";
    static const char black[] = "pnbrqk??";
    if (pieceByte & WHITE) return white[pieceByte & 7];
    if (pieceByte & BLACK) return black[pieceByte & 7];
    return '?';  // a colourless byte, left by an unvalidated move from an empty square
}

void writeBoardLog(const Position& position) {
    char picture[8 * 25 + 64];
    int length = 0;
    for (int row = 2; row <= 9; row++) {
        for (int column = 1; column <= 8; column++) {
            int piece = position.board[10 * row + column];
            picture[length++] = ' ';
            picture[length++] = piece == EMPTY ? '.' : pieceLetter(piece);
            picture[length++] = ' ';
        }
        picture[length++] = '\n';
    }
    snprintf(picture + length, sizeof picture - length, "%d, %d : PCSq: %d\n",
             position.whitePieceMaterial, position.blackPieceMaterial, whiteViewScore(position));
    appendLog("", picture);
}

void writeSearchSummary(int score, int64_t nodes, int64_t elapsedMicros) {
    int64_t rate = elapsedMicros != 0 ? nodes * 1000 / elapsedMicros : 0;
    char line[128];
    snprintf(line, sizeof line, "Eval: %d  Nodes %" PRId64 "  Time %" PRId64 "  NPS %" PRId64,
             score, nodes, elapsedMicros, rate);
    appendLog("", line);
}
