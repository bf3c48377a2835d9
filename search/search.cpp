#include "search/search.h"

#include <algorithm>
#include <bit>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "board/attack.h"
#include "board/eval.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/keys.h"
#include "search/pv.h"
#include "search/transtable.h"

static const int NULL_MOVE_REDUCTION = 3;
static const int NULL_MOVE_MATERIAL = 400;
static const int IID_REDUCTION = 2;

// Every TIME_CHECK_INTERVAL nodes: the front end's input, the stop and the
// clock, in that order.
static bool timeIsUp(SearchContext& c) {
    if (c.state.nodeCount <= c.state.nextTimeCheck) return false;
    c.state.nextTimeCheck = c.state.nodeCount + TIME_CHECK_INTERVAL;
    if (c.threads.publishedNodes)
        c.threads.publishedNodes->store(c.state.nodeCount, std::memory_order_relaxed);
    if (c.limits.hooks.poll) c.limits.hooks.poll(c.limits.hooks.session);
    if (c.limits.stop && c.limits.stop->load(std::memory_order_relaxed)) return true;
    return budgetCuts(c.limits) && c.limits.clock() - c.state.budgetStart > c.limits.timeBudget;
}

// Counts one more move made (or dropped unmade); false when the node limit
// forbids it, and the search unwinds with the count at the limit.
static bool countMove(SearchContext& c) {
    if (c.state.nodeCount >= c.state.nodeStop) return false;
    c.state.nodeCount++;
    return true;
}

// Selection keys: each move's 14-bit ordering key, -1 once tried, and -1 in
// the padding that rounds the list up to whole groups of eight; and how many
// moves are still untried, so that a list's end costs no search of its keys.
// A list of quiet moves still being tried at its third pick mostly runs to
// its end, a long list picked in full: it is put in order once instead, by
// counting its keys, which lie close together (the quiet key and a small
// piece-square gain). `order` then holds the untried moves' places in the
// order selection would take them, from `next` on.
constexpr int KEY_GROUP = 8;
constexpr int COUNTING_PICK = 3;
constexpr int QUIET_KEY_SPAN = 64;
constexpr int LOWEST_QUIET_KEY = QUIET_KEY - QUIET_KEY_SPAN / 2;
struct SelectionKeys {
    alignas(16) int16_t key[MAX_MOVES + KEY_GROUP];
    int untried;
    int picksToCounting;  // a list of quiet moves not yet counted into order: picks
                          // until it is; 0 for any other list
    bool counted;
    int next;
    uint8_t order[MAX_MOVES];
};

#ifdef __SSE2__
// The keys are written and marked tried a whole group at a time: a group read
// back whole right after a narrower write to it would wait for that write to
// reach the cache.
static __m128i loadGroup(const int16_t* key) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(key));
}

static void storeGroup(int16_t* key, __m128i group) {
    _mm_store_si128(reinterpret_cast<__m128i*>(key), group);
}

// The keys of the eight moves from `first` on (the moves array has room for a
// whole last group).
static __m128i keyGroup(const MoveList& list, int first) {
    const __m128i keyBits = _mm_set1_epi32(0x3FFF);
    const __m128i* words = reinterpret_cast<const __m128i*>(list.moves + first);
    const __m128i low = _mm_loadu_si128(words), high = _mm_loadu_si128(words + 1);
    return _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(low, 16), keyBits),
                           _mm_and_si128(_mm_srli_epi32(high, 16), keyBits));
}

// All ones in the lanes of the group from `first` that lie past the list's end.
static __m128i pastTheEnd(const MoveList& list, int first) {
    return _mm_cmpgt_epi16(_mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7),
                           _mm_set1_epi16(static_cast<int16_t>(list.count - first - 1)));
}

