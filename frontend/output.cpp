#include "frontend/output.h"

#include <cinttypes>
#include <cstdio>

#include "board/legalmove.h"
#include "board/makemove.h"
#include "frontend/log.h"
#include "search/pv.h"
#include "search/think.h"

static bool isFile(char c) { return c >= 'a' && c <= 'h'; }
static bool isRank(char c) { return c >= '1' && c <= '8'; }
static int squareOf(char file, char rank) { return (file - 'a' + 1) + 10 * (10 - (rank - '0')); }

static int promotionField(char c) {
    switch (c) {
    case 'n': case 'N': return 0;
    case 'b': case 'B': return 1;
    case 'r': case 'R': return 2;
    default: return PROMOTE_QUEEN;
    }
}

bool parseMove(const char* line, Move& move) {
    if (!isFile(line[0]) || !isRank(line[1]) || !isFile(line[2]) || !isRank(line[3])) return false;
    move = makeMoveWord(squareOf(line[0], line[1]), squareOf(line[2], line[3]),
                       promotionField(line[4]));
    return true;
}

static void formatSquare(int square, char* text) {
    text[0] = static_cast<char>('a' + (square - 21) % 10);
    text[1] = static_cast<char>('0' + 9 - (square - 10) / 10);
}

void formatMove(Move move, char text[5]) {
    formatSquare(moveFrom(move), text);
    formatSquare(moveTo(move), text + 2);
    text[4] = '\0';
}

void formatMoveIn(const Position& position, Move move, char text[MOVE_TEXT]) {
    formatMove(move, text);
    text[4] = isPromotion(position, move) ? "nbrq"[movePromotion(move)] : '\0';
    text[5] = '\0';
}

int appendExpectedLine(char* text, int size, int length, const Position& root, Move first,
                       int depth) {
    Move line[LAST_DEPTH];
    int count = principalVariation(root, first, line,
                                   depth < 1 ? 1 : depth > LAST_DEPTH ? LAST_DEPTH : depth);
    if (count == 0) line[count++] = first;
    Position position = root;
    for (int i = 0; i < count && length < size; i++) {
        char move[MOVE_TEXT];
        formatMoveIn(position, line[i], move);
        length += snprintf(text + length, size - length, " %s", move);
        makeMove(position, line[i]);
    }
    return length;
}

void sendLine(const char* text) {
    fputs(text, stdout);
    fputc('\n', stdout);
    fflush(stdout);
}

void sendMoveLine(Move move) {
    char text[5];
    formatMove(move, text);
    char line[16];
    snprintf(line, sizeof line, "move %s\n", text);
    fputs(line, stdout);
    fflush(stdout);
    appendLog("sent> ", line);
}

void printThinkingLine(int depth, int score, int64_t elapsedMicros, int64_t nodes, Move move,
                       bool marked) {
    char text[5];
    formatMove(move, text);
    int64_t centiseconds = elapsedMicros / 10000;
    printf("%d %d %" PRId64 " %" PRId64 " %s%s\n", depth, score, centiseconds, nodes,
           marked ? "*" : "", text);
    fflush(stdout);
}
