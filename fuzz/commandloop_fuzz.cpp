// libFuzzer target: arbitrary bytes as the engine's input lines, read by the
// very command loop that the engine runs on its standard input. What it
// prints and logs is formatted and dropped; the fuzzer works in a scratch
// folder of its own.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "board/game.h"
#include "board/keys.h"
#include "frontend/commandloop.h"
#include "frontend/freshengine.h"
#include "frontend/log.h"
#include "board/random.h"
#include "search/search.h"
#include "search/think.h"
#include "search/transtable.h"

// Every clock the engine reads counts the nodes searched since the input
// began, two microseconds each (about what a node costs under the
// sanitizers), so that a think ends at the same node however loaded the
// machine is, and the random opening draws from the same seed: an input
// replays exactly. The link step routes the engine's calls of its clocks
// here (--wrap).
static const int64_t MICROS_PER_NODE = 2;
static int64_t earlierThinksNodes;  // of the input's finished thinks
static int64_t lastNodeCount;

static int64_t nodeClock() {
    const int64_t nodeCount = engineSearch.nodeCount;
    if (nodeCount < lastNodeCount) earlierThinksNodes += lastNodeCount;  // a new think began
    lastNodeCount = nodeCount;
    return (earlierThinksNodes + nodeCount) * MICROS_PER_NODE;
}

// Nodes searched by the input's thinks so far.
static int64_t nodesSearched() { return nodeClock() / MICROS_PER_NODE; }

static void startNodeClock() {
    earlierThinksNodes = 0;
    lastNodeCount = 0;
}

extern "C" int64_t __wrap__Z8cpuClockv() { return nodeClock(); }
extern "C" int64_t __wrap__Z9wallClockv() { return nodeClock(); }

// Every budget still comes from the engine's own rule, figures of any size
// included; only then is it cut, so that one think stays short whatever
// "time" and "level" lines the input holds: every other "time" line to 0
// (a think cut at its first look at the clock, the cheap case) and the rest
// to a millisecond, enough to reach the third iteration with null move,
// internal deepening and a time-out inside the tree. The link step routes
// the command loop's call here (--wrap).
static const int LONGEST_THINK = 1000;  // microseconds
static int timeLines;

extern "C" int __real__Z16versionOneBudgetii(int clockTime, int timeIncrement);
extern "C" int __wrap__Z16versionOneBudgetii(int clockTime, int timeIncrement) {
    int budget = __real__Z16versionOneBudgetii(clockTime, timeIncrement);
    int longest = timeLines++ % 2 ? LONGEST_THINK : 0;
    return budget > longest ? longest : budget;
}

// The modern protocols' budgets and limits come from their own commands: a
// think of theirs is held to a millisecond, except an infinite one, which
// ends when the input does.
//
// Every input's thinks share one allowance of nodes, room for a think of a
// millisecond into its third iteration (null move, internal deepening, a
// time-out inside the tree). Once it is spent, a think gets two of the
// search's looks at its limits: the search still runs on every position the
// input reaches, at a small part of the cost (long inputs of many thinks,
// each of a thousand nodes or more, took most of the time), and a think with
// no time ends on the clock, at the first look, before the allowance ends it.
static const int64_t INPUT_NODES = 600;
static const int64_t LEAST_NODES = 2 * TIME_CHECK_INTERVAL;

extern "C" ThinkResult __real__Z5thinkR13SearchContextRK8PositionRK11ThinkLimits(
    SearchContext& context, const Position& game, const ThinkLimits& limits);
extern "C" ThinkResult __wrap__Z5thinkR13SearchContextRK8PositionRK11ThinkLimits(
    SearchContext& context, const Position& game, const ThinkLimits& limits) {
    ThinkLimits held = limits;
    if (held.budgeted && held.timeBudget > LONGEST_THINK) held.timeBudget = LONGEST_THINK;
    int64_t most = INPUT_NODES - nodesSearched();
    if (most < LEAST_NODES) most = LEAST_NODES;
    // A budgeted think that its clock ends within the allowance keeps the
    // limits it came with, none for version 1's: the clock is what cuts it.
    // A think on the opponent's time has no clock until the hit.
    bool clockHolds = held.budgeted && !held.infinite && !held.pondering &&
                      held.timeBudget / MICROS_PER_NODE < most;
    if (!held.infinite && !clockHolds && (held.nodeLimit == 0 || held.nodeLimit > most))
        held.nodeLimit = most;
    return __real__Z5thinkR13SearchContextRK8PositionRK11ThinkLimits(context, game, held);
}