// The generator has put each move's piece-square gain for the mover into its
// ordering key; the hint bonus is added here, with wrapping 32-bit arithmetic.
// Eight moves at a time; the lanes past the list's end take key -1.
static void orderMoves(MoveList& list, MoveSlot hint, SelectionKeys& keys) {
    // A marker is no move's word: only a hint from the table or the
    // shallower search can match.
    if (hint < 0 || hint > LAST_MARKER) {
        const uint32_t hintBits = static_cast<uint32_t>(hint) & 0xFFFF;
        for (int i = 0; i < list.count; i++)
            if ((static_cast<uint32_t>(list.moves[i]) & 0xFFFF) == hintBits)
                list.moves[i] =
                    static_cast<Move>(static_cast<uint32_t>(list.moves[i]) + HINT_BONUS);
    }
    for (int i = 0; i < list.count; i += KEY_GROUP)
        storeGroup(keys.key + i, _mm_or_si128(keyGroup(list, i), pastTheEnd(list, i)));
    keys.untried = list.count;
    keys.picksToCounting = 0;
    keys.counted = false;
}

// Marks one move tried: its key becomes -1.
static void markTried(SelectionKeys& keys, int chosen) {
    int16_t* group = keys.key + (chosen & ~(KEY_GROUP - 1));
    const __m128i lane =
        _mm_cmpeq_epi16(_mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7),
                        _mm_set1_epi16(static_cast<int16_t>(chosen & (KEY_GROUP - 1))));
    storeGroup(group, _mm_or_si128(loadGroup(group), lane));
}

// The highest of the eight keys in every lane.
static __m128i highestInGroup(__m128i best) {
    best = _mm_max_epi16(best, _mm_shuffle_epi32(best, 0x4E));
    best = _mm_max_epi16(best, _mm_shuffle_epi32(best, 0xB1));
    return _mm_max_epi16(best, _mm_shufflelo_epi16(_mm_shufflehi_epi16(best, 0xB1), 0xB1));
}

// The highest key, eight at a time, then the first move that holds it; with
// a move still untried, so that there is one.
static int highestKeyIndex(const SelectionKeys& keys, int count) {
    __m128i best = loadGroup(keys.key);
    for (int i = KEY_GROUP; i < count; i += KEY_GROUP)
        best = _mm_max_epi16(best, loadGroup(keys.key + i));
    best = highestInGroup(best);
    for (int i = 0;; i += KEY_GROUP) {
        const int equal = _mm_movemask_epi8(_mm_cmpeq_epi16(loadGroup(keys.key + i), best));
        if (equal != 0) return i + std::countr_zero(static_cast<unsigned>(equal)) / 2;
    }
}
#else
static int moveKey(Move m) { return (m >> 16) & 0x3FFF; }

static void orderMoves(MoveList& list, MoveSlot hint, SelectionKeys& keys) {
    const uint32_t hintBits = static_cast<uint32_t>(hint) & 0xFFFF;
    for (int i = 0; i < list.count; i++) {
        uint32_t m = static_cast<uint32_t>(list.moves[i]);
        m += (m & 0xFFFF) == hintBits ? HINT_BONUS : 0;
        list.moves[i] = static_cast<Move>(m);
        keys.key[i] = static_cast<int16_t>(moveKey(static_cast<Move>(m)));
    }
    for (int i = 0; i < KEY_GROUP; i++) keys.key[list.count + i] = -1;
    keys.untried = list.count;
    keys.picksToCounting = 0;
    keys.counted = false;
}

static void markTried(SelectionKeys& keys, int chosen) { keys.key[chosen] = -1; }

static int highestKeyIndex(const SelectionKeys& keys, int count) {
    int chosen = -1, best = -1;
    for (int i = 0; i < count; i++)
        if (keys.key[i] > best) best = keys.key[chosen = i];
    return chosen;
}
#endif

// The place of the move that selectMove takes next; with a move still untried.
static int nextChoice(const SelectionKeys& keys, int count) {
    return keys.counted ? keys.order[keys.next] : highestKeyIndex(keys, count);
}

