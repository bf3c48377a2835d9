#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/keys.h"
#include "frontend/bench.h"
#include "frontend/commandloop.h"

int main(int argc, char** argv) {
    // Testing frameworks run the engine's bench by its first argument.
    if (argc > 1 && strcmp(argv[1], "bench") == 0)
        return runBench("tenby bench", argc > 2 ? atoi(argv[2]) : BENCH_DEFAULT_DEPTH);
    // xboard interrupts its engine before each opponent move; that must not end the game.
    // On a terminal the interrupt is the user's Ctrl-C, and ends the engine.
    if (!isatty(STDIN_FILENO)) signal(SIGINT, SIG_IGN);
    // A GUI that has gone closes the pipe the engine writes to: the engine
    // notices and leaves with its usual status rather than die of the signal.
    signal(SIGPIPE, SIG_IGN);
    initKeys();
    commandLoop(stdin);
    return 1;  // the engine's exit status is 1 in every case
}
