#include "search/think.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <pthread.h>

#include "board/attack.h"
#include "board/game.h"
#include "board/legalmove.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/random.h"
#include "search/level.h"
#include "search/pv.h"
#include "search/search.h"
#include "search/seams.h"
#include "search/transtable.h"

static const int OPENING_D2D4 = 84 + 64 * 128;
static const int OPENING_E2E4 = 85 + 65 * 128;
static const int OPENING_D2D4_SHARE = 41;  // in a hundred
static const auto STOP_WAIT = std::chrono::milliseconds(1);

void clearSearchContext(SearchContext& context) {
    memset(static_cast<void*>(&context), 0, sizeof context);
}

ThinkLimits clockLimits(int timeBudget) {
    ThinkLimits limits = {};
    limits.lastDepth = LAST_DEPTH;
    limits.timeBudget = timeBudget;
    limits.budgeted = true;
    limits.randomOpening = true;
    limits.clock = cpuClock;
    return limits;
}

static int openingMove() {
    seedRandom(static_cast<uint32_t>(cpuClock()));
    return drawRandom() % 100 < OPENING_D2D4_SHARE ? OPENING_D2D4 : OPENING_E2E4;
}

static int64_t elapsed(const SearchContext& c) { return c.limits.clock() - c.state.searchStart; }

// ---------------------------------------------------------------------------
// Helper threads: each searches the same root in a context of its own,
// sharing only the table, until the main thread's think ends.
//
// The main thread owns every flag here: it lowers the helpers' stop before
// the first helper starts and raises it once its own deepening is over, so a
// stop raised at any moment reaches every helper, however late it started.
// A helper writes only its own context and its own published count.

struct HelperStart {
    int index;
    const GameRecord* record;  // the think's, which outlives its helpers
    Position game;
    ThinkLimits limits;
};

static const int HELPER_SHALLOWEST_STORE = 2;
static int threadCount = 1;
static bool shortfallSaid;  // the threads that could not be started, said for this count
static SearchContext helperContexts[MAX_THREADS - 1];
static std::atomic<int64_t> helperNodes[MAX_THREADS - 1];
static std::atomic<bool> helpersStop;
static HelperStart helperStarts[MAX_THREADS - 1];
static ThinkResult helperResults[MAX_THREADS - 1];  // each helper's own, read once it has ended
static pthread_t helperThreads[MAX_THREADS - 1];
static int helpersUsed;  // the contexts that thinks have touched since the last clear

void setSearchThreads(int threads) {
    const int most = engineSeams().mostThreads > 0 ? engineSeams().mostThreads : MAX_THREADS;
    threadCount = threads < 1 ? 1 : threads > most ? most : threads;
    shortfallSaid = false;
}

int searchThreads() { return threadCount; }

void clearHelperContexts() {
    for (int i = 0; i < helpersUsed; i++) clearSearchContext(helperContexts[i]);
    helpersUsed = 0;
}

int64_t nodesSearched(const SearchContext& c) {
    int64_t nodes = c.state.nodeCount;
    for (int i = 0; i < c.threads.helpers; i++)
        nodes += helperNodes[i].load(std::memory_order_relaxed);
    return nodes;
}

static Move deepen(SearchContext& c, ThinkResult& result);
static void startThink(SearchContext& c, const GameRecord& record, const Position& game,
                       const ThinkLimits& limits);

// A helper thinks silently, to the main think's depth, and stops with it;
// every other one starts an iteration deeper, so that they do not all search
// the same tree in step.
static void* runHelper(void* argument) {
    HelperStart& start = *static_cast<HelperStart*>(argument);
    SearchContext& helper = helperContexts[start.index];
    ThinkLimits limits = start.limits;
    limits.hooks = {};
    limits.stop = &helpersStop;
    limits.budgeted = limits.infinite = limits.pondering = false;
    limits.nodeLimit = 0;
    limits.multiPv = 1;
    limits.wholeLines = false;
    limits.firstDepth = FIRST_DEPTH;
    limits.helper = start.index + 1;
    limits.level = 0;
    startThink(helper, *start.record, start.game, limits);
    setShallowestStore(HELPER_SHALLOWEST_STORE);
    helper.threads.publishedNodes = &helperNodes[start.index];
    ThinkResult& result = helperResults[start.index];
    result = {};
    result.move = deepen(helper, result);
    result.score = helper.carry.lastScore;
    helper.threads.publishedNodes->store(helper.state.nodeCount, std::memory_order_relaxed);
    return nullptr;
}

