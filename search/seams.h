// Where the engine meets the world outside it: its clocks, where its output
// and its log go, and how far a think may run. The engine as run has the
// world's own. A program that runs the engine inside itself (the fuzzer, a
// test) puts its own record in before it starts the engine, which reads it
// from then on; nothing else of the engine is replaced underneath it.
#pragma once
#include <cstdint>
#include <cstdio>

#include "search/context.h"

struct EngineSeams {
    int64_t (*cpuClock)();   // processor time used by the process, microseconds
    int64_t (*wallClock)();  // monotonic, microseconds
    FILE* output;            // what the engine sends; null: standard output
    FILE* (*openLog)(const char* name, const char* mode);
    int (*closeLog)(FILE* log);
    // Holds on thinks; null or 0: none. A think's limits, as the front end
    // built them; version 1's move budget, as its rule gave it; the most
    // search threads and the largest table a protocol may set.
    void (*holdThink)(ThinkLimits& limits);
    int (*holdMoveBudget)(int budget);
    int mostThreads;
    int mostTableMegabytes;
};

// The process's clocks, standard output and files, and no holds.
EngineSeams worldSeams();
// From now on the engine reads `seams`.
void setEngineSeams(const EngineSeams& seams);
const EngineSeams& engineSeams();

// The clocks in force, in microseconds.
int64_t cpuClock();
int64_t wallClock();
// The stream the engine sends its output to.
FILE* engineOutput();
