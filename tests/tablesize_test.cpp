// The table's size as GUIs set it, in UCI ("setoption name Hash") and in
// protocol 2 ("memory"): a resize of any size writes no page and leaves the
// engine answering at once, and a size that would leave the search threads
// no room for their stacks is refused with the table kept.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

#include "tests/engine_process.h"
#include "tests/slowdown.h"

namespace {

const double SLOWDOWN = slowdown();
const bool SANITIZED = sanitizedBuild();

// A GUI waits this long for an answer, or for the engine to leave.
const double ANSWER_MS = 100 * SLOWDOWN;
const int ENGINE_EXIT_STATUS = 1;

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// What a protocol says and answers, its figures in place of %d.
struct Dialect {
    const char* name;
    const char* hello;
    const char* helloEnd;  // the last line of its answer
    const char* threads;
    const char* size;
    const char* refusal;  // how a refused size begins
    const char* sync;
    const char* synced;
    const char* think;  // a short think from the start
    const char* answer;
};

const Dialect DIALECTS[] = {
    {"Uci", "uci\n", "uciok", "setoption name Threads value %d\n", "setoption name Hash value %d\n",
     "info string no memory for a table of", "isready\n", "readyok",
     "position startpos moves e2e4\ngo depth 5\n", "bestmove "},
    {"Xboard", "xboard\nprotover 2\n", "feature done=1", "cores %d\n", "memory %d\n",
     "Error (not enough memory): memory", "ping 1\n", "pong 1", "new\nforce\ne2e4\nsd 5\ngo\n",
     "move "},
};

void PrintTo(const Dialect& dialect, std::ostream* out) { *out << dialect.name; }

std::string withFigure(const char* format, int figure) {
    char text[128];
    snprintf(text, sizeof text, format, figure);
    return text;
}

// Reads up to the line that begins with `prefix`; the lines before it go to `before`.
bool readUpTo(EngineProcess& engine, const std::string& prefix,
              std::vector<std::string>* before = nullptr, double seconds = 20 * SLOWDOWN) {
    for (std::string line; engine.readLine(line, seconds);) {
        if (line.rfind(prefix, 0) == 0) return true;
        if (before) before->push_back(line);
    }
    return false;
}

long long statusKilobytes(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0) return std::stoll(line.substr(field.size() + 1));
    return -1;
}

bool memoryHoldsMegabytes(long long megabytes) {
    return sysconf(_SC_PHYS_PAGES) / 4 * 3 / 1024 * sysconf(_SC_PAGESIZE) / 1024 >= megabytes;
}

class TableSize : public ::testing::TestWithParam<Dialect> {};

// Sends the lines and reads up to the answer to the sync after them, within
// the time a GUI waits; false when it is late or does not come.
bool answeredAtOnce(EngineProcess& engine, const Dialect& dialect, const std::string& lines,
                    std::vector<std::string>* said = nullptr) {
    Clock::time_point asked = Clock::now();
    engine.send(lines + dialect.sync);
    return readUpTo(engine, dialect.synced, said, ANSWER_MS / 1000) &&
           millisecondsSince(asked) <= ANSWER_MS;
}

// 4 GB, then at once a question, a quit or the GUI gone: the answer or the
// exit comes within a tenth of a second. The table has its address space
// then, and no page of it is written before the search stores into it; a
// think fills some, and the table it leaves for another is given back as
// the engine answers.
TEST_P(TableSize, ResizeWritesNothingAndAnswers) {
    const Dialect& dialect = GetParam();
    const int megabytes = 4096;
    const std::string resize = withFigure(dialect.size, megabytes);
    for (const char* end : {"quit\n", ""}) {
        SCOPED_TRACE(*end ? "quit" : "input closed");
        EngineProcess engine;
        engine.send(dialect.hello);
        ASSERT_TRUE(readUpTo(engine, dialect.helloEnd));
        engine.send(resize + end);
        engine.closeInput();
        EXPECT_EQ(engine.exitWithin(ANSWER_MS / 1000), ENGINE_EXIT_STATUS);
    }
    EngineProcess engine;
    engine.send(dialect.hello);
    ASSERT_TRUE(readUpTo(engine, dialect.helloEnd));
    const long long mapped = statusKilobytes(engine.pid(), "VmSize");
    const long long resident = statusKilobytes(engine.pid(), "VmRSS");
    std::vector<std::string> said;
    EXPECT_TRUE(answeredAtOnce(engine, dialect, resize, &said));
    if (!memoryHoldsMegabytes(megabytes)) return;
    EXPECT_TRUE(said.empty()) << said[0];
    EXPECT_GE(statusKilobytes(engine.pid(), "VmSize") - mapped, megabytes * 1024LL);
    EXPECT_LE(statusKilobytes(engine.pid(), "VmRSS") - resident, 16 * 1024LL);
    engine.send(dialect.think);
    ASSERT_TRUE(readUpTo(engine, dialect.answer));
    EXPECT_TRUE(answeredAtOnce(engine, dialect, withFigure(dialect.size, 1024)));
}

// A think on 16 threads needs room for 15 helpers' stacks of 4 MB. Under a
// limit 300 MB above what the engine maps at the start (`ulimit -v`, or
// `ulimit -d`), a table of 260 MB is taken for one thread and refused for
// sixteen, with the table kept: the sixteen then think within the limit.
TEST_P(TableSize, NoRoomForThreadsIsRefused) {
    if (SANITIZED) GTEST_SKIP() << "a sanitizer's own memory is beyond any such limit";
    const Dialect& dialect = GetParam();
    const struct {
        const char* option;
        const char* field;
    } limits[] = {{"-v", "VmSize"}, {"-d", "VmData"}};
    for (const auto& limit : limits) {
        SCOPED_TRACE(limit.option);
        long long atStart;
        {
            EngineProcess free;
            free.send(dialect.hello + withFigure(dialect.threads, 16));
            ASSERT_TRUE(readUpTo(free, dialect.helloEnd));
            free.send(dialect.sync);
            ASSERT_TRUE(readUpTo(free, dialect.synced));
            atStart = statusKilobytes(free.pid(), limit.field);
        }
        ProcessSetup setup;
        setup.binary = "/bin/sh";
        setup.arguments = {"-c",
                           "ulimit " + std::string(limit.option) + " " +
                               std::to_string(atStart + 300 * 1024) + " && exec \"$0\"",
                           TENBY_BINARY};
        EngineProcess engine(setup);
        engine.send(dialect.hello);
        ASSERT_TRUE(readUpTo(engine, dialect.helloEnd));
        for (int threads : {1, 16}) {
            SCOPED_TRACE(threads);
            std::vector<std::string> said;
            engine.send(withFigure(dialect.size, 5) + withFigure(dialect.threads, threads) +
                        withFigure(dialect.size, 260) + dialect.sync);
            ASSERT_TRUE(readUpTo(engine, dialect.synced, &said));
            if (threads == 1)
                EXPECT_TRUE(said.empty()) << said[0];
            else
                EXPECT_TRUE(said.size() == 1 && said[0].rfind(dialect.refusal, 0) == 0);
            engine.send(dialect.think);
            EXPECT_TRUE(readUpTo(engine, dialect.answer));
        }
        std::string rest;
        EXPECT_EQ(engine.finish(rest), ENGINE_EXIT_STATUS) << rest;
    }
}

INSTANTIATE_TEST_SUITE_P(Both, TableSize, ::testing::ValuesIn(DIALECTS),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
