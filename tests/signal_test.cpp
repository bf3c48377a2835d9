// xboard interrupts its engine with SIGINT before every opponent move and at
// the end of each game; an engine that dies of it loses on time.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "engine_process.h"

static bool nextMoveLine(EngineProcess& engine, std::string& move) {
    std::string line;
    while (engine.readLine(line))
        if (line.rfind("move ", 0) == 0) {
            move = line.substr(5);
            return true;
        }
    return false;
}

TEST(Signals, InterruptBeforeEachOpponentMoveLeavesTheGameGoing) {
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    std::string move;
    ASSERT_TRUE(engine.send("new\nforce\ngo\n"));
    ASSERT_TRUE(nextMoveLine(engine, move));  // past start-up: the signal is now set aside
    pid_t pid = engine.pid();
    // Black's replies fit after either opening move and whatever White plays next.
    for (const char* reply : {"g8f6", "b8c6", "h7h6"}) {
        ASSERT_EQ(kill(pid, SIGINT), 0);
        ASSERT_TRUE(engine.send("time 500\notim 500\n" + std::string(reply) + "\n"));
        ASSERT_TRUE(nextMoveLine(engine, move)) << "no answer to " << reply;
        EXPECT_EQ(move.size(), 4u);
    }
    ASSERT_EQ(kill(pid, SIGINT), 0);
    ASSERT_TRUE(engine.send("result 1/2-1/2 {adjourned}\nforce\nquit\n"));
    std::string rest;
    EXPECT_EQ(engine.finish(rest), 1);
}
