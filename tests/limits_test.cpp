// The limits of a think besides the clock budget: a depth, a node count, a
// stop raised from another thread, an infinite think that waits for it, a
// fixed time, and the half-budget rule shown on a clock that counts nodes.
#include <atomic>
#include <chrono>
#include <thread>

#include "reference_thinks.h"
#include "rules_check.h"
#include "search_fixtures.h"
#include "slowdown.h"
#include "frontend/bench.h"

namespace {

using namespace searchtests;
using referencethinks::ReferenceThink;
using referencethinks::referenceThink;

class Limits : public ::testing::Test {
protected:
    LogOff logOff;
};

// The stop the tests raise from another thread.
std::atomic<bool> stopFlag;

// Nothing bounds the think but its deepest iteration: no budget, no node
// limit, no opening move.
ThinkLimits bareLimits(int lastDepth, int64_t (*clock)() = wallClock) {
    ThinkLimits limits = {};
    limits.lastDepth = lastDepth;
    limits.clock = clock;
    limits.stop = &stopFlag;
    limits.hooks = CatchLines::hooks();
    return limits;
}

int64_t nodesSearched() { return searchState().state.nodeCount; }

// The game after the moves, as a freshly started engine meets it.
Position freshGame(const char* moves) {
    Position game;
    EXPECT_TRUE(setUpBenchPosition(game, searchState(), {"limits", moves, nullptr})) << moves;
    return game;
}

// Whether the independent referee finds `move` legal after `moves`.
bool refereeAllows(const char* moves, Move move) {
    rules::Board board = rules::startBoard();
    rules::Move found;
    for (const std::string& text : words(moves)) {
        if (!rules::findMove(board, text, found)) return false;
        rules::makeMove(board, found);
    }
    return move != 0 && rules::findMove(board, moveText(move), found);
}

ThinkOutcome caughtThink(const Position& game, const ThinkLimits& limits) {
    CatchLines caught;
    Move move = think(searchState(), gameRecord, game, limits).move;
    return {move, caught.lines()};
}

bool isMarked(const std::string& line) { return words(line)[3][0] == '*'; }

// The lines of a think up to and including iteration `lastDepth`.
std::vector<std::string> linesTo(const std::vector<std::string>& lines, int lastDepth) {
    std::vector<std::string> result;
    for (const std::string& line : lines)
        if (std::stoi(line) <= lastDepth) result.push_back(line);
    return result;
}

// A depth limit alone, on the wall clock, caps the deepening exactly where
// the clock-limited think with all the time in the world stops: the same
// lines node for node, the same move, and both the reckoned ones.
TEST_F(Limits, DepthLimitGivesTheLinesOfTheDepthCappedThink) {
    for (const char* name : {"queens_gambit_accepted", "caro_kann", "random_game_4"}) {
        const ReferenceThink& c = referenceThink(name);
        for (int depth : {3, 5}) {
            SCOPED_TRACE(std::string(name) + " to depth " + std::to_string(depth));
            Position game = freshGame(c.moves);
            ThinkOutcome capped = thinkCaught(game, depth);
            Position same = freshGame(c.moves);
            ThinkOutcome limited = caughtThink(same, bareLimits(depth));
            EXPECT_EQ(limited.lines, capped.lines);
            EXPECT_EQ(limited.move, capped.move);
            EXPECT_EQ(limited.lines, linesTo(c.lines, depth));
        }
    }
}

// A node limit is exact: the search stops with the count at the limit, with
// the move of its last line, that of the last finished iteration.
TEST_F(Limits, NodeLimitStopsAtTheLimitExactly) {
    const ReferenceThink& c = referenceThink("kings_indian");
    for (int64_t limit : {20000, 123457, 400000, 1000000}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        Position game = freshGame(c.moves);
        ThinkLimits limits = bareLimits(LAST_DEPTH);
        limits.nodeLimit = limit;
        ThinkOutcome think = caughtThink(game, limits);
        EXPECT_EQ(nodesSearched(), limit);
        EXPECT_TRUE(refereeAllows(c.moves, think.move)) << moveText(think.move);
        ASSERT_FALSE(think.lines.empty());
        EXPECT_FALSE(isMarked(think.lines.back())) << think.lines.back();
        EXPECT_EQ(words(think.lines.back())[3], moveText(think.move));
    }
}

struct StoppedThink {
    Move move;
    std::vector<std::string> lines;
    int64_t afterStopMicros;  // from the raise of the stop to the think's return
    int64_t totalMicros;
};

// Thinks while another thread sleeps for `delay` and then raises the stop.
StoppedThink thinkStoppedAfter(Position& game, const ThinkLimits& limits,
                               std::chrono::milliseconds delay) {
    std::atomic<int64_t> raisedAt{0};
    int64_t start = wallClock();
    std::thread stopper([&] {
        std::this_thread::sleep_for(delay);
        raisedAt = wallClock();
        stopFlag = true;
    });
    ThinkOutcome think = caughtThink(game, limits);
    int64_t returned = wallClock();
    stopper.join();
    return {think.move, think.lines, returned - raisedAt, returned - start};
}

const int64_t STOP_ANSWER_MICROS = static_cast<int64_t>(20000 * slowdown());

// An infinite think far from its last depth ends soon after the stop, on
// the move of its last finished iteration.
TEST_F(Limits, StopFromAnotherThreadEndsAnInfiniteThink) {
    const ReferenceThink& c = referenceThink("kings_indian");
    for (int delayMillis : {30, 250}) {
        SCOPED_TRACE("stopped after " + std::to_string(delayMillis) + " ms");
        ThinkLimits limits = bareLimits(LAST_DEPTH);
        limits.infinite = true;
        // A full machine can keep one think from its stop; a search that
        // misses its stop is late every time.
        StoppedThink think;
        for (int tries = 0; tries < 3; tries++) {
            Position game = freshGame(c.moves);
            think = thinkStoppedAfter(game, limits, std::chrono::milliseconds(delayMillis));
            if (think.afterStopMicros < STOP_ANSWER_MICROS) break;
        }
        EXPECT_LT(think.afterStopMicros, STOP_ANSWER_MICROS);
        EXPECT_TRUE(refereeAllows(c.moves, think.move)) << moveText(think.move);
        ASSERT_FALSE(think.lines.empty());
        EXPECT_FALSE(isMarked(think.lines.back())) << think.lines.back();
        EXPECT_EQ(words(think.lines.back())[3], moveText(think.move));
    }
}

// When the deepening ends by itself, on a mate or at the last depth, an
// infinite think still answers only once it is stopped, with the move and
// the lines of the same think that nobody stops.
TEST_F(Limits, InfiniteWaitsForTheStopAfterAnEarlyEnd) {
    const struct {
        const char* name;
        const char* moves;
        int lastDepth;
        const char* move;
    } cases[] = {
        {"mate in one", "e2e4 e7e5 f1c4 b8c6 d1h5 g8f6", LAST_DEPTH, "h5f7"},
        {"last depth reached", referenceThink("kings_indian").moves, 3, "f1e2"},
    };
    const auto delay = std::chrono::milliseconds(200);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Position game = freshGame(c.moves);
        ThinkOutcome unstopped = thinkCaught(game, c.lastDepth);
        Position same = freshGame(c.moves);
        ThinkLimits limits = bareLimits(c.lastDepth);
        limits.infinite = true;
        StoppedThink think = thinkStoppedAfter(same, limits, delay);
        EXPECT_GE(think.totalMicros, std::chrono::microseconds(delay).count());
        EXPECT_LT(think.afterStopMicros, STOP_ANSWER_MICROS);
        EXPECT_EQ(moveText(think.move), c.move);
        EXPECT_EQ(think.lines, unstopped.lines);
    }
}