// A UCI input may name any log file: each name but the usual one becomes one
// name, which the log's stream below takes in, so that no input writes a file.
static const char NAMED_LOG[] = "named-log.txt";

extern "C" void __real__Z10setLogFilePKc(const char* name);
extern "C" void __wrap__Z10setLogFilePKc(const char* name) {
    bool usual = name[0] == '\0' || strcmp(name, DEFAULT_LOG_FILE) == 0;
    __real__Z10setLogFilePKc(usual ? name : NAMED_LOG);
}

// Nothing reads what the engine prints or logs, and each printed line's flush
// and each log entry's open, write and close would be system calls, most of
// an input's time. Standard output and the log are streams that drop their
// bytes: the code that formats and writes them still runs whole under the
// sanitizers; only the kernel is spared. The log's stream is made once, as
// each entry's own would be an allocation the address sanitizer fills and
// poisons: its opening and closing by the log's code leave it as it is. The
// link step routes the engine's calls of fopen and fclose here (--wrap).
static ssize_t dropBytes(void*, const char*, size_t size) { return static_cast<ssize_t>(size); }

static FILE* droppingStream() {
    return fopencookie(nullptr, "w", {nullptr, dropBytes, nullptr, nullptr});
}

static FILE* logStream;

extern "C" FILE* __real_fopen(const char* name, const char* mode);
extern "C" FILE* __wrap_fopen(const char* name, const char* mode) {
    bool log = strcmp(name, DEFAULT_LOG_FILE) == 0 || strcmp(name, NAMED_LOG) == 0;
    return log ? logStream : __real_fopen(name, mode);
}

extern "C" int __real_fclose(FILE* stream);
extern "C" int __wrap_fclose(FILE* stream) {
    return stream == logStream ? fflush(stream) : __real_fclose(stream);
}

// How often (in fresh engines) a shortcut below is checked against the real thing.
static const int CHECK_EVERY = 256;

// Keys are drawn from the generator seeded alike every time, so every fresh
// engine has the same keys: after the first draw they are copied, not drawn
// again (thousands of draws an input). Now and then they are drawn again, to
// check that they come out the same. Nothing draws from the generator without
// seeding it first; still, each draw of the keys leaves it seeded as a copy
// does, so that every input starts with the generator alike.
static uint64_t firstKeys[ZOBRIST_ENTRIES];
static bool keysDrawn;
static int keyCopies;

extern "C" void __real__Z8initKeysv();
extern "C" void __wrap__Z8initKeysv() {
    if (keysDrawn && ++keyCopies % CHECK_EVERY != 0) {
        memcpy(zobristKeys, firstKeys, sizeof zobristKeys);
        sideKey = zobristKeys[0];
        return;
    }
    __real__Z8initKeysv();
    if (keysDrawn && memcmp(zobristKeys, firstKeys, sizeof zobristKeys) != 0) {
        fprintf(stderr, "a fresh engine drew other keys than the first\n");
        abort();
    }
    memcpy(firstKeys, zobristKeys, sizeof zobristKeys);
    keysDrawn = true;
    seedRandom(1);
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
    stdout = droppingStream();
    logStream = droppingStream();
    if (!stdout || !logStream) abort();
    return 0;
}

// The prefix gives a budget of 0: each think stops at its first look at the clock.
// A UCI input goes without it: its first line must be "uci".
static const char PREFIX[] = "time 1\n";

static bool choosesUci(const uint8_t* data, size_t size) {
    return size >= 3 && memcmp(data, "uci", 3) == 0 &&
           (size == 3 || data[3] == '\n' || data[3] == '\r' || data[3] == ' ' || data[3] == '\t');
}

// One search thread, so that an input replays exactly: helpers would share
// the table in an order no run repeats. And a table of a few megabytes at
// most, whatever size an input asks for: inputs' thinks would fill a larger
// one page by page, far beyond the fuzzer's memory over a run. The
// link step routes the protocols' calls here (--wrap).
static const int LARGEST_FUZZ_TABLE = 8;

extern "C" void __wrap__Z16setSearchThreadsi(int) {}

extern "C" bool __real__Z16resizeTransTablei(int megabytes);
extern "C" bool __wrap__Z16resizeTransTablei(int megabytes) {
    return __real__Z16resizeTransTablei(megabytes < LARGEST_FUZZ_TABLE ? megabytes
                                                                       : LARGEST_FUZZ_TABLE);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Every input starts from a freshly started engine, so a finding replays.
    startFreshEngine();
    startNodeClock();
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
