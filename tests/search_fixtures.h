// Helpers shared by the table, search-node, deepening and bench tests: the
// engine's search state as a fresh process has it, and thinking lines caught
// from the report hooks as "depth score nodes move", a new best move marked.
#pragma once
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "board_fixtures.h"
#include "frontend/bench.h"
#include "frontend/commandloop.h"
#include "frontend/freshengine.h"
#include "frontend/log.h"
#include "frontend/output.h"
#include "search/report.h"
#include "search/search.h"
#include "search/think.h"
#include "search/transtable.h"

namespace boardtests {}

namespace searchtests {

using namespace boardtests;

// The search the tests drive, one for the whole test program.
inline SearchContext& searchState() {
    static SearchContext& context = *new SearchContext{};
    return context;
}

// A search called directly, as a think would start it: no clock reading that
// could ever time out, the counters at zero, the game's keys as the history.
inline void startDirectSearch() {
    SearchContext& c = searchState();
    c.limits.clock = cpuClock;
    c.limits.timeBudget = INT_MAX;
    c.limits.budgeted = true;
    c.limits.infinite = c.limits.pondering = false;
    c.state.nodeStop = INT64_MAX;
    c.state.nodeCount = 0;
    c.state.nextTimeCheck = TIME_CHECK_INTERVAL;
    c.state.searchStart = cpuClock();
    std::memcpy(c.state.keyHistory, hashHistory, sizeof hashHistory);
}

// Keys as at start-up, empty table and history, no hint, a direct search ready.
inline void freshSearchState() {
    startFreshEngine();
    clearSearchContext(searchState());
    startDirectSearch();
}

inline std::vector<std::string> caughtLines;
// The expected line of each caught thinking line, as coordinate moves.
inline std::vector<std::string> caughtExpectedLines;

inline void catchLine(void*, const ThinkReport& report) {
    char text[5];
    formatMove(report.move, text);
    caughtLines.push_back(std::to_string(report.depth) + " " + std::to_string(report.score) + " " +
                          std::to_string(report.nodes) + " " + (report.newBest ? "*" : "") + text);
    std::string line;
    for (int i = 0; i < report.lineLength; i++) {
        formatMove(report.line[i], text);
        if (i) line += ' ';
        line += text;
    }
    caughtExpectedLines.push_back(line);
}

// The thinking lines of what runs while it lives; the summary goes to the log.
class CatchLines {
public:
    CatchLines() {
        caughtLines.clear();
        caughtExpectedLines.clear();
        searchState().limits.hooks = hooks();
    }
    ~CatchLines() { searchState().limits.hooks = {}; }
    std::vector<std::string> lines() const { return caughtLines; }
    static void summary(void*, int score, int64_t nodes, int64_t elapsedMicros) {
        writeSearchSummary(score, nodes, elapsedMicros);
    }
    static ThinkHooks hooks() { return {nullptr, catchLine, summary, nullptr, nullptr, nullptr}; }
};

// The bench's think to `lastDepth`, its lines caught: version 1's own with
// a budget that, left alone, never runs out.
inline ThinkResult thinkToDepth(const Position& game, int lastDepth, int timeBudget = INT_MAX) {
    ThinkLimits limits = benchLimits(lastDepth);
    limits.timeBudget = timeBudget;
    limits.hooks = CatchLines::hooks();
    return think(searchState(), gameRecord, game, limits);
}

// A FEN's position as a game played from the start would stand there: its
// ply counted from the move number. A think at ply 0 plays an opening move
// instead of searching.
inline Position gameFromFen(const std::string& fen) {
    Position game = fromFen("");
    FenCounters counters{0, 1};
    if (const char* fault = parseFen(game, counters, fen.c_str()))
        ADD_FAILURE() << fen << ": " << fault;
    game.gamePly = 2 * (counters.fullmoveNumber - 1) + (game.sideToMove == BLACK ? 1 : 0);
    return game;
}

// A position from FEN or from moves played into the game (keys recorded).
inline Position gameAfter(const std::string& moves, const std::string& fen = "") {
    Position game = fen.empty() ? fromFen("") : gameFromFen(fen);
    for (const std::string& text : words(moves)) EXPECT_TRUE(playMove(game, moveOf(text)));
    return game;
}

struct ThinkOutcome {
    Move move;
    std::vector<std::string> lines;  // without the clock field
};

inline ThinkOutcome thinkCaught(const Position& game, int lastDepth, int timeBudget = INT_MAX) {
    CatchLines caught;
    Move move = thinkToDepth(game, lastDepth, timeBudget).move;
    return {move, caught.lines()};
}

// One search call with its output caught.
struct SearchOutcome {
    int score;
    int slot;
    int64_t nodes;
    std::vector<std::string> lines;
};

inline SearchOutcome searchCaught(Position& position, int alpha, int beta, int depth, int ply,
                                  int hint = 0, int nullAllowed = 0) {
    SearchContext& c = searchState();
    std::memcpy(c.state.keyHistory, hashHistory, sizeof hashHistory);
    c.state.nodeCount = 0;
    SearchNode node = {alpha, beta, depth, ply, hint, nullAllowed != 0, false, false, 0};
    CatchLines caught;
    int score = search(c, position, node);
    return {score, node.bestMove, c.state.nodeCount, caught.lines()};
}

}  // namespace searchtests
