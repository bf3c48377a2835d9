#include "search/seams.h"

#include <chrono>
#include <ctime>

static int64_t processWallClock() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

static int64_t processCpuClock() {
#ifdef __EMSCRIPTEN__
    // WebAssembly's clock() counts whole milliseconds in 32 bits and wraps
    // after 36 minutes; the engine's one thinking thread there has the wall
    // clock for its processor time.
    return processWallClock();
#else
    return static_cast<int64_t>(std::clock()) * 1000000 / CLOCKS_PER_SEC;
#endif
}

EngineSeams worldSeams() {
    return {processCpuClock, processWallClock, nullptr, fopen, fclose, nullptr, nullptr, 0, 0};
}

static EngineSeams seams = worldSeams();

void setEngineSeams(const EngineSeams& given) { seams = given; }

const EngineSeams& engineSeams() { return seams; }

int64_t cpuClock() { return seams.cpuClock(); }

int64_t wallClock() { return seams.wallClock(); }

FILE* engineOutput() { return seams.output ? seams.output : stdout; }