// The untried moves in selection order, highest key first and earliest first
// among equal keys, by counting how many moves hold each key; false, with
// nothing done, when a key lies outside the span counted.
static bool countQuietKeys(const MoveList& list, SelectionKeys& keys) {
    int16_t holding[QUIET_KEY_SPAN] = {};
    int lowest = QUIET_KEY_SPAN - 1, highest = 0;
    for (int i = 0; i < list.count; i++) {
        if (keys.key[i] < 0) continue;
        const unsigned slot = static_cast<unsigned>(keys.key[i] - LOWEST_QUIET_KEY);
        if (slot >= QUIET_KEY_SPAN) return false;
        holding[slot]++;
        lowest = std::min(lowest, static_cast<int>(slot));
        highest = std::max(highest, static_cast<int>(slot));
    }
    int16_t start[QUIET_KEY_SPAN];
    for (int slot = highest, place = 0; slot >= lowest; place += holding[slot--])
        start[slot] = static_cast<int16_t>(place);
    for (int i = 0; i < list.count; i++)
        if (keys.key[i] >= 0)
            keys.order[start[keys.key[i] - LOWEST_QUIET_KEY]++] = static_cast<uint8_t>(i);
    keys.next = 0;
    return true;
}

// Takes the untried move with the highest key, earliest on ties; 0 when none
// is left.
static Move selectMove(const MoveList& list, SelectionKeys& keys) {
    if (keys.untried == 0) return 0;
    keys.untried--;
    if (keys.picksToCounting > 0 && --keys.picksToCounting == 0)
        keys.counted = countQuietKeys(list, keys);
    if (keys.counted) return list.moves[keys.order[keys.next++]];
    const int chosen = highestKeyIndex(keys, list.count);
    markTried(keys, chosen);
    return list.moves[chosen];
}

// The quiet moves of a node whose captures came first.
static void orderQuiets(MoveList& list, SelectionKeys& keys) {
    orderMoves(list, 0, keys);
    keys.picksToCounting = COUNTING_PICK;
}

void reportRootMove(SearchContext& c, int depth, int score, Move move, bool newBest) {
    Move line[MAX_LINE];
    int length = expectedLine(c, line, MAX_LINE);
    completeLine(c, line, length, score, depth);
    const ThinkHooks& hooks = c.limits.hooks;
    hooks.thinkingLine(hooks.session,
                       {depth, score, c.limits.clock() - c.state.searchStart, nodesSearched(c),
                        move, newBest, line, length, 0, c.state.selDepth});
}

// Whether a root move is one of those already reported at this depth.
static bool isExcluded(const SearchContext& c, Move m) {
    for (int i = 0; i < c.several.excludedCount; i++)
        if ((c.several.rootLines[i].move & 0xFFFF) == (m & 0xFFFF)) return true;
    return false;
}

// The line after a move that raised alpha at `ply`: the move, then its
// child's line. A child scored without a search of its own leaves none.
static void keepLine(LineTable& lines, int ply, Move m) {
    if (ply >= MAX_PLY - 1) return;
    Move* line = lines.moves[ply];
    const int childLength = lines.length[ply + 1];
    line[0] = m & 0xFFFF;
    for (int i = 0; i < childLength; i++) line[i + 1] = lines.moves[ply + 1][i];
    lines.length[ply] = childLength + 1;
}

static void startLine(LineTable& lines, int ply) {
    if (ply < MAX_PLY) lines.length[ply] = 0;
}

static void reportNewBest(SearchContext& c, int depth, int score, Move m) {
    const int length = c.state.lines.length[0];
    for (int i = 0; i < length; i++) c.state.rootLine[i] = c.state.lines.moves[0][i];
    c.state.rootLineLength = length;
    // The lines after the first that a level searches are its own, never shown.
    if (c.limits.hooks.thinkingLine && c.limits.multiPv <= 1 && c.several.excludedCount == 0)
        reportRootMove(c, depth, score, m, true);
}

static int pieceMaterialOf(const Position& position, int side) {
    return side == WHITE ? position.whitePieceMaterial : position.blackPieceMaterial;
}

// A move being tried and the position it reaches.
struct Child {
    Position position;
    Move move;
    uint64_t key;  // the child's key, where the node has more than one ply to go
};

