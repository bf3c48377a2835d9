// Input during a think, through the real binary: a long line does not make
// the engine deaf to the lines behind it, an engine whose GUI has gone leaves
// at once with its usual status, a node limit is exact, protocol 2 thinks on
// the wall clock, and a log that cannot be written is said and play goes on.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include "engine_process.h"
#include "tests/slowdown.h"

namespace {

const int ENGINE_EXIT_STATUS = 1;
using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Reads lines until one begins with `prefix`; false when none comes in time.
bool readUntil(EngineProcess& engine, const std::string& prefix, std::string& line,
               double seconds = 10) {
    while (engine.readLine(line, seconds))
        if (line.rfind(prefix, 0) == 0) return true;
    return false;
}

// A line of 1,200 bytes, three pieces as the reader cuts them, and the
// "isready" behind it answered at once; the search still ends on "stop".
TEST(LongLine, DuringASearchLeavesTheLinesBehindItHeard) {
    for (const char* filler : {"Z", "setoption name LogFile value "}) {
        SCOPED_TRACE(filler);
        EngineProcess engine;
        ASSERT_TRUE(engine.started());
        engine.send("uci\nisready\n");
        std::string line;
        ASSERT_TRUE(readUntil(engine, "readyok", line));
        engine.send("position startpos\ngo movetime 8000\n");
        ASSERT_TRUE(readUntil(engine, "info", line));
        std::string longLine = filler;
        longLine += std::string(1200 - longLine.size(), 'Z');
        engine.send(longLine + "\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Clock::time_point asked = Clock::now();
        engine.send("isready\n");
        ASSERT_TRUE(readUntil(engine, "readyok", line, 2));
        EXPECT_LE(millisecondsSince(asked), 50 * slowdown());
        engine.send("stop\n");
        ASSERT_TRUE(readUntil(engine, "bestmove", line, 2));
        EXPECT_LE(millisecondsSince(asked), 100 * slowdown());
    }
}

// Once its GUI has gone, input and output both closed, the engine is gone
// within a tenth of a second, whatever it was thinking: its think could
// reach nobody. Version 1 reads nothing while it thinks, so only its output
// is closed.
TEST(GoneGui, TheEngineLeavesAtOnce) {
    const struct {
        const char* name;
        const char* session;   // ends with the engine thinking
        const char* thinking;  // a line the engine prints once it thinks
        const char* queued;    // sent while it thinks
        bool inputStaysOpen;
    } cases[] = {
        {"uci movetime", "uci\nposition startpos\ngo movetime 20000\n", "info", "", false},
        {"uci depth", "uci\nposition startpos\ngo depth 15\n", "info", "isready\n", false},
        {"uci clock", "uci\nposition startpos\ngo wtime 900000 btime 900000\n", "info",
         "position startpos moves e2e4\n", false},
        {"protocol 2 own move", "xboard\nprotover 2\nnew\nst 20\ne2e4\n", "2 ", "ping 7\n", false},
        {"protocol 2 analysis", "xboard\nprotover 2\nnew\nanalyze\n", "2 ", "", false},
        {"version 1", "new\ntime 100000\ne2e4\n", "2 ", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineProcess engine;
        ASSERT_TRUE(engine.started());
        engine.send(c.session);
        std::string line;
        ASSERT_TRUE(readUntil(engine, c.thinking, line));
        engine.send(c.queued);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Clock::time_point gone = Clock::now();
        if (!c.inputStaysOpen) engine.closeInput();
        engine.closeOutput();
        EXPECT_EQ(engine.exitWithin(2), ENGINE_EXIT_STATUS);
        EXPECT_LE(millisecondsSince(gone), 100 * slowdown());
    }
}

// A script that closes the input but still reads gets its answer.
TEST(GoneGui, ClosedInputAloneStillGetsTheAnswer) {
    SessionResult result = runSession("uci\nposition startpos\ngo depth 6\n", 30);
    EXPECT_EQ(result.status, ENGINE_EXIT_STATUS);
    EXPECT_NE(result.output.find("\nbestmove "), std::string::npos) << result.output;
}

// The count reported never passes the limit.
TEST(NodeLimit, IsExact) {
    const std::regex nodes(R"(info .* nodes (\d+) .*)");
    for (int limit : {1, 500, 10017, 123456}) {
        SCOPED_TRACE(limit);
        SessionResult result = runSession("uci\nposition startpos moves e2e4\ngo nodes " +
                                          std::to_string(limit) + "\n");
        std::istringstream output(result.output);
        long long last = -1;
        bool bestmove = false;
        for (std::string line; std::getline(output, line);) {
            std::smatch field;
            if (std::regex_match(line, field, nodes)) last = std::stoll(field[1]);
            bestmove |= line.rfind("bestmove ", 0) == 0 && line != "bestmove 0000";
        }
        EXPECT_TRUE(bestmove) << result.output;
        EXPECT_GE(last, 0);
        EXPECT_LE(last, limit);
        if (limit >= 500) {
            EXPECT_EQ(last, limit);
        }
    }
}

// Protocol 2 thinks on the wall clock: a think of 2 s that the system holds
// still for a second still moves 2 s after it began. On the CPU clock it
// would think on for the second it was held.
TEST(WallClock, ProtocolTwoMovesOnTime) {
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    engine.send("xboard\nprotover 2\nnew\nst 2\n");
    std::string line;
    ASSERT_TRUE(readUntil(engine, "feature done=1", line));
    Clock::time_point moved = Clock::now();
    engine.send("e2e4\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(engine.pid(), SIGSTOP);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    kill(engine.pid(), SIGCONT);
    ASSERT_TRUE(readUntil(engine, "move ", line, 5));
    EXPECT_LE(millisecondsSince(moved), 2000 + 400 * slowdown());
}

// A log in a folder that does not exist: UCI says so once, as info string,
// and plays on; version 1's output is what it always is.
TEST(UnwritableLog, IsSaidOnceAndPlayGoesOn) {
    SessionResult uci = runSession(
        "uci\nsetoption name LogFile value no-such-folder/tenby.log\nisready\n"
        "position startpos\ngo depth 3\nisready\n");
    EXPECT_EQ(uci.status, ENGINE_EXIT_STATUS);
    size_t said = uci.output.find("info string cannot write the log no-such-folder/tenby.log");
    EXPECT_NE(said, std::string::npos) << uci.output;
    EXPECT_EQ(uci.output.find("info string cannot write", said + 1), std::string::npos);
    EXPECT_NE(uci.output.find("\nbestmove "), std::string::npos);
}

}  // namespace
