// Protocol 2's thinking on the opponent's time ("hard"), its table size,
// threads and several lines, through the real binary: after its move the
// engine thinks on the reply it expects; that reply makes the think its own,
// any other move ends it, and "easy" stops it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "engine_process.h"
#include "rules_check.h"
#include "tests/slowdown.h"

namespace {

const int ENGINE_EXIT_STATUS = 1;
using Clock = std::chrono::steady_clock;

// What the engine said up to and including its move: the thinking lines' moves
// and the move.
struct EngineMove {
    std::vector<std::vector<std::string>> lines;  // each thinking line's moves
    std::string move;
};

std::vector<std::string> wordsOf(const std::string& text) {
    std::istringstream stream(text);
    std::vector<std::string> words;
    for (std::string word; stream >> word;) words.push_back(word);
    return words;
}

// Reads until the engine's move, gathering the thinking lines before it.
bool readMove(EngineProcess& engine, EngineMove& read, double seconds = 10) {
    static const std::regex thinking(R"(\d+ -?\d+ \d+ \d+ (.*))");
    read = {};
    for (std::string line; engine.readLine(line, seconds);) {
        std::smatch field;
        if (line.rfind("move ", 0) == 0) {
            read.move = line.substr(5);
            return true;
        }
        if (std::regex_match(line, field, thinking)) read.lines.push_back(wordsOf(field[1]));
    }
    return false;
}

// Lines that come within `seconds`, none of them a move.
std::vector<std::string> linesWithin(EngineProcess& engine, double seconds) {
    std::vector<std::string> lines;
    auto end = Clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    for (std::string line; Clock::now() < end;) {
        double left = std::chrono::duration<double>(end - Clock::now()).count();
        if (!engine.readLine(line, left > 0 ? left : 0.001)) break;
        lines.push_back(line);
    }
    return lines;
}

bool legalAfter(const std::vector<std::string>& moves) {
    rules::Board board = rules::startBoard();
    for (const std::string& text : moves) {
        rules::Move move;
        if (!rules::findMove(board, text, move)) return false;
        rules::makeMove(board, move);
    }
    return true;
}

// The engine's own move, then the reply it expected: it pondered meanwhile
// (thinking lines that begin with its next move), and answers on its clock
// from the reply on. Any other reply gets a move of a think of its own.
TEST(XboardPonder, TheExpectedReplyIsAHitAnyOtherAMiss) {
    for (bool expected : {true, false}) {
        SCOPED_TRACE(expected ? "the expected reply" : "another reply");
        EngineProcess engine;
        ASSERT_TRUE(engine.started());
        engine.send("xboard\nprotover 2\nhard\nnew\nst 0.5\nd2d4\n");
        EngineMove own;
        ASSERT_TRUE(readMove(engine, own));
        ASSERT_FALSE(own.lines.empty());
        const std::vector<std::string>& line = own.lines.back();
        ASSERT_GE(line.size(), 2u) << "no reply expected";
        EXPECT_EQ(line[0], own.move);
        // While the opponent thinks, so does the engine, on the reply: its
        // lines are played from the board after that reply.
        std::vector<std::string> pondered = linesWithin(engine, 0.6);
        ASSERT_FALSE(pondered.empty()) << "no think on the opponent's time";
        static const std::regex thinking(R"(\d+ -?\d+ \d+ \d+ (.*))");
        for (const std::string& seen : pondered) {
            std::smatch field;
            if (!std::regex_match(seen, field, thinking)) continue;
            std::vector<std::string> played = {"d2d4", own.move, line[1]};
            for (const std::string& move : wordsOf(field[1])) played.push_back(move);
            EXPECT_TRUE(legalAfter(played)) << seen;
        }
        std::string reply = line[1];
        if (!expected) {
            for (const char* other : {"a2a3", "h2h3", "a2a4"})
                if (reply != other && legalAfter({"d2d4", own.move, other})) {
                    reply = other;
                    break;
                }
        }
        ASSERT_NE(reply == line[1], !expected);
        Clock::time_point sent = Clock::now();
        engine.send(reply + "\n");
        EngineMove answer;
        ASSERT_TRUE(readMove(engine, answer));
        double seconds = std::chrono::duration<double>(Clock::now() - sent).count();
        EXPECT_TRUE(legalAfter({"d2d4", own.move, reply, answer.move})) << answer.move;
        EXPECT_LE(seconds, 0.8 * slowdown());
        engine.send("easy\nforce\nping 1\n");
        std::string pong;
        while (engine.readLine(pong, 5) && pong.rfind("pong", 0) != 0) {
        }
        EXPECT_EQ(pong, "pong 1");
        engine.send("quit\n");
        std::string rest;
        EXPECT_EQ(engine.finish(rest), ENGINE_EXIT_STATUS);
    }
}

// "easy" ends the think on the opponent's time at once: no line after it,
// and the engine idles, its processor time still.
TEST(XboardPonder, EasyStopsIt) {
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    engine.send("xboard\nprotover 2\nhard\nnew\nst 0.3\ne2e4\n");
    EngineMove own;
    ASSERT_TRUE(readMove(engine, own));
    ASSERT_FALSE(linesWithin(engine, 0.4).empty());
    engine.send("easy\nping 2\n");
    std::string line;
    while (engine.readLine(line, 5) && line.rfind("pong", 0) != 0) {
    }
    EXPECT_EQ(line, "pong 2");
    double before = engine.cpuSeconds();
    EXPECT_TRUE(linesWithin(engine, 0.5).empty());
    EXPECT_LT(engine.cpuSeconds() - before, 0.1);
}

// The engine's own account of its clock, with no "time" from the GUI: the
// session's new time comes with the session's last move, not a move later.
// "time 5" leaves it nothing for the second move; then the third has the new
// six seconds, a fifth of a second, of which it thinks half at least.
TEST(XboardClock, NewSessionTimeComesWithTheSessionsLastMove) {
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    engine.send("xboard\nprotover 2\nnew\nlevel 2 0:06 0\ntime 600\notim 600\ne2e4\n");
    EngineMove first, second, third;
    ASSERT_TRUE(readMove(engine, first));
    ASSERT_TRUE(legalAfter({"e2e4", first.move}));
    const char* const opening[] = {"d2d4", "g1f3", "b1c3", "a2a3"};
    std::string reply = "h2h3";
    for (const char* move : opening)
        if (legalAfter({"e2e4", first.move, move})) {
            reply = move;
            break;
        }
    engine.send("time 5\notim 600\n" + reply + "\n");
    ASSERT_TRUE(readMove(engine, second));
    std::vector<std::string> game = {"e2e4", first.move, reply, second.move};
    ASSERT_TRUE(legalAfter(game));
    std::string next = "h2h3";
    for (const char* move : {"a2a3", "h2h4", "a2a4", "b2b3"}) {
        game.push_back(move);
        bool legal = legalAfter(game);
        game.pop_back();
        if (legal) {
            next = move;
            break;
        }
    }
    Clock::time_point sent = Clock::now();
    engine.send(next + "\n");
    ASSERT_TRUE(readMove(engine, third));
    EXPECT_GE(std::chrono::duration<double>(Clock::now() - sent).count(), 0.1);
}

// Thinking lines during an analysis: the time field in centiseconds, never
// more than the wall clock since the analysis began; "." says how many of
// the root's moves the iteration has still to search, out of all of them.
TEST(XboardAnalysis, TimeInCentisecondsAndMovesLeft) {
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    engine.send("xboard\nprotover 2\nnew\nforce\ne2e4\nping 1\n");
    std::string line;
    while (engine.readLine(line, 5) && line != "pong 1") {
    }
    Clock::time_point start = Clock::now();
    engine.send("analyze\n");
    static const std::regex thinking(R"(\d+ -?\d+ (\d+) \d+ .*)");
    static const std::regex status(R"(stat01: (\d+) \d+ \d+ (\d+) (\d+))");
    long long latest = 0;
    std::vector<int> left;
    for (int asked = 0; asked < 20;) {
        ASSERT_TRUE(engine.readLine(line, 5));
        double centiseconds = std::chrono::duration<double>(Clock::now() - start).count() * 100;
        std::smatch field;
        if (std::regex_match(line, field, thinking)) {
            latest = std::stoll(field[1]);
            EXPECT_LE(latest, centiseconds + 1) << line;
        } else if (std::regex_match(line, field, status)) {
            EXPECT_LE(std::stoll(field[1]), centiseconds + 1) << line;
            EXPECT_EQ(field[3], "20");  // Black's moves after 1. e4
            left.push_back(std::stoi(field[2]));
        }
        if (centiseconds > 50 + 5 * asked) {
            engine.send(".\n");
            asked++;
        }
    }
    engine.send("exit\nquit\n");
    std::string rest;
    EXPECT_EQ(engine.finish(rest), ENGINE_EXIT_STATUS);
    EXPECT_GE(latest, 10);
    // Most of an iteration goes to its first move: most samples find all or
    // nearly all of the moves still to search.
    ASSERT_GE(left.size(), 15u);
    std::sort(left.begin(), left.end());
    EXPECT_GE(left[left.size() / 2], 10);
    EXPECT_LE(left.back(), 20);
}

// The table's size, the threads and the lines a depth, as the GUI sets them:
// no error, and analysis with two lines shows two moves a depth; a new size
// during the analysis is taken between its thinks.
TEST(XboardOptions, MemoryCoresAndMultiPv) {
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    engine.send(
        "xboard\nprotover 2\nmemory 64\ncores 2\noption MultiPV=2\nnew\nforce\n"
        "e2e4\nping 1\n");
    std::string line;
    std::vector<std::string> seen;
    while (engine.readLine(line, 5) && line.rfind("pong", 0) != 0) seen.push_back(line);
    EXPECT_EQ(line, "pong 1");
    for (const std::string& said : seen)
        EXPECT_EQ(said.rfind("Error", 0), std::string::npos) << said;
    engine.send("analyze\n");
    static const std::regex thinking(R"((\d+) -?\d+ \d+ \d+ (\S+).*)");
    std::map<int, std::set<std::string>> firstMoves;
    for (auto end = Clock::now() + std::chrono::seconds(2); Clock::now() < end;) {
        if (!engine.readLine(line, 1)) break;
        std::smatch field;
        if (std::regex_match(line, field, thinking))
            firstMoves[std::stoi(field[1])].insert(field[2]);
    }
    // A new size while it analyses: the analysis starts again on the new table.
    engine.send("memory 16\nping 2\n");
    while (engine.readLine(line, 5) && line.rfind("pong", 0) != 0) {
    }
    EXPECT_EQ(line, "pong 2");
    bool analysing = false;
    while (!analysing && engine.readLine(line, 2)) analysing = std::regex_match(line, thinking);
    EXPECT_TRUE(analysing);
    engine.send("exit\nquit\n");
    ASSERT_GE(firstMoves.size(), 3u);
    // The deepest depth read may have been cut off by the two seconds.
    firstMoves.erase(std::prev(firstMoves.end()));
    for (const auto& [depth, moves] : firstMoves) EXPECT_EQ(moves.size(), 2u) << depth;
}

// A new count of lines during an analysis is taken at once: the analysis
// starts again, and its next depths show that many moves.
TEST(XboardOptions, MultiPvDuringAnalysisStartsItAgain) {
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    engine.send("xboard\nprotover 2\nnew\nforce\ne2e4\nanalyze\n");
    EXPECT_FALSE(linesWithin(engine, 0.5).empty());
    engine.send("option MultiPV=3\n");
    static const std::regex thinking(R"((\d+) -?\d+ \d+ \d+ (\S+).*)");
    std::map<int, std::set<std::string>> firstMoves;
    for (const std::string& line : linesWithin(engine, 0.5)) {
        std::smatch field;
        if (std::regex_match(line, field, thinking))
            firstMoves[std::stoi(field[1])].insert(field[2]);
    }
    size_t most = 0;
    for (const auto& [depth, moves] : firstMoves) most = std::max(most, moves.size());
    EXPECT_EQ(most, 3u);
    engine.send("exit\nquit\n");
}

}  // namespace