// A node's moves as it tries them, and the one being tried.
struct NodeMoves {
    MoveList list;
    SelectionKeys keys;
    bool quietsToCome;  // the captures came first: the quiet moves are still to come
    bool plainUnmade;   // near the leaves, out of check: most moves judged without making them
    CheckInfo checks;   // in check: what gives it
    Child child;
};

// A move not tried after all: not legal, or at the root one already reported.
static const int NOT_TRIED = -TIMEOUT_SCORE;

static int searchNode(SearchContext& c, Position& position, SearchNode& n);

// Null move: the opponent moves twice in a row, in a shallower null-window
// search. Only the side to move flips; the en-passant square stays. Returns
// the score for this node's side, or TIMEOUT_SCORE.
static int nullMoveScore(SearchContext& c, Position& position, const SearchNode& n) {
    position.sideToMove ^= COLOUR_SWAP;
    SearchNode null = {-n.beta,
                       1 - n.beta,
                       n.depth - NULL_MOVE_REDUCTION,
                       n.ply,
                       0,
                       false,
                       !n.otherKingSafe && kingInCheck(position, position.sideToMove),
                       true,
                       n.key ^ sideKey};
    int r = searchNode(c, position, null);
    position.sideToMove ^= COLOUR_SWAP;
    return r == TIMEOUT_SCORE ? TIMEOUT_SCORE : -r;
}

// Scores a child whose subtree is at least two plies deep by repetition or the
// table, if either can; otherwise records its key and returns NO_SCORE.
// `slot` receives the table's move hint.
static int scoreFromHistory(uint64_t* history, const Child& child, const TableQuery& query,
                            MoveSlot& slot) {
    if (isRepetition(history, child.key, child.position.gamePly)) {
        storeEntry(child.key, 0, 0, query);
        return 0;
    }
    history[child.position.gamePly] = child.key;
    ProbeResult probe = probeEntry(child.key, query);
    if (probe.matched && query.depth > 2) slot = probe.move;
    if (probe.score != NO_SCORE) storeEntry(child.key, probe.score, slot & 0xFFFF, query);
    return probe.score;
}

// Whether a node searches all moves; otherwise it is a capture search.
static bool isFullWidth(bool inCheck, int depth, int ply) {
    return (inCheck || depth >= 1) && ply <= FULL_WIDTH_PLY_LIMIT && depth >= 0;
}

// The score of one legal child from the node's point of view, by repetition,
// the table or its own search; TIMEOUT_SCORE when time ran out below.
static int scoreChild(SearchContext& c, const Position& position, const SearchNode& n,
                      Child& child) {
    startLine(c.state.lines, n.ply + 1);
    const TableQuery query = {n.depth - 1, n.ply, n.alpha, n.beta};
    SearchNode next = {-n.beta,   -n.alpha, n.inCheck ? n.depth : n.depth - 1,
                       n.ply + 1, 0,        true,
                       false,     true,     child.key};
    if (n.depth > 1) {
        int known = scoreFromHistory(c.state.keyHistory, child, query, next.bestMove);
        if (known != NO_SCORE) return known;
    }
    next.inCheck = n.otherKingSafe ? moveGivesCheck(position, child.position, child.move)
                                   : kingInCheck(child.position, child.position.sideToMove);
    // A capture-search child whose stand-pat score reaches its beta ends at
    // once, after its time check; that is decided here without entering it.
    if (n.depth <= 1 && !isFullWidth(next.inCheck, next.depth, next.ply) &&
        evaluate(child.position) >= -n.alpha)
        return timeIsUp(c) ? TIMEOUT_SCORE : n.alpha;
    int r = searchNode(c, child.position, next);
    if (r == TIMEOUT_SCORE) return TIMEOUT_SCORE;
    if (n.depth > 1) storeEntry(child.key, -r, next.bestMove & 0xFFFF, query);
    return -r;
}

// Asks for the table entry of the move that selectMove would take next.
static void prefetchNextChild(const NodeMoves& moves, const Position& position, uint64_t key) {
    if (!TABLE_PREFETCH || moves.keys.untried == 0) return;
    const int next = nextChoice(moves.keys, moves.list.count);
    prefetchEntry(keyAfterMove(key, position, moves.list.moves[next]));
}