// As many helpers as can be started, up to the threads asked for; the think
// goes on with those it has, and says once when it has fewer.
static void startHelpers(SearchContext& c, const GameRecord& record, const Position& game) {
    helpersStop.store(false);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, HELPER_STACK_BYTES);
    c.threads.helpers = 0;
    for (int i = 0; i < threadCount - 1; i++) {
        helperNodes[i].store(0, std::memory_order_relaxed);
        helperStarts[i] = {i, &record, game, c.limits};
        if (pthread_create(&helperThreads[i], &attributes, runHelper, &helperStarts[i]) != 0) break;
        c.threads.helpers++;
    }
    pthread_attr_destroy(&attributes);
    helpersUsed = std::max(helpersUsed, c.threads.helpers);
    if (c.threads.helpers < threadCount - 1 && !shortfallSaid && c.limits.hooks.threadShortfall) {
        c.limits.hooks.threadShortfall(c.limits.hooks.session, c.threads.helpers + 1, threadCount);
        shortfallSaid = true;
    }
}

static void stopHelpers(const SearchContext& c) {
    helpersStop.store(true);
    for (int i = 0; i < c.threads.helpers; i++) pthread_join(helperThreads[i], nullptr);
}

// The thread whose finished iteration is deepest, the better score at equal
// depth, the main one on a tie: -1 for the main one, else the helper's index.
static int deepestThread(const SearchContext& c, const ThinkResult& main) {
    int chosen = -1, depth = main.completedDepth, score = main.score;
    for (int i = 0; i < c.threads.helpers; i++) {
        const ThinkResult& helper = helperResults[i];
        if (helper.move == 0) continue;
        if (helper.completedDepth > depth ||
            (helper.completedDepth == depth && helper.score > score)) {
            chosen = i;
            depth = helper.completedDepth;
            score = helper.score;
        }
    }
    return chosen;
}

// A helper's result in place of the main thread's, told as the think's last line.
static void takeHelperResult(const SearchContext& c, ThinkResult& result, int helper) {
    const ThinkResult& taken = helperResults[helper];
    result.move = taken.move;
    result.score = taken.score;
    result.depth = taken.depth;
    result.completedDepth = taken.completedDepth;
    result.lineLength = taken.lineLength;
    for (int i = 0; i < taken.lineLength; i++) result.line[i] = taken.line[i];
    completeLine(c, result.line, result.lineLength, taken.score, taken.completedDepth);
    const ThinkHooks& hooks = c.limits.hooks;
    if (hooks.thinkingLine && taken.lineLength > 0)
        hooks.thinkingLine(hooks.session, {taken.completedDepth, taken.score, elapsed(c),
                                           nodesSearched(c), taken.move, false, result.line,
                                           result.lineLength, 0, c.state.selDepth});
}

// ---------------------------------------------------------------------------
// Deepening.

void ponderHit(SearchContext& c, int timeBudget) {
    c.limits.pondering = false;
    c.limits.timeBudget = timeBudget;
    c.state.budgetStart = c.limits.clock();
}

// Whether the deepening ends after an iteration that gave `score`. A cut
// iteration ends it: what cut it (clock, nodes, stop) still holds.
static bool deepeningEnds(const SearchContext& c, int depth, int score, bool cut) {
    if (cut) return true;
    const ThinkLimits& limits = c.limits;
    if (limits.budgeted && !limits.fixedTime && !limits.pondering &&
        limits.clock() - c.state.budgetStart > limits.timeBudget / 2)
        return true;
    if (c.level.elo > 0 && nodesSearched(c) >= c.level.nodes) return true;
    return abs(score) >= MATE_SCORE + 1 - depth;
}

