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
#include "frontend/log.h"
#include "frontend/output.h"
#include "search/report.h"
#include "search/search.h"
#include "search/think.h"
#include "search/transtable.h"
#include "tools/freshengine.h"

namespace boardtests {}

namespace searchtests {

using namespace boardtests;

// Keys as at start-up, empty table and history, no hint, no clock reading
// that could ever time out.
inline void freshSearchState() {
    startFreshEngine();
    timeBudget = INT_MAX;
    nodeCount = 0;
    nextTimeCheck = TIME_CHECK_INTERVAL;
    searchStart = cpuClock();
}

inline std::vector<std::string> caughtLines;

inline void catchLine(int depth, int score, int64_t, int64_t nodes, Move move, bool newBest) {
    char text[5];
    formatMove(move, text);
    caughtLines.push_back(std::to_string(depth) + " " + std::to_string(score) + " " +
                          std::to_string(nodes) + " " + (newBest ? "*" : "") + text);
}

// The thinking lines of what runs while it lives; the summary goes to the log.
class CatchLines {
public:
    CatchLines() {
        caughtLines.clear();
        thinkHooks = {catchLine, writeSearchSummary, nullptr};
    }
    ~CatchLines() { thinkHooks = saved_; }
    std::vector<std::string> lines() const { return caughtLines; }

private:
    ThinkHooks saved_ = thinkHooks;
};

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

inline ThinkOutcome thinkCaught(Position& game, int lastDepth) {
    CatchLines caught;
    Move move = thinkToDepth(game, lastDepth);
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
    nodeCount = 0;
    int slot = hint;
    CatchLines caught;
    int score = search(position, alpha, beta, depth, ply, slot, nullAllowed);
    return {score, slot, nodeCount, caught.lines()};
}

}  // namespace searchtests
