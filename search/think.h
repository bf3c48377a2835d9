// Iterative deepening within the limits of a think.
#pragma once
#include <cstdint>

#include "board/game.h"
#include "board/position.h"
#include "search/context.h"

constexpr int FIRST_DEPTH = 2;
constexpr int LAST_DEPTH = 15;
constexpr int ROOT_ALPHA = -30000;

// The think the engine has always had: every depth, the budget on the CPU
// clock, the random opening move at the standard start.
ThinkLimits clockLimits(int timeBudget);

// Chooses a move for the side to move in `game`, the last position of
// `record`, within `limits`; it never touches either. The context's kept hint
// and score carry over from the think before. A stop ends it at once with the best move found so
// far; a think cut short before any root move was scored still gives a legal move when there is
// one.
ThinkResult think(SearchContext& context, const GameRecord& record, const Position& game,
                  const ThinkLimits& limits);

// The think, so far on the opponent's time, goes on as the engine's own:
// its budget (microseconds) runs from now, and it answers once it ends.
void ponderHit(SearchContext& context, int timeBudget);

// Search threads for the next thinks, 1 to MAX_THREADS: the main one and
// helpers that share the table with it. One searches exactly as ever.
void setSearchThreads(int threads);
int searchThreads();
// Each helper's stack: the deepest line with its move lists, and room to spare.
constexpr int HELPER_STACK_BYTES = 4 << 20;
// The helpers' contexts as a fresh engine has them.
void clearHelperContexts();

// How far a running think has come, for a GUI that asks.
struct ThinkProgress {
    int64_t elapsedMicros;
    int64_t nodes;
    int depth;          // the iteration being searched
    int selDepth;       // the deepest ply it has reached
    int rootMovesLeft;  // of `rootMoves` legal moves at the root
};
ThinkProgress thinkProgress(const SearchContext& context, int rootMoves);

// The first legal move in generation order; 0 when there is none.
int firstLegalMove(const Position& position);
