// One think's records, each apart: what the front end asks of it (its
// limits), what carries from one think to the next of a game, the think's
// working state with the position it searches (a copy of the game's own, so
// that the game is never touched), the several lines' bookkeeping and the
// threads'. The transposition table is the one thing thinks share.
#pragma once
#include <atomic>
#include <cstdint>

#include "board/keys.h"
#include "board/position.h"
#include "search/report.h"

// Deeper than any line the search reaches: the full-width plies, then a
// capture search that runs out of captures well before.
constexpr int MAX_PLY = 128;
// The longest expected line a think reports.
constexpr int MAX_LINE = 64;
// The most root moves a think reports with their lines, and the most threads it searches on.
constexpr int MAX_MULTI_PV = 64;
constexpr int MAX_THREADS = 64;
// The most root lines a playing level chooses among.
constexpr int MAX_LEVEL_LINES = 8;

// A best-move slot: a move word, or a marker (0: no legal move, 1: none
// raised alpha). As a hint: a move word, a table's move read as a signed
// 16-bit number, or a marker, meaning no hint. Move words lie far above the
// markers.
using MoveSlot = int;
constexpr MoveSlot LAST_MARKER = 99;

// What bounds one think besides its own rules (the mate stop, the last depth).
struct ThinkLimits {
    int lastDepth;       // the deepest iteration
    int64_t nodeLimit;   // 0: none; else the search never counts more
    int timeBudget;      // microseconds, when budgeted
    bool budgeted;       // no new iteration past half the budget, the search cut past all of it
    bool fixedTime;      // all of the budget is the move's: no half-budget stop
    bool infinite;       // no clock; when deepening ends, wait for the stop
    bool randomOpening;  // the standard start gets d2d4 or e2e4, unsearched
    int64_t (*clock)();  // microseconds
    std::atomic<bool>* stop;  // raised from any thread: unwind now; null: nobody stops it
    ThinkHooks hooks;
    int multiPv;      // root moves reported with their lines each iteration; 0 or 1: one
    bool pondering;   // on the opponent's time: no clock and no answer until ponderHit,
                      // which sets it and the budget anew
    int firstDepth;   // 0: FIRST_DEPTH
    bool wholeLines;  // a mate's line runs to the mate, each of several to the depth
    int helper;       // 0: the main thread; else a helper's number, which picks the depths it skips
    int level;        // a weaker player's Elo (search/level.h); 0: full strength
};

// What a think found.
struct ThinkResult {
    Move move;  // 0: no legal move
    int score;  // of the last iteration, or the score kept from before
    int depth;  // the last iteration that gave a move; 0: none
    int64_t nodes;
    int64_t elapsedMicros;
    Move line[MAX_LINE];  // the expected line, `move` first
    int lineLength;
    int threads;         // searched on: the main one and the helpers that could be started
    int completedDepth;  // the deepest iteration searched to its end; 0: none
};

// The moves the search expects from each ply on, built as it backs up scores.
struct LineTable {
    Move moves[MAX_PLY][MAX_PLY];
    int length[MAX_PLY];
};

// A root move with its score and expected line, one of several reported.
struct RootLine {
    Move move;
    int score;
    MoveSlot slot;  // the move's best-move slot, its next iteration's hint
    int length;
    Move line[MAX_LINE];
};

// The game's recent positions and the count towards the fifty-move rule at
// the root, for ending an expected line where the game would be drawn.
constexpr int DRAW_WATCH_KEYS = 128;
struct DrawWatch {
    uint64_t keys[DRAW_WATCH_KEYS + MAX_LINE];  // since the last capture or pawn move
    int count;
    int halfmoves;
};

// What carries from one think to the next of a game: the root's best move,
// the next think's first hint, and the score of its last iteration.
struct ThinkCarry {
    MoveSlot rootBestMove;
    int lastScore;
};

// A think's working state: its root, what it has counted and when it
// started, and the lines it expects.
struct ThinkState {
    Position root;
    uint64_t keyHistory[HISTORY_ENTRIES];  // the game's keys, then the line searched
    int64_t nodeCount;
    int64_t nextTimeCheck;
    int64_t searchStart;  // microseconds on the limits' clock
    int64_t budgetStart;  // when the budget began: the search's start, or the ponder hit
    int64_t nodeStop;     // the count the search never passes
    int depth;            // the iteration being searched
    int selDepth;         // the deepest ply the iteration has reached
    int rootMovesSearched;
    LineTable lines;
    Move rootLine[MAX_PLY];  // of the last root move that raised alpha
    int rootLineLength;
    DrawWatch draws;
};

// Several root moves: those already reported this iteration are left out.
struct SeveralLines {
    RootLine rootLines[MAX_MULTI_PV];
    int excludedCount;
    int searched;  // root lines searched each iteration: those reported, or more at a level
};

// A playing level, never in analysis: its Elo (0: full strength), its node
// budget, and the lines of its last whole iteration, best first.
struct LevelState {
    int elo;
    int64_t nodes;
    RootLine lines[MAX_LEVEL_LINES];
    int lineCount;
    int depth;  // of those lines
};

// Threads: a helper publishes its count; the main thread sums them.
struct ThinkThreads {
    std::atomic<int64_t>* publishedNodes;
    int helpers;
};

struct SearchContext {
    ThinkLimits limits;  // as the think was given them, then as ponderHit changes them
    ThinkCarry carry;
    ThinkState state;
    SeveralLines several;
    ThinkThreads threads;
    LevelState level;
};

// Whether a search that runs past the budget unwinds.
inline bool budgetCuts(const ThinkLimits& limits) {
    return limits.budgeted && !limits.infinite && !limits.pondering;
}

// The nodes of the think, its helper threads' included.
int64_t nodesSearched(const SearchContext& context);

// A context as a freshly started engine has it: nothing kept, nothing counted.
void clearSearchContext(SearchContext& context);