static void keepResultLine(const SearchContext& c, ThinkResult& result, int score) {
    result.lineLength = expectedLine(c, result.line, MAX_LINE);
    completeLine(c, result.line, result.lineLength, score, result.depth);
}

// The root move of the last search with its score and line, as the `rank`th.
static void keepRootLine(SearchContext& c, int rank, int score, MoveSlot slot) {
    RootLine& kept = c.several.rootLines[rank];
    kept.move = slot;
    kept.score = score;
    kept.slot = slot;
    kept.length = expectedLine(c, kept.line, MAX_LINE);
    completeLine(c, kept.line, kept.length, score, c.state.depth);
}

// An iteration's root, its window closed at the mates the iteration can see:
// a mate found cuts at once, and ends the deepening.
static SearchNode rootNode(int depth, MoveSlot hint) {
    return {ROOT_ALPHA, MATE_SCORE + 1 - depth, depth, 0, hint, false, false, false, 0};
}

// After the best move of an iteration, the next best ones, each searched
// with those before it left out, then all of them reported best first.
// False when the think was cut meanwhile; the iteration's best move stands.
static bool searchMoreLines(SearchContext& c, int depth, int bestScore) {
    keepRootLine(c, 0, bestScore, c.carry.rootBestMove);
    int lines = std::min(c.several.searched, legalMoveCount(c.state.root));
    for (c.several.excludedCount = 1; c.several.excludedCount < lines; c.several.excludedCount++) {
        RootLine& next = c.several.rootLines[c.several.excludedCount];
        SearchNode root = rootNode(depth, next.slot);
        int score = search(c, c.state.root, root);
        if (score == TIMEOUT_SCORE || root.bestMove <= LAST_MARKER) break;
        keepRootLine(c, c.several.excludedCount, score, root.bestMove);
    }
    const bool whole = c.several.excludedCount == lines;
    c.several.excludedCount = 0;
    if (!whole) return false;
    std::stable_sort(c.several.rootLines, c.several.rootLines + lines,
                     [](const RootLine& a, const RootLine& b) { return a.score > b.score; });
    if (c.level.elo > 0) {
        c.level.lineCount = std::min(lines, MAX_LEVEL_LINES);
        c.level.depth = depth;
        std::copy(c.several.rootLines, c.several.rootLines + c.level.lineCount, c.level.lines);
    }
    // A level looks at more lines than it shows.
    const bool several = c.limits.multiPv > 1;
    const int shown = several ? std::min(lines, c.limits.multiPv) : 1;
    for (int k = 0; k < shown && c.limits.hooks.thinkingLine; k++) {
        const RootLine& line = c.several.rootLines[k];
        c.limits.hooks.thinkingLine(
            c.limits.hooks.session,
            {depth, line.score, elapsed(c), nodesSearched(c), line.move, false, line.line,
             line.length, several ? k + 1 : 0, c.state.selDepth});
    }
    return true;
}

// Helpers skip depths in blocks of their own size and phase, so that at any
// moment they spread over the next few depths rather than all search the
// main thread's.
static const int SKIP_SIZE[] = {1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4};
static const int SKIP_PHASE[] = {0, 1, 0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 6, 7};

static bool skipsDepth(const ThinkLimits& limits, int depth) {
    if (limits.helper == 0 || depth >= limits.lastDepth) return false;
    const int pattern = (limits.helper - 1) % 20;
    return (depth + SKIP_PHASE[pattern]) / SKIP_SIZE[pattern] % 2 != 0;
}

