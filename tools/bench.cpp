// tenby-bench [DEPTH]
// The engine's bench (see frontend/bench.h) as a tool of its own: one line a
// position with the depth completed, the score, the nodes and the move, then
// the node total, the search's signature, and the speed.
#include <cstdlib>

#include "frontend/bench.h"

int main(int argc, char** argv) {
    int depth = argc > 1 ? atoi(argv[1]) : BENCH_DEFAULT_DEPTH;
    return runBench("tenby-bench", depth);
}
