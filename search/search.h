// The alpha-beta search node.
#pragma once
#include <cstdint>

#include "board/position.h"
#include "search/context.h"
#include "search/seams.h"

constexpr int TIMEOUT_SCORE = 300000;
constexpr int FULL_WIDTH_PLY_LIMIT = 32;
// Fuzz builds look at the clock more often (-D), so that their short thinks end on time.
#ifndef TENBY_TIME_CHECK_INTERVAL
#define TENBY_TIME_CHECK_INTERVAL 10000
#endif
constexpr int TIME_CHECK_INTERVAL = TENBY_TIME_CHECK_INTERVAL;
// The hint move's ordering bonus: 2048 in key units, above every legal capture.
constexpr uint32_t HINT_BONUS = 134217728u;

// One node of the search, the record its functions pass down: its window,
// its plies to go and from the root, its move hint, whether it may pass, and
// what it knows of its position before it searches it.
struct SearchNode {
    int alpha;  // raised as the node's moves raise it
    int beta;
    int depth;
    int ply;
    MoveSlot bestMove;  // a hint on entry; the best move, or the marker 0 or 1, on return
    bool nullAllowed;
    bool inCheck;        // the side to move's king stands attacked
    bool otherKingSafe;  // the other king does not: reached by a legal or a null move
    uint64_t key;        // the position's key; kept only where the node has more than
                         // one ply to go, the only nodes that key their children
};

// Fail-hard negamax search of `position` within `node`'s window and depth;
// the node's check and key are found here. Returns TIMEOUT_SCORE, unchanged
// from below, when the budget has run out or the search was stopped.
// The search counts, watches its limits and keeps its expected lines in
// `context`.
int search(SearchContext& context, Position& position, SearchNode& node);

// Tells the think's thinkingLine hook of `move` at the root, with its
// expected line.
void reportRootMove(SearchContext& context, int depth, int score, Move move, bool newBest);