// The counters start with the deepening: an opening move keeps the last
// think's, as its summary shows.
static Move deepen(SearchContext& c, ThinkResult& result) {
    c.state.nodeCount = 0;
    c.state.nextTimeCheck = TIME_CHECK_INTERVAL;
    c.state.searchStart = c.state.budgetStart = c.limits.clock();
    int keptScore = c.carry.lastScore;
    Move chosen = 0;
    bool lineKept = false;  // the chosen move's line is in the result already
    const int firstDepth = c.limits.firstDepth > 0 ? c.limits.firstDepth : FIRST_DEPTH;
    for (int depth = firstDepth; depth <= c.limits.lastDepth; depth++) {
        if (skipsDepth(c.limits, depth)) continue;
        c.state.depth = depth;
        c.state.selDepth = 0;
        c.state.rootMovesSearched = 0;
        SearchNode root = rootNode(depth, c.carry.rootBestMove);
        int score = search(c, c.state.root, root);
        c.carry.rootBestMove = root.bestMove;
        bool cut = score == TIMEOUT_SCORE;
        if (!cut) {
            keptScore = score;
            result.completedDepth = depth;
        }
        if (c.carry.rootBestMove > LAST_MARKER) {
            lineKept = c.several.searched > 1 && !cut;
            if (lineKept) {
                // The best of the lines is played: the first once they are
                // sorted, else the iteration's own first.
                cut = !searchMoreLines(c, depth, keptScore);
                const RootLine& best = c.several.rootLines[0];
                c.carry.rootBestMove = best.move;
                result.lineLength = best.length;
                for (int i = 0; i < best.length; i++) result.line[i] = best.line[i];
            } else if (c.limits.hooks.thinkingLine) {
                reportRootMove(c, depth, keptScore, c.carry.rootBestMove, false);
            }
            chosen = c.carry.rootBestMove;
            result.depth = depth;
        }
        // A level's budget counts from its first whole iteration on.
        if (c.level.elo > 0) c.state.nodeStop = std::min(c.state.nodeStop, c.level.nodes);
        if (deepeningEnds(c, depth, keptScore, cut)) break;
    }
    c.carry.lastScore = keptScore;
    if (chosen != 0 && !lineKept) keepResultLine(c, result, keptScore);
    return chosen;
}

static bool stopRaised(const SearchContext& c) {
    return c.limits.stop == nullptr || c.limits.stop->load();
}

// An infinite think, or one on the opponent's time, answers only when told
// to: it waits for the stop (or the ponder hit), taking the front end's input
// meanwhile. Nobody can stop a think that watches no flag.
static void awaitStop(const SearchContext& c) {
    while (!stopRaised(c) && (c.limits.infinite || c.limits.pondering)) {
        if (c.limits.hooks.poll) c.limits.hooks.poll(c.limits.hooks.session);
        if (!stopRaised(c)) std::this_thread::sleep_for(STOP_WAIT);
    }
}

// A level's move, chosen among the lines of its last whole iteration, with
// its own line, shown last so that the line shown leads with the move
// played; the deepening's choice when it had no several lines.
static Move levelMove(SearchContext& c, ThinkResult& result, Move chosen) {
    if (c.level.lineCount < 2) return chosen;
    const int rank = levelChoice(c.level.lines, c.level.lineCount, c.level.elo);
    const RootLine& line = c.level.lines[rank];
    result.lineLength = line.length;
    std::copy(line.line, line.line + line.length, result.line);
    if (rank > 0 && c.limits.hooks.thinkingLine)
        c.limits.hooks.thinkingLine(
            c.limits.hooks.session,
            {c.level.depth, line.score, elapsed(c), nodesSearched(c), line.move, false, line.line,
             line.length, c.limits.multiPv > 1 ? rank + 1 : 0, c.state.selDepth});
    return line.move;
}

// A level's move takes a share of its budget, as a person's would, however
// soon its search ended; the front end's input is taken meanwhile. The wait
// runs on a clock of its own: the think's may stand still while nothing is
// searched.
static void levelPause(const SearchContext& c) {
    if (!c.limits.budgeted) return;
    const int64_t share = static_cast<int64_t>(c.limits.timeBudget) * LEVEL_TIME_SHARE / 100;
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::microseconds(c.state.budgetStart + share - c.limits.clock());
    while (!stopRaised(c) && std::chrono::steady_clock::now() < until) {
        if (c.limits.hooks.poll) c.limits.hooks.poll(c.limits.hooks.session);
        if (!stopRaised(c)) std::this_thread::sleep_for(STOP_WAIT);
    }
}

