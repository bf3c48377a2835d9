// xboard interrupts its engine with SIGINT before every opponent move and at
// the end of each game; an engine that dies of it loses on time.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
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

TEST(Signals, InterruptsOnAPipeLeaveTheGameGoing) {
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

// ---------------------------------------------------------------------------
// At a console the engine's standard input is a terminal: there the interrupt
// is the user's Ctrl-C and ends it, while Ctrl-D ends the input as on a pipe.

namespace {

struct ConsoleEnd {
    const char* name;
    const char* keys;  // typed once the engine has answered its first "go"
    int status;        // the exit status, or minus the signal that ended it
};

const ConsoleEnd CONSOLE_ENDS[] = {
    {"CtrlC", "\x03", -SIGINT},
    {"CtrlD", "\x04", 1},
    {"Quit", "quit\n", 1},
};

void PrintTo(const ConsoleEnd& end, std::ostream* out) { *out << end.name; }

// The engine on a terminal of its own, in a scratch folder, as a shell starts
// it in the foreground: with the default action for SIGINT whatever the test
// runner's is.
struct TerminalEngine {
    std::string folder;
    int terminal = -1;
    pid_t pid = -1;
    std::string output;

    TerminalEngine() {
        char pattern[] = "/tmp/tenby-console-XXXXXX";
        if (!mkdtemp(pattern)) return;
        folder = pattern;
        pid = forkpty(&terminal, nullptr, nullptr, nullptr);
        if (pid == 0) {
            signal(SIGINT, SIG_DFL);
            if (chdir(folder.c_str()) != 0) _exit(127);
            execl(TENBY_BINARY, TENBY_BINARY, static_cast<char*>(nullptr));
            _exit(127);
        }
    }

    ~TerminalEngine() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (terminal >= 0) close(terminal);
        if (!folder.empty()) std::filesystem::remove_all(folder);
    }

    bool type(const std::string& keys) {
        return write(terminal, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
    }

    // Reads what the terminal shows, echoed input included, until it holds
    // `text`; false when it does not within ten seconds.
    bool waitFor(const std::string& text) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (output.find(text) == std::string::npos) {
            pollfd watch{terminal, POLLIN, 0};
            if (std::chrono::steady_clock::now() >= end || poll(&watch, 1, 100) < 0) return false;
            char buffer[4096];
            ssize_t n = (watch.revents & POLLIN) ? read(terminal, buffer, sizeof buffer) : 0;
            if (n < 0) return false;  // the engine is gone and the terminal with it
            output.append(buffer, static_cast<size_t>(n));
        }
        return true;
    }

    // The exit status, or minus the signal; -1000 when it runs on for ten seconds.
    int end() {
        for (int waited = 0; waited < 10000; waited++) {
            int status;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
            }
            usleep(1000);
        }
        return -1000;
    }
};

class Console : public testing::TestWithParam<ConsoleEnd> {};

TEST_P(Console, Ends) {
    TerminalEngine engine;
    ASSERT_GT(engine.pid, 0);
    // It plays there as on a pipe; the move line shows it past start-up.
    ASSERT_TRUE(engine.type("new\nforce\ngo\n"));
    ASSERT_TRUE(engine.waitFor("move ")) << engine.output;
    ASSERT_TRUE(engine.type(GetParam().keys));
    EXPECT_EQ(engine.end(), GetParam().status) << engine.output;
}

INSTANTIATE_TEST_SUITE_P(Terminal, Console, testing::ValuesIn(CONSOLE_ENDS),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
