#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "frontend/commandloop.h"
#include "board/keys.h"

int main() {
    // xboard interrupts its engine before each opponent move; that must not end the game.
    // On a terminal the interrupt is the user's Ctrl-C, and ends the engine.
    if (!isatty(STDIN_FILENO)) signal(SIGINT, SIG_IGN);
    initKeys();
    commandLoop(stdin);
    return 1;  // the engine's exit status is 1 in every case
}