int firstLegalMove(const Position& position) {
    MoveList list;
    generateMoves(list, position, 0);
    Position child;
    for (int i = 0; i < list.count; i++) {
        child = position;
        makeMove(child, list.moves[i]);
        if (!kingInCheck(child, position.sideToMove)) return list.moves[i];
    }
    return 0;
}

// Analysis is always full strength. A level searches on one thread alone, so
// that a game at a fixed node count replays move for move.
static void startLevel(SearchContext& c) {
    c.level.elo = c.limits.infinite ? 0 : c.limits.level;
    c.several.searched = std::max(c.limits.multiPv, 1);
    c.level.nodes = INT64_MAX;
    c.level.lineCount = 0;
    if (c.level.elo == 0) return;
    const LevelPlay play = levelPlay(c.level.elo);
    c.limits.lastDepth = std::min(c.limits.lastDepth, play.lastDepth);
    c.level.nodes = play.nodes;
    c.several.searched = std::max(c.several.searched, std::min(play.lines, MAX_LEVEL_LINES));
}

// The root and its key history copied from the game, the limits in force.
static void startThink(SearchContext& c, const GameRecord& record, const Position& game,
                       const ThinkLimits& limits) {
    c.limits = limits;
    c.state.root = game;
    const int plies = game.gamePly >= 0 && game.gamePly < HISTORY_ENTRIES ? game.gamePly + 1 : 0;
    memcpy(c.state.keyHistory, record.keys, plies * sizeof record.keys[0]);
    c.state.nodeStop = limits.nodeLimit > 0 ? limits.nodeLimit : INT64_MAX;
    c.state.depth = 0;
    c.state.rootMovesSearched = 0;
    c.state.rootLineLength = 0;
    c.several.excludedCount = 0;
    c.threads.helpers = 0;
    startLevel(c);
    watchDraws(c.state.draws, record, game);
}

ThinkResult think(SearchContext& c, const GameRecord& record, const Position& game,
                  const ThinkLimits& given) {
    ThinkLimits limits = given;
    if (engineSeams().holdThink) engineSeams().holdThink(limits);
    // The caller's stop is lowered by the thread that raises it, the caller's
    // own: a think starts unstopped.
    if (limits.stop) limits.stop->store(false);
    startThink(c, record, game, limits);
    ThinkResult result = {};
    bool opening = limits.randomOpening && isStandardStart(game);
    Move chosen = 0;
    if (opening) {
        chosen = openingMove();
    } else {
        if (threadCount > 1 && c.level.elo == 0) startHelpers(c, record, game);
        chosen = deepen(c, result);
        if (c.level.elo > 0) chosen = levelMove(c, result, chosen);
    }
    awaitStop(c);
    if (c.level.elo > 0) levelPause(c);
    result.score = c.carry.lastScore;
    if (c.threads.helpers > 0) {
        stopHelpers(c);
        const int helper = deepestThread(c, result);
        if (helper >= 0 && c.limits.multiPv <= 1) {
            takeHelperResult(c, result, helper);
            chosen = result.move;
        }
    }
    result.nodes = nodesSearched(c);
    result.elapsedMicros = elapsed(c);
    result.threads = c.threads.helpers + 1;
    c.threads.helpers = 0;
    if (limits.hooks.summary)
        limits.hooks.summary(limits.hooks.session, result.score, result.nodes,
                             result.elapsedMicros);
    // A think cut short before any root move was scored must still move when it can.
    result.move = chosen != 0 ? chosen : firstLegalMove(game);
    if (result.lineLength == 0 && result.move != 0) {
        result.line[0] = result.move & 0xFFFF;
        result.lineLength = 1;
    }
    return result;
}

ThinkProgress thinkProgress(const SearchContext& c, int rootMoves) {
    int left = rootMoves - c.state.rootMovesSearched;
    return {elapsed(c), nodesSearched(c), c.state.depth, c.state.selDepth, left > 0 ? left : 0};
}