// The score of one legal plain child (isPlainMove) of a node out of check
// with at most one ply to go: as scoreChild, but a capture-search child that
// ends on its stand-pat score is never made, nor, below the last full ply,
// tested for check.
static int scorePlainChild(SearchContext& c, const Position& position, const SearchNode& n,
                           Child& child) {
    const Move m = child.move;
    const int childDepth = n.depth - 1;
    const bool checkDecides = isFullWidth(true, childDepth, n.ply + 1);
    bool givesCheck = checkDecides && plainMoveGivesCheck(position, m);
    if (!isFullWidth(givesCheck, childDepth, n.ply + 1) &&
        evaluateAfterPlainMove(position, m) >= -n.alpha)
        return timeIsUp(c) ? TIMEOUT_SCORE : n.alpha;
    if (!checkDecides) givesCheck = plainMoveGivesCheck(position, m);
    copyPosition(child.position, position);
    makeMove(child.position, m);
    startLine(c.state.lines, n.ply + 1);
    SearchNode next = {-n.beta, -n.alpha, childDepth, n.ply + 1, 0, true, givesCheck, true, 0};
    int r = searchNode(c, child.position, next);
    return r == TIMEOUT_SCORE ? TIMEOUT_SCORE : -r;
}

// The null move of a node of all moves, or the stand-pat test and the
// captures of a capture-search node, which may raise its alpha. Returns a
// score when the node ends there (a cut-off or TIMEOUT_SCORE), else NO_SCORE.
static int prepareMoves(SearchContext& c, Position& position, SearchNode& n, MoveList& list) {
    if (isFullWidth(n.inCheck, n.depth, n.ply)) {
        if (n.nullAllowed && n.depth > 2 && !n.inCheck &&
            pieceMaterialOf(position, position.sideToMove) > NULL_MOVE_MATERIAL) {
            int score = nullMoveScore(c, position, n);
            if (score == TIMEOUT_SCORE) return TIMEOUT_SCORE;
            if (score >= n.beta) return n.beta;
            startLine(c.state.lines,
                      n.ply);  // the null move's search kept its lines in this ply's row
        }
    } else {
        int standPat = evaluate(position);
        if (standPat > n.alpha) n.alpha = standPat;
        if (n.alpha >= n.beta) return n.beta;
        generateScoredMoves(list, position, 1);
    }
    return NO_SCORE;
}

// The moves of a node of all moves. Without a hint (a marker: a move word
// from the table is a negative 16-bit number) the captures come first and the
// quiet moves only when the captures have not ended the node, which tries
// them in the same order; returns whether the quiet moves are still to come.
static bool generateAllWidth(MoveList& list, const Position& position, MoveSlot hint,
                             bool inCheck) {
    const bool hinted = hint < 0 || hint > LAST_MARKER;
    if (!hinted && generateScoredCapturesFirst(list, position)) return true;
    generateAllScoredMoves(list, position, inCheck);
    return false;
}

// The next move to try, the highest key first; 0 when none is left. A node
// whose quiet moves are still to come generates them when its captures run out.
static Move nextMove(NodeMoves& moves, const Position& position, bool inCheck) {
    const Move m = selectMove(moves.list, moves.keys);
    if (m != 0 || !moves.quietsToCome) return m;
    moves.quietsToCome = false;
    generateScoredQuiets(moves.list, position, inCheck);
    orderQuiets(moves.list, moves.keys);
    return selectMove(moves.list, moves.keys);
}

