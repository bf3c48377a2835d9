// The search node's own rules, each seen through the score, the best-move
// slot, the node count or the root's thinking lines of single search calls
// on small positions.
#include "search_fixtures.h"

#include "board/eval.h"

namespace {

using namespace searchtests;

const int FULL_ALPHA = -30000;
const int FULL_BETA = 30000;

using fens::BLACK_MATED;
using fens::BLACK_STALEMATED;
using fens::ONE_LEGAL_MOVE;

class SearchNode : public ::testing::Test {
protected:
    void SetUp() override { freshSearchState(); }
    LogOff logOff;
};

// Every king move is pseudo-legal and illegal: three moves made and counted,
// then the score of a node without moves, whatever the window.
TEST_F(SearchNode, NoLegalMoveScoresMateOrStalemateInAnyWindow) {
    const struct {
        const char* fen;
        int alpha, beta, depth, ply, score;
    } cases[] = {
        {BLACK_STALEMATED, FULL_ALPHA, FULL_BETA, 1, 0, 0},
        {BLACK_STALEMATED, 50, 100, 1, 0, 0},
        {BLACK_STALEMATED, -100, -50, 3, 4, 0},
        {BLACK_MATED, FULL_ALPHA, FULL_BETA, 1, 3, 3 - MATE_SCORE},
        {BLACK_MATED, 0, 100, 2, 3, 3 - MATE_SCORE},
        {BLACK_MATED, FULL_ALPHA, FULL_BETA, 4, 0, -MATE_SCORE},
        {BLACK_MATED, FULL_ALPHA, FULL_BETA, 0, 5, 5 - MATE_SCORE},  // in check at the horizon
        {BLACK_MATED, FULL_ALPHA, FULL_BETA, 0, FULL_WIDTH_PLY_LIMIT,
         FULL_WIDTH_PLY_LIMIT - MATE_SCORE},
    };
    for (const auto& c : cases) {
        Position position = fromFen(c.fen);
        Position before = position;
        SearchOutcome outcome = searchCaught(position, c.alpha, c.beta, c.depth, c.ply, 1234);
        SCOPED_TRACE(std::string(c.fen) + " depth " + std::to_string(c.depth) + " ply " +
                     std::to_string(c.ply));
        EXPECT_EQ(outcome.score, c.score);
        EXPECT_EQ(outcome.slot, 0);
        EXPECT_EQ(outcome.nodes, 3);
        EXPECT_TRUE(outcome.lines.empty());
        EXPECT_TRUE(samePosition(position, before));
    }
}

// Beyond ply 32, or below the horizon, even a king in check only stands pat:
// the one capture, Kxg7, is made and dropped, and no mate score comes back.
TEST_F(SearchNode, CaptureSearchNeverScoresMate) {
    Position position = fromFen(BLACK_MATED);
    const int standPat = evaluate(position);
    ASSERT_LT(standPat, -500);
    ASSERT_GT(standPat, -MATE_THRESHOLD);
    const struct {
        int alpha, beta, depth, ply, score;
    } cases[] = {
        {FULL_ALPHA, FULL_BETA, 0, FULL_WIDTH_PLY_LIMIT + 1, standPat},
        {FULL_ALPHA, FULL_BETA, 3, FULL_WIDTH_PLY_LIMIT + 1, standPat},
        {FULL_ALPHA, FULL_BETA, -1, 5, standPat},
        {-500, FULL_BETA, 0, 40, -500},
        {-2000, standPat, 0, 40, standPat},  // stand pat reaching beta returns beta
    };
    for (const auto& c : cases) {
        SearchOutcome outcome = searchCaught(position, c.alpha, c.beta, c.depth, c.ply, 1234);
        SCOPED_TRACE("depth " + std::to_string(c.depth) + " ply " + std::to_string(c.ply));
        EXPECT_EQ(outcome.score, c.score);
        EXPECT_EQ(outcome.nodes, c.score == c.beta ? 0 : 1);
    }
}

// White's one legal move, Kxb2, is worth about a draw.
TEST_F(SearchNode, OnlyMoveFailingLowLeavesMarkerOne) {
    Position position = fromFen(ONE_LEGAL_MOVE);
    SearchOutcome low = searchCaught(position, 500, 600, 1, 0);
    EXPECT_EQ(low.score, 500);
    EXPECT_EQ(low.slot, 1);
    EXPECT_TRUE(low.lines.empty());
    EXPECT_EQ(low.nodes, 3);  // Kxb2 legal, Ka2 and Kb1 attacked by the rook

    // At the root the move that reaches beta still prints its line, made
    // after the first of the three moves; the node then returns beta.
    SearchOutcome high = searchCaught(position, -100, -50, 1, 0);
    EXPECT_EQ(high.score, -50);
    EXPECT_EQ(high.lines, std::vector<std::string>{"1 -50 1 *a1b2"});
    EXPECT_EQ(moveText(high.slot), "a1b2");
    EXPECT_EQ(high.nodes, 1);
}

// Whether a node tries the null move shows in its node count: with beta far
// below the mover's value the null move cuts at once, so a node that tries it
// makes fewer moves than the same node searched with nullAllowed 0.
TEST_F(SearchNode, NullMoveOnlyWithDepthMaterialAndNoCheck) {
    const struct {
        const char* name;
        const char* fen;
        int depth;
        bool tried;
    } cases[] = {
        {"lone knight", "8/8/4k3/3r4/8/3N4/4K3/8 w - - 0 50", 3, false},
        {"lone bishop", "8/8/4k3/3r4/8/3B4/4K3/8 w - - 0 50", 3, false},
        {"lone rook", "8/8/4k3/3r4/8/3N4/4K3/8 b - - 0 50", 3, true},
        {"lone rook at depth 2", "8/8/4k3/3r4/8/3N4/4K3/8 b - - 0 50", 2, false},
        {"rook in check", "4k3/8/8/8/8/8/R7/4K2r w - - 0 50", 3, false},
        {"rook out of check", "4k2r/8/8/8/8/8/R7/4K3 w - - 0 50", 3, true},
    };
    const int lowBeta = -1000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Position position = fromFen(c.fen);
        freshSearchState();
        SearchOutcome without = searchCaught(position, FULL_ALPHA, lowBeta, c.depth, 1, 0, 0);
        freshSearchState();
        SearchOutcome with = searchCaught(position, FULL_ALPHA, lowBeta, c.depth, 1, 0, 1);
        EXPECT_EQ(with.score, lowBeta);
        if (c.tried) {
            EXPECT_LT(with.nodes, without.nodes);
            EXPECT_EQ(with.slot, 0);  // cut before the move loop: the hint stays
        } else {
            EXPECT_EQ(with.nodes, without.nodes);
        }
    }
}

