// tenby-bench [DEPTH]
// Thinks on each built-in position to a fixed depth, as a freshly started
// engine with all the time in the world, and prints what each think reached.
// The sum of the node counts is the search's signature: any change in what
// the search does shows in it. The engine's thinking lines are kept off the
// screen; the last unmarked one tells the depth the deepening completed.
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/log.h"
#include "frontend/output.h"
#include "board/keys.h"
#include "search/search.h"
#include "search/think.h"
#include "tools/benchpositions.h"

static const int DEFAULT_DEPTH = 7;

struct ThinkResult {
    int depth;  // of the last completed iteration; 0 when none left a move
    int score;
    int64_t nodes;
    int64_t ticks;
    Move move;
};

// The depth of the last unmarked thinking line in `lines`.
static int completedDepth(FILE* lines) {
    int depth = 0;
    char line[256];
    rewind(lines);
    while (fgets(line, sizeof line, lines)) {
        int lineDepth;
        if (!strchr(line, '*') && sscanf(line, "%d", &lineDepth) == 1) depth = lineDepth;
    }
    return depth;
}

// One think with the engine's standard output sent to a scratch file.
static bool benchThink(Position& game, int depth, ThinkResult& result) {
    FILE* lines = tmpfile();
    if (!lines) return false;
    fflush(stdout);
    int screen = dup(STDOUT_FILENO);
    dup2(fileno(lines), STDOUT_FILENO);
    int64_t start = cpuClock();
    result.move = thinkToDepth(game, depth);
    result.ticks = cpuClock() - start;
    fflush(stdout);
    dup2(screen, STDOUT_FILENO);
    close(screen);
    result.depth = completedDepth(lines);
    result.score = lastScore;
    result.nodes = nodeCount;
    fclose(lines);
    return true;
}

int main(int argc, char** argv) {
    int depth = argc > 1 ? atoi(argv[1]) : DEFAULT_DEPTH;
    if (depth < 2 || depth > LAST_DEPTH) {
        fprintf(stderr, "usage: tenby-bench [DEPTH]   (DEPTH 2..%d, default %d)\n", LAST_DEPTH,
                DEFAULT_DEPTH);
        return 2;
    }
    logEnabled = false;
    initKeys();
    int64_t totalNodes = 0, totalTicks = 0;
    for (int i = 0; i < BENCH_POSITION_COUNT; i++) {
        const BenchPosition& position = benchPositions[i];
        Position game;
        ThinkResult result;
        if (!setUpBenchPosition(game, position) || !benchThink(game, depth, result)) {
            fprintf(stderr, "cannot set up %s\n", position.name);
            return 2;
        }
        char text[5] = "none";
        if (result.move) formatMove(result.move, text);
        printf("%-26s depth %2d  score %6d  nodes %10" PRId64 "  move %s\n", position.name,
               result.depth, result.score, result.nodes, text);
        totalNodes += result.nodes;
        totalTicks += result.ticks;
    }
    printf("nodes %" PRId64 "\n", totalNodes);
    printf("nps %" PRId64 "\n", totalTicks > 0 ? totalNodes * 1000000 / totalTicks : 0);
    return 0;
}
