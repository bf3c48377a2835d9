// libFuzzer target: arbitrary bytes as the engine's input lines, read by the
// very command loop that the engine runs on its standard input. The engine
// meets the world through the seams set here: clocks that count nodes, output
// and a log that are formatted and dropped, and holds that keep each think
// short. The fuzzer works in a scratch folder of its own.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "board/keys.h"
#include "frontend/commandloop.h"
#include "frontend/freshengine.h"
#include "frontend/log.h"
#include "search/search.h"
#include "search/seams.h"
#include "search/think.h"
#include "search/transtable.h"

// Every clock the engine reads counts the nodes searched since the input
// began, two microseconds each (about what a node costs under the
// sanitizers), so that a think ends at the same node however loaded the
// machine is, and the random opening draws from the same seed: an input
// replays exactly.
static const int64_t MICROS_PER_NODE = 2;
static int64_t earlierThinksNodes;  // of the input's finished thinks
// The search of the input's latest think, from its session, which lives as
// long as the command loop.
static SearchContext* thinkingSearch;

static int64_t nodeClock() {
    const int64_t nodeCount = thinkingSearch ? thinkingSearch->state.nodeCount : 0;
    return (earlierThinksNodes + nodeCount) * MICROS_PER_NODE;
}

// A think begins in `session`: the one before it is over, its nodes counted.
static void thinkBegins(void* session) {
    if (thinkingSearch) earlierThinksNodes += thinkingSearch->state.nodeCount;
    thinkingSearch = session ? &static_cast<GameSession*>(session)->search : nullptr;
    if (thinkingSearch) thinkingSearch->state.nodeCount = 0;  // counted already
}

// Nodes searched by the input's thinks so far.
static int64_t nodesSearched() { return nodeClock() / MICROS_PER_NODE; }

static void startNodeClock() {
    earlierThinksNodes = 0;
    thinkingSearch = nullptr;
}

// Every budget still comes from the engine's own rule, figures of any size
// included; only then is it cut, so that one think stays short whatever
// "time" and "level" lines the input holds: every other "time" line to 0
// (a think cut at its first look at the clock, the cheap case) and the rest
// to a millisecond, enough to reach the third iteration with null move,
// internal deepening and a time-out inside the tree.
static const int LONGEST_THINK = 1000;  // microseconds
static int timeLines;

static int holdMoveBudget(int budget) {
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

static void holdThink(ThinkLimits& held) {
    thinkBegins(held.hooks.session);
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
}

// Nothing reads what the engine prints or logs, and each printed line's flush
// and each log entry's open, write and close would be system calls, most of
// an input's time. The output and the log are streams that drop their bytes:
// the code that formats and writes them still runs whole under the
// sanitizers; only the kernel is spared, and no input, whatever log file it
// names, writes a file. The log's stream is made once, as each entry's own
// would be an allocation the address sanitizer fills and poisons: the log's
// opening and closing of it leave it as it is.
static ssize_t dropBytes(void*, const char*, size_t size) { return static_cast<ssize_t>(size); }

static FILE* droppingStream() {
    return fopencookie(nullptr, "w", {nullptr, dropBytes, nullptr, nullptr});
}

static FILE* logStream;

static FILE* openLog(const char*, const char*) { return logStream; }

static int closeLog(FILE* stream) { return fflush(stream); }

// One search thread, so that an input replays exactly: helpers would share
// the table in an order no run repeats. And a table of a few megabytes at
// most, whatever size an input asks for: inputs' thinks would fill a larger
// one page by page, far beyond the fuzzer's memory over a run.
static const int LARGEST_FUZZ_TABLE = 8;

static EngineSeams fuzzSeams(FILE* output) {
    EngineSeams seams = worldSeams();
    seams.cpuClock = seams.wallClock = nodeClock;
    seams.output = output;
    seams.openLog = openLog;
    seams.closeLog = closeLog;
    seams.holdThink = holdThink;
    seams.holdMoveBudget = holdMoveBudget;
    seams.mostThreads = 1;
    seams.mostTableMegabytes = LARGEST_FUZZ_TABLE;
    return seams;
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
    // Anything that still wrote to standard output would go nowhere.
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
    FILE* output = droppingStream();
    logStream = droppingStream();
    if (!output || !logStream) abort();
    setEngineSeams(fuzzSeams(output));
    return 0;
}

// The prefix gives a budget of 0: each think stops at its first look at the clock.
// A UCI input goes without it: its first line must be "uci".
static const char PREFIX[] = "time 1\n";

static bool choosesUci(const uint8_t* data, size_t size) {
    return size >= 3 && memcmp(data, "uci", 3) == 0 &&
           (size == 3 || data[3] == '\n' || data[3] == '\r' || data[3] == ' ' || data[3] == '\t');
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
    thinkingSearch = nullptr;  // its session is gone
    fclose(stream);
    return 0;
}
