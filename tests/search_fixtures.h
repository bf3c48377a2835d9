// Helpers shared by the table, search-node, deepening and bench tests: the
// engine's search state as a fresh process has it, and thinking lines caught
// from standard output with their clock field dropped.
#pragma once
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "board_fixtures.h"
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

// "depth score time nodes move" -> "depth score nodes move".
inline std::string withoutTime(const std::string& line) {
    std::vector<std::string> fields = words(line);
    if (fields.size() != 5) return "malformed: " + line;
    return fields[0] + " " + fields[1] + " " + fields[3] + " " + fields[4];
}

inline std::vector<std::string> linesWithoutTime(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) lines.push_back(withoutTime(line));
    return lines;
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

inline ThinkOutcome thinkCaught(Position& game, int lastDepth) {
    testing::internal::CaptureStdout();
    Move move = thinkToDepth(game, lastDepth);
    return {move, linesWithoutTime(testing::internal::GetCapturedStdout())};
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
    testing::internal::CaptureStdout();
    int score = search(position, alpha, beta, depth, ply, slot, nullAllowed);
    return {score, slot, nodeCount, linesWithoutTime(testing::internal::GetCapturedStdout())};
}

}  // namespace searchtests
