// tenby-bench [DEPTH]
// Thinks on each built-in position to a fixed depth, as a freshly started
// engine with all the time in the world, and prints what each think reached.
// The sum of the node counts is the search's signature: any change in what
// the search does shows in it. The engine's thinking lines are not printed;
// the last finished iteration tells the depth the deepening completed.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "board/keys.h"
#include "frontend/log.h"
#include "frontend/output.h"
#include "search/report.h"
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

static int completedDepth;

static void noteIteration(int depth, int, int64_t, int64_t, Move, bool newBest) {
    if (!newBest) completedDepth = depth;
}

static void benchThink(Position& game, int depth, ThinkResult& result) {
    completedDepth = 0;
    thinkHooks = {noteIteration, nullptr, nullptr};
    int64_t start = cpuClock();
    result.move = thinkToDepth(game, depth);
    result.ticks = cpuClock() - start;
    result.depth = completedDepth;
    result.score = lastScore;
    result.nodes = nodeCount;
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
        if (!setUpBenchPosition(game, position)) {
            fprintf(stderr, "cannot set up %s\n", position.name);
            return 2;
        }
        benchThink(game, depth, result);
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