// At the root the first move searched always raises alpha, so the first
// marked line names it: the hint, matched by its low 16 bits whatever its key
// bits or sign, goes before every capture.
TEST_F(SearchNode, HintMoveIsSearchedFirst) {
    const Move h7h6 = moveOf("h7h6");
    const struct {
        const char* name;
        int hint;
        const char* first;
    } cases[] = {
        {"no hint", 0, "*d5d2"},
        {"marker", 1, "*d5d2"},
        {"plain word", h7h6, "*h7h6"},
        {"word with its key", h7h6 + (QUIET_KEY << 16), "*h7h6"},
        {"as read from the table", (h7h6 & 0xFFFF) - 65536, "*h7h6"},
        {"another capture", moveOf("d5a2"), "*d5a2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshSearchState();
        Position game = gameAfter("e2e4 d7d5 e4d5 d8d5 b1c3");
        SearchOutcome outcome = searchCaught(game, FULL_ALPHA, FULL_BETA, 2, 0, c.hint);
        ASSERT_FALSE(outcome.lines.empty());
        EXPECT_EQ(words(outcome.lines[0])[3], c.first);
    }
}

// A move that leaves the own king attacked is made and counted, then dropped
// without a score, a table entry or a key in the history. Here Kb1 and Ka2
// walk into the rook; Kxb2 is searched, and black's three king moves after it
// offer no capture below the horizon.
TEST_F(SearchNode, IllegalMovesAreCountedAndLeaveNoTrace) {
    Position position = fromFen(ONE_LEGAL_MOVE);
    SearchOutcome outcome = searchCaught(position, FULL_ALPHA, FULL_BETA, 2, 0);
    EXPECT_EQ(outcome.nodes, 3 + 3);
    EXPECT_EQ(moveText(outcome.slot), "a1b2");

    Position afterCapture = afterMoves("a1b2", ONE_LEGAL_MOVE);
    const uint64_t key = positionKey(afterCapture);
    int stored = 0;
    for (uint64_t i = 0; i < transTable.entries; i++) {
        const TransEntry entry = readEntry(i);
        stored += entry.lock != 0 || entry.score != 0 || entry.move != 0 || entry.depth != 0;
    }
    EXPECT_EQ(stored, 1);
    EXPECT_TRUE(probeEntry(key, {1, 0, FULL_ALPHA, FULL_BETA}).matched);
    int recorded = 0;
    for (uint64_t entry : searchState().state.keyHistory) recorded += entry != 0;
    EXPECT_EQ(recorded, 1);
    EXPECT_EQ(searchState().state.keyHistory[afterCapture.gamePly], key);
}

// With both knights out and back, Nf3 would bring back the position after the
// game's first move: it scores 0 at once (one node, the move itself) and its
// entry is overwritten with score 0 and no move. Reached by other knights, the
// same position is new and Nf3 is searched.
TEST_F(SearchNode, RepetitionScoresZeroWithoutSearch) {
    const struct {
        const char* moves;
        bool repeats;
    } cases[] = {
        {"g1f3 g8f6 f3g1 f6g8", true},
        {"b1c3 b8c6 c3b1 c6b8", false},
    };
    const Move g1f3 = moveOf("g1f3");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moves);
        freshSearchState();
        Position game = gameAfter(c.moves);
        const uint64_t key = positionKey(afterMoves("g1f3"));
        storeEntry(key, 77, 1234, {9, 0, FULL_ALPHA, FULL_BETA});
        SearchOutcome outcome = searchCaught(game, FULL_ALPHA, FULL_BETA, 2, 0, g1f3);
        ASSERT_FALSE(outcome.lines.empty());
        const TransEntry entry = readEntry(entryIndex(key));
        if (c.repeats) {
            EXPECT_EQ(outcome.lines[0], "2 0 1 *g1f3");
            EXPECT_EQ(entry.score, 0);
            EXPECT_EQ(entry.move, 0);
            EXPECT_EQ(entry.depth, 1);
            EXPECT_EQ(entry.kind, EXACT);
        } else {
            // The deep entry answers for Nf3 without a search, but not as a repetition.
            EXPECT_EQ(outcome.lines[0], "2 77 1 *g1f3");
        }
    }
}

