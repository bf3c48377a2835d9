// tenby-perft DEPTH [MOVE ...] | tenby-perft DEPTH --fen "FEN"
// Counts the leaves of the legal-move tree exactly as the search sees it:
// every generated move made on a copy, dropped when it leaves the mover in check.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/attack.h"
#include "board/fen.h"
#include "board/game.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "frontend/log.h"
#include "frontend/output.h"
#include "board/keys.h"
#include "search/search.h"

static int64_t perft(const Position& position, int depth) {
    if (depth == 0) return 1;
    MoveList list;
    generateMoves(list, position, 0);
    int64_t leaves = 0;
    Position child;
    for (int i = 0; i < list.count; i++) {
        child = position;
        makeMove(child, list.moves[i]);
        if (kingInCheck(child, position.sideToMove)) continue;
        leaves += perft(child, depth - 1);
    }
    return leaves;
}

static int64_t divide(const Position& position, int depth) {
    MoveList list;
    generateMoves(list, position, 0);
    int64_t total = 0;
    Position child;
    for (int i = 0; i < list.count; i++) {
        child = position;
        makeMove(child, list.moves[i]);
        if (kingInCheck(child, position.sideToMove)) continue;
        int64_t leaves = perft(child, depth - 1);
        char text[5];
        formatMove(list.moves[i], text);
        printf("%s: %" PRId64 "\n", text, leaves);
        total += leaves;
    }
    return total;
}

static bool setUp(Position& position, int argc, char** argv) {
    resetGame(position);
    if (argc >= 4 && !strcmp(argv[2], "--fen")) {
        FenCounters counters;
        const char* fault = parseFen(position, counters, argv[3]);
        if (fault) fprintf(stderr, "bad FEN: %s\n", fault);
        return !fault;
    }
    for (int i = 2; i < argc; i++) {
        Move move;
        if (!parseMove(argv[i], move) || !playMove(position, move)) {
            fprintf(stderr, "not a move: %s\n", argv[i]);
            return false;
        }
    }
    return true;
}

int main(int argc, char** argv) {
    if (argc < 2 || atoi(argv[1]) < 1) {
        fprintf(stderr, "usage: tenby-perft DEPTH [MOVE ...] | DEPTH --fen \"FEN\"\n");
        return 2;
    }
    logEnabled = false;
    initKeys();
    Position position;
    if (!setUp(position, argc, argv)) return 2;
    int64_t start = cpuClock();
    int64_t nodes = divide(position, atoi(argv[1]));
    int64_t elapsed = cpuClock() - start;
    printf("nodes %" PRId64 "\n", nodes);
    printf("nps %" PRId64 "\n", elapsed > 0 ? nodes * 1000000 / elapsed : 0);
    return 0;
}