// The score of the move in `moves.child` from the node's side, by whichever
// way suits it; TIMEOUT_SCORE, or NOT_TRIED.
// Forced inline: as a call of its own it costs the node more than its body.
[[gnu::always_inline]] inline static int tryMove(SearchContext& c, Position& position,
                                                 const SearchNode& n, NodeMoves& moves) {
    Child& child = moves.child;
    const Move m = child.move;
    // In check, a move that cannot answer it is counted as made and dropped unmade.
    if (n.inCheck && !moveMayAnswerCheck(position, m, moves.checks)) return NOT_TRIED;
    if (moves.plainUnmade && isPlainMove(position, m)) {
        if (plainMoveExposesKing(position, m)) return NOT_TRIED;
        return scorePlainChild(c, position, n, child);
    }
    // The child's table entry is on its way from memory while the move is
    // made, and the next move's while this one is searched.
    child.key = 0;
    if (n.depth > 1) {
        child.key = keyAfterMove(n.key, position, m);
        prefetchEntry(child.key);
        prefetchNextChild(moves, position, n.key);
    }
    copyPosition(child.position, position);
    makeMove(child.position, m);
    if (n.inCheck ? checkAnswerLeavesKingAttacked(position, child.position, m, moves.checks)
                  : moveLeavesKingAttacked(position, child.position, m, false))
        return NOT_TRIED;
    if (n.ply == 0) {
        if (c.several.excludedCount > 0 && isExcluded(c, m)) return NOT_TRIED;
        c.state.rootMovesSearched++;
        const ThinkHooks& hooks = c.limits.hooks;
        if (hooks.rootMove) hooks.rootMove(hooks.session, m, c.state.rootMovesSearched);
    }
    return scoreChild(c, position, n, child);
}

// A node without a hint searches itself shallower first, for one.
static int searchForHint(SearchContext& c, Position& position, SearchNode& n) {
    SearchNode shallower = n;
    shallower.depth -= IID_REDUCTION;
    shallower.ply++;
    shallower.nullAllowed = true;
    const int r = searchNode(c, position, shallower);
    n.bestMove = shallower.bestMove;
    return r;
}

static int searchNode(SearchContext& c, Position& position, SearchNode& n) {
    if (timeIsUp(c)) return TIMEOUT_SCORE;
    if (n.ply > c.state.selDepth) c.state.selDepth = n.ply;
    NodeMoves moves;
    int ended = prepareMoves(c, position, n, moves.list);
    if (ended != NO_SCORE) return ended;
    const bool fullWidth = isFullWidth(n.inCheck, n.depth, n.ply);
    if (n.bestMove <= LAST_MARKER && n.depth > 2 && searchForHint(c, position, n) == TIMEOUT_SCORE)
        return TIMEOUT_SCORE;
    moves.quietsToCome = fullWidth && generateAllWidth(moves.list, position, n.bestMove, n.inCheck);
    orderMoves(moves.list, n.bestMove, moves.keys);
    n.bestMove = 0;
    moves.checks = {0, 0, 0};
    if (n.inCheck) findChecks(position, moves.checks);
    moves.plainUnmade = n.depth <= 1 && !n.inCheck && n.otherKingSafe;
    while ((moves.child.move = nextMove(moves, position, n.inCheck)) != 0) {
        if (!countMove(c)) return TIMEOUT_SCORE;
        const int score = tryMove(c, position, n, moves);
        if (score == NOT_TRIED) continue;
        if (score == TIMEOUT_SCORE) return TIMEOUT_SCORE;
        if (score <= n.alpha) {
            if (n.bestMove == 0) n.bestMove = 1;
            continue;
        }
        const Move m = moves.child.move;
        n.bestMove = m;
        // A cut-off's line is nobody's; the root reports even a mate that cuts.
        if (n.ply == 0) {
            keepLine(c.state.lines, 0, m);
            reportNewBest(c, n.depth, score, m);
        }
        if (score >= n.beta) return n.beta;
        if (n.ply != 0) keepLine(c.state.lines, n.ply, m);
        n.alpha = score;
    }
    if (!fullWidth || n.bestMove != 0) return n.alpha;
    return n.inCheck ? n.ply - MATE_SCORE : 0;
}

int search(SearchContext& c, Position& position, SearchNode& node) {
    node.inCheck = kingInCheck(position, position.sideToMove);
    node.otherKingSafe = false;
    node.key = positionKey(position);
    return searchNode(c, position, node);
}