// The clock is read only once nodeCount passes nextTimeCheck; with a negative
// budget that first reading ends the search, so setting nextTimeCheck puts
// the cut exactly where wanted. TIMEOUT_SCORE comes up unchanged through
// every level, and the root's slot keeps the last move that raised alpha, or
// 0 when none did yet. At depth 2 this root improves its move four times.
TEST_F(SearchNode, TimeOutUnwindsKeepingTheBestRootMoveSoFar) {
    Position position = gameAfter("d2d4 d7d5 c2c4 d5c4 g1f3 g8f6 e2e3 e7e6 f1c4 c7c5");
    const int hint = 1234;
    SearchOutcome full = searchCaught(position, FULL_ALPHA, MATE_SCORE - 1, 2, 0, hint);
    ASSERT_EQ(full.lines.size(), 4u);

    std::vector<int64_t> printedAt = {0};
    for (const std::string& line : full.lines) printedAt.push_back(std::stoll(words(line)[2]));
    for (size_t shown = 0; shown < full.lines.size(); shown++) {
        freshSearchState();
        searchState().limits.timeBudget = -1;
        const int64_t cutAfter = (printedAt[shown] + printedAt[shown + 1]) / 2;
        searchState().state.nextTimeCheck = cutAfter;
        SCOPED_TRACE("cut after node " + std::to_string(cutAfter));
        SearchOutcome cut = searchCaught(position, FULL_ALPHA, MATE_SCORE - 1, 2, 0, hint);
        EXPECT_EQ(cut.score, TIMEOUT_SCORE);
        // Cut at the first node entered after that; a move dropped as illegal
        // enters no node.
        EXPECT_GT(cut.nodes, cutAfter);
        EXPECT_EQ(searchState().state.nextTimeCheck, cut.nodes + TIME_CHECK_INTERVAL);
        EXPECT_EQ(cut.lines,
                  std::vector<std::string>(full.lines.begin(), full.lines.begin() + shown));
        if (shown == 0) {
            EXPECT_EQ(cut.slot, 0);
        } else {
            EXPECT_EQ(moveText(cut.slot), words(full.lines[shown - 1])[3].substr(1));
        }
    }

    // Past the check point on entry: the root itself stops, hint untouched.
    freshSearchState();
    searchState().limits.timeBudget = -1;
    searchState().state.nextTimeCheck = -1;
    SearchOutcome atOnce = searchCaught(position, FULL_ALPHA, MATE_SCORE - 1, 2, 0, hint);
    EXPECT_EQ(atOnce.score, TIMEOUT_SCORE);
    EXPECT_EQ(atOnce.slot, hint);
    EXPECT_EQ(atOnce.nodes, 0);
}

}  // namespace
