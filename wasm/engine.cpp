// The engine as a WebAssembly module: the same command loop as the native
// engine, on a thread of its own, its input pushed line by line from the
// JavaScript side (a page's worker, the node launcher) and its output on
// standard output, which the JavaScript side hands on line by line.
#include <emscripten.h>

#include <thread>

#include "board/keys.h"
#include "frontend/bench.h"
#include "frontend/commandloop.h"
#include "frontend/input.h"

// The loop thinks on its own thread so that the module's main thread stays
// free to take the next lines, "stop" and "isready" among them, while it does.
static void runEngine() {
    initKeys();
    commandLoop(nullptr);
    // The engine has ended ("quit", or the end of input): the JavaScript side
    // is told once everything written before has reached it.
    MAIN_THREAD_EM_ASM({
        if (Module["onEngineEnd"]) Module["onEngineEnd"]();
    });
}

extern "C" {

EMSCRIPTEN_KEEPALIVE void tenbyStart() { std::thread(runEngine).detach(); }

// Bytes for the engine's input: whole lines or pieces of them.
EMSCRIPTEN_KEEPALIVE void tenbyInput(const char* bytes, int count) { pushInput(bytes, count); }

EMSCRIPTEN_KEEPALIVE void tenbyEndInput() { endPushedInput(); }

// The engine's bench on the calling thread; returns its exit status.
EMSCRIPTEN_KEEPALIVE int tenbyBench(int depth) { return runBench("tenby bench", depth); }
}