// A fixed time is the move's whole budget: no new iteration is refused at
// its half, and the search is cut once it has passed.
TEST_F(Limits, FixedTimeThinkEndsCloseToItsBudget) {
    const ReferenceThink& c = referenceThink("kings_indian");
    const int budget = 300000;
    Position game = freshGame(c.moves);
    ThinkLimits limits = bareLimits(LAST_DEPTH);
    limits.timeBudget = budget;
    limits.budgeted = true;
    limits.fixedTime = true;
    int64_t start = wallClock();
    Move move = think(searchState(), gameRecord, game, limits).move;
    int64_t elapsed = wallClock() - start;
    EXPECT_GE(elapsed, budget);
    EXPECT_LE(elapsed, budget + budget / 5 * slowdown());
    EXPECT_TRUE(refereeAllows(c.moves, move)) << moveText(move);
}

int64_t nodeClock() { return nodesSearched(); }  // a microsecond a node

// The half-budget rule on a clock that ticks once a node, so that every
// figure is exact: with n(d) the nodes at the end of iteration d and a
// budget B such that n(d-1) < B/2 < n(d) < B, the think starts no iteration
// after d and ends with exactly n(d) nodes. A think that waited for the
// whole budget would go on into d + 1 and be cut past B, as the same budget
// given as a fixed time is.
TEST_F(Limits, DeepeningStopsOnceHalfTheBudgetIsSpent) {
    const ReferenceThink& c = referenceThink("queens_gambit_accepted");
    const int depth = 6;
    Position game = freshGame(c.moves);
    ThinkOutcome unlimited = caughtThink(game, bareLimits(depth + 1, nodeClock));
    std::vector<int64_t> iterationEnd(depth + 2, 0);
    for (const std::string& line : unlimited.lines)
        if (!isMarked(line)) iterationEnd[std::stoi(line)] = std::stoll(words(line)[2]);
    const int64_t before = iterationEnd[depth - 1], at = iterationEnd[depth];
    const int64_t half = (std::max(before, at / 2) + at) / 2;
    const int budget = static_cast<int>(2 * half);
    ASSERT_LT(before, half);
    ASSERT_LT(half, at);
    ASSERT_LT(at, budget);
    ASSERT_LT(budget, iterationEnd[depth + 1]);
    const std::vector<std::string> toDepth = linesTo(unlimited.lines, depth);

    ThinkLimits limits = bareLimits(LAST_DEPTH, nodeClock);
    limits.budgeted = true;
    limits.timeBudget = budget;
    Position budgeted = freshGame(c.moves);
    ThinkOutcome thought = caughtThink(budgeted, limits);
    EXPECT_EQ(thought.lines, toDepth);
    EXPECT_EQ(nodesSearched(), at);
    EXPECT_EQ(moveText(thought.move), words(toDepth.back())[3]);

    limits.fixedTime = true;
    Position fixed = freshGame(c.moves);
    think(searchState(), gameRecord, fixed, limits);
    EXPECT_GT(nodesSearched(), budget);
    EXPECT_LE(nodesSearched(), budget + TIME_CHECK_INTERVAL);
}

}  // namespace

namespace {

// With helper threads the think's count is every thread's, and its move is
// still legal; back at one thread the think is node for node the old one.
TEST_F(Limits, HelperThreadsAddTheirNodes) {
    const ReferenceThink& c = referenceThink("kings_indian");
    Position game = freshGame(c.moves);
    setSearchThreads(3);
    ThinkResult shared = think(searchState(), gameRecord, game, bareLimits(6));
    setSearchThreads(1);
    EXPECT_GT(shared.nodes, nodesSearched());
    EXPECT_TRUE(refereeAllows(c.moves, shared.move)) << moveText(shared.move);
    Position same = freshGame(c.moves);
    EXPECT_EQ(caughtThink(same, bareLimits(c.depth)).lines, c.lines);
}

}  // namespace
