#include "frontend/output.h"

#include <poll.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "board/legalmove.h"
#include "board/makemove.h"
#include "frontend/log.h"
#include "search/seams.h"

bool parseMove(const char* line, Move& move) {
    if (!startsWithMove(line)) return false;
    // Version 1 plays any promotion letter but n, b and r as a queen.
    int promotion = promotionFieldOf(line[4]);
    move = makeMoveWord(squareNamed(line[0], line[1]), squareNamed(line[2], line[3]),
                        promotion < 0 ? PROMOTE_QUEEN : promotion);
    return true;
}

void formatMove(Move move, char text[5]) {
    writeSquare(moveFrom(move), text);
    writeSquare(moveTo(move), text + 2);
    text[4] = '\0';
}

void formatMoveIn(const Position& position, Move move, char text[MOVE_TEXT]) {
    formatMove(move, text);
    text[4] = isPromotion(position, move) ? promotionLetter(movePromotion(move)) : '\0';
    text[5] = '\0';
}

int appendLine(char* text, int size, int length, const Position& root, const Move* line,
               int count) {
    // A copy to play on: each move's promotion letter depends on the position just before it, and
    // the root stays unchanged.
    Position position = root;
    for (int i = 0; i < count && length < size; i++) {
        char move[MOVE_TEXT];
        formatMoveIn(position, line[i], move);
        length += snprintf(text + length, size - length, " %s", move);
        makeMove(position, line[i]);
    }
    // snprintf returns the length it wanted, not what fitted: with size 10 and length 6, " e2e4"
    // makes 11, and the 9 characters kept are returned.
    return length < size ? length : size - 1;
}

void sendLine(const char* text) {
    FILE* output = engineOutput();
    fputs(text, output);
    fputc('\n', output);
    fflush(output);
}

void sendMoveLine(Move move) {
    char text[5];
    formatMove(move, text);
    sendMoveText(text);
}

void sendMoveText(const char* text) {
    char line[16];
    snprintf(line, sizeof line, "move %s\n", text);
    fputs(line, engineOutput());
    fflush(engineOutput());
    appendLog("sent> ", line);
}

void printThinkingLine(const ThinkReport& report) {
    char text[5];
    formatMove(report.move, text);
    int64_t centiseconds = report.elapsedMicros / 10000;
    fprintf(engineOutput(), "%d %d %" PRId64 " %" PRId64 " %s%s\n", report.depth, report.score,
            centiseconds, report.nodes, report.newBest ? "*" : "", text);
    fflush(engineOutput());
}

#ifndef __EMSCRIPTEN__
bool outputGone() {
    pollfd output = {STDOUT_FILENO, 0, 0};
    return poll(&output, 1, 0) == 1 && (output.revents & (POLLERR | POLLHUP)) != 0;
}
#else
// The module's output is handed to the JavaScript side, which is never gone
// in this sense (the node launcher leaves when its own output breaks). Its
// poll would be answered on the module's main thread, a round trip the
// thinking thread would wait for at every input check.
bool outputGone() { return false; }
#endif

void leaveIfOutputGone() {
    // _Exit ends the process without running exit handlers or static destructors.
    if (outputGone()) _Exit(1);
}
