// libFuzzer target: arbitrary bytes as the engine's input lines, read by the
// very command loop that the engine runs on its standard input. Thinking
// lines go nowhere; the log is written in a scratch folder of the fuzzer's own.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "board/game.h"
#include "frontend/commandloop.h"
#include "frontend/log.h"
#include "board/keys.h"
#include "search/search.h"
#include "search/think.h"
#include "search/transtable.h"
#include "frontend/freshengine.h"

// Every budget still comes from the engine's own rule, figures of any size
// included; only then is it cut, so that one think stays short whatever
// "time" and "level" lines the input holds: every other "time" line to 0
// (one iteration a think, the cheap case) and the rest to a millisecond,
// enough for the deeper iterations with null move, internal deepening and a
// time-out inside the tree. The link step routes the command loop's call
// here (--wrap).
static const int LONGEST_THINK = 1000;  // microseconds
static int timeLines;

extern "C" void __real__Z13setTimeBudgetii(int clockTime, int timeIncrement);
extern "C" void __wrap__Z13setTimeBudgetii(int clockTime, int timeIncrement) {
    __real__Z13setTimeBudgetii(clockTime, timeIncrement);
    int longest = timeLines++ % 2 ? LONGEST_THINK : 0;
    if (timeBudget > longest) timeBudget = longest;
}

// The modern protocols' budgets and limits come from their own commands: a
// think of theirs is held to a millisecond and a few thousand nodes, except
// an infinite one, which ends when the input does.
static const int64_t MOST_NODES = 20000;

extern "C" void __real__Z17setSafeTimeBudgetll(int64_t clockMicros, int64_t incrementMicros);
extern "C" void __wrap__Z17setSafeTimeBudgetll(int64_t clockMicros, int64_t incrementMicros) {
    __real__Z17setSafeTimeBudgetll(clockMicros, incrementMicros);
    if (timeBudget > LONGEST_THINK) timeBudget = LONGEST_THINK;
}

extern "C" int __real__Z11thinkWithinR8PositionRK11ThinkLimits(Position& game,
                                                                const ThinkLimits& limits);
extern "C" int __wrap__Z11thinkWithinR8PositionRK11ThinkLimits(Position& game,
                                                                const ThinkLimits& limits) {
    ThinkLimits held = limits;
    if (!held.infinite && (held.nodeLimit == 0 || held.nodeLimit > MOST_NODES))
        held.nodeLimit = MOST_NODES;
    if (held.budgeted && timeBudget > LONGEST_THINK) timeBudget = LONGEST_THINK;
    return __real__Z11thinkWithinR8PositionRK11ThinkLimits(game, held);
}

// A UCI input may name any log file: each name but the usual one becomes one
// file of the scratch folder, so that no input writes outside it.
extern "C" void __real__Z10setLogFilePKc(const char* name);
extern "C" void __wrap__Z10setLogFilePKc(const char* name) {
    bool usual = name[0] == '\0' || strcmp(name, DEFAULT_LOG_FILE) == 0;
    __real__Z10setLogFilePKc(usual ? name : "named-log.txt");
}

static std::string scratch;

static void removeScratch() {
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    initKeys();
    char pattern[] = "/tmp/tenby-fuzz-XXXXXX";
    if (!mkdtemp(pattern) || chdir(pattern) != 0) abort();
    scratch = pattern;
    atexit(removeScratch);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
    return 0;
}

// The prefix gives a budget of 0: each think stops after its first iteration.
// A UCI input goes without it: its first line must be "uci".
static const char PREFIX[] = "time 1\n";

static bool choosesUci(const uint8_t* data, size_t size) {
    return size >= 3 && memcmp(data, "uci", 3) == 0 &&
           (size == 3 || data[3] == '\n' || data[3] == '\r' || data[3] == ' ' || data[3] == '\t');
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Every input starts from a freshly started engine, so a finding replays.
    startFreshEngine();
    timeLines = 0;

    setLogFile(DEFAULT_LOG_FILE);  // as a UCI run of an earlier input may have left it
    std::string input(choosesUci(data, size) ? "" : PREFIX);
    input.append(reinterpret_cast<const char*>(data), size);
    FILE* stream = fmemopen(input.data(), input.size(), "r");
    if (!stream) return 0;
    commandLoop(stream);
    fclose(stream);
    return 0;
}
