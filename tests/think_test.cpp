// The deepening driver as a whole: the reference thinks line by line, the
// stop by a mate score, roots without a move, a budget that cuts the search
// short, and the budget rule itself.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "reference_thinks.h"
#include "search_fixtures.h"
#include "frontend/bench.h"
#include "search/timeman.h"

namespace {

using namespace searchtests;
using referencethinks::ReferenceThink;
using referencethinks::referenceThinks;

// A scratch working folder with the game log on, for one test.
class LogFolder {
public:
    LogFolder() : home_(std::filesystem::current_path()) {
        char pattern[] = "/tmp/tenby-think-XXXXXX";
        if (mkdtemp(pattern)) folder_ = pattern;
        if (!folder_.empty()) std::filesystem::current_path(folder_);
        logEnabled = true;
    }
    ~LogFolder() {
        logEnabled = saved_;
        std::filesystem::current_path(home_);
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }
    bool ready() const { return !folder_.empty(); }
    std::string lastLogLine() const {
        std::ifstream log(folder_ + "/outlog.txt");
        std::string line, last;
        while (std::getline(log, line)) last = line;
        return last;
    }

private:
    std::filesystem::path home_;
    std::string folder_;
    bool saved_ = logEnabled;
};

class ReferenceThinks : public ::testing::TestWithParam<ReferenceThink> {};

// A fresh engine, the moves played into a new game, one think with all the
// time in the world.
TEST_P(ReferenceThinks, LineByLine) {
    const ReferenceThink& c = GetParam();
    startUpKeys();
    LogFolder folder;
    ASSERT_TRUE(folder.ready());
    Position game;
    ASSERT_TRUE(setUpBenchPosition(game, searchState(), {c.name, c.moves, nullptr}));
    ThinkOutcome outcome = thinkCaught(game, c.depth);
    EXPECT_EQ(outcome.lines, c.lines);
    EXPECT_EQ(moveText(outcome.move), c.bestMove);
    EXPECT_EQ(folder.lastLogLine().rfind(std::string(c.summary) + "  Time ", 0), 0u)
        << folder.lastLogLine();
}

INSTANTIATE_TEST_SUITE_P(Games, ReferenceThinks, ::testing::ValuesIn(referenceThinks),
                         [](const auto& info) { return std::string(info.param.name); });

class Deepening : public ::testing::Test {
protected:
    void SetUp() override { freshSearchState(); }
    LogOff logOff;
};

std::vector<std::string> unmarkedLines(const std::vector<std::string>& lines) {
    std::vector<std::string> result;
    for (const std::string& line : lines) {
        std::vector<std::string> fields = words(line);
        if (fields[3][0] != '*') result.push_back(fields[0] + " " + fields[1] + " " + fields[3]);
    }
    return result;
}

// Deepening stops at the first iteration whose score is 20001 - depth or more
// in size: a mate in one at once, a mate in two (found at depth 2 already,
// thanks to the check extension) only at depth 4. A root without a move
// prints nothing and returns 0; the mated one stops at once, the stalemated
// one goes on to depth 15: 189 nodes are exactly the three king moves of each
// iteration and of each internal deepening below it, 2 to 15.
TEST_F(Deepening, StopsByMateRuleAndReturnsNothingWithoutMoves) {
    const struct {
        const char* name;
        const char* fen;
        const char* moves;
        std::vector<std::string> unmarked;  // "depth score move"
        const char* move;
        int score;
        int64_t nodes;  // checked when not 0
    } cases[] = {
        {"scholars mate",
         "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
         "",
         {"2 19999 h5f7"},
         "h5f7",
         MATE_SCORE - 1,
         0},
        {"fools mate", "", "f2f3 e7e5 g2g4", {"2 19999 d8h4"}, "d8h4", MATE_SCORE - 1, 0},
        {"knight check, bishop mate",
         "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 10",
         "",
         {"2 19997 d5f6", "3 19997 d5f6", "4 19997 d5f6"},
         "d5f6",
         MATE_SCORE - 3,
         0},
        {"mated", fens::BLACK_MATED, "", {}, "", -MATE_SCORE, 3},
        {"stalemated", fens::BLACK_STALEMATED, "", {}, "", 0, 189},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshSearchState();
        Position game = gameAfter(c.moves, c.fen);
        ThinkOutcome outcome = thinkCaught(game, LAST_DEPTH);
        EXPECT_EQ(unmarkedLines(outcome.lines), c.unmarked);
        EXPECT_EQ(outcome.move ? moveText(outcome.move) : "", c.move);
        EXPECT_EQ(searchState().carry.lastScore, c.score);
        if (c.nodes) {
            EXPECT_EQ(searchState().state.nodeCount, c.nodes);
        }
    }
}

// A negative budget makes the first clock reading, after 10000 nodes, end
// the search, and the driver stop after one iteration: fully repeatable cuts.
// With seven queens and rooks a side every capture is met by a recapture.
TEST_F(Deepening, CutIterationKeepsItsBestMoveAndTheOldScore) {
    const struct {
        const char* name;
        const char* fen;
        std::vector<std::string> lines;
        const char* move;
    } cases[] = {
        // Two root moves finished: the second is taken, with the score
        // carried over from the last think.
        {"cut after two moves",
         "rqqqkqqr/8/8/8/8/8/8/RQQQKQQR w - - 0 10",
         {"2 0 2287 *b1b8", "2 6 6928 *c1c8", "2 123 10001 c1c8"},
         "c1c8"},
        // The first root move alone passes 10000 nodes: nothing is scored,
        // and the first legal move in generation order is played.
        {"cut inside the first move", "qqqqkqqq/8/8/8/8/8/8/QQQQKQQQ w - - 0 10", {}, "a1b2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshSearchState();
        searchState().carry.lastScore = 123;
        Position game = gameFromFen(c.fen);
        ThinkOutcome outcome = thinkCaught(game, LAST_DEPTH, -2);
        EXPECT_EQ(outcome.lines, c.lines);
        EXPECT_EQ(moveText(outcome.move), c.move);
        EXPECT_EQ(searchState().carry.lastScore, 123);
        EXPECT_EQ(searchState().state.nodeCount, TIME_CHECK_INTERVAL + 1);
    }
    Position game = fromFen(cases[1].fen);
    for (Move move : generated(game)) {
        Position child = game;
        makeMove(child, move);
        if (kingInCheck(child, game.sideToMove)) continue;
        EXPECT_EQ(moveText(move), cases[1].move);
        break;
    }
}

// With a real budget the think is cut somewhere that depends on the machine,
// but what it prints is always the start of the unhurried think's lines,
// perhaps followed by the unmarked line of an iteration cut after some of
// its root moves, which names the last marked move and the score kept from
// the iteration before. The think returns the move of its last line and
// keeps that line's score. Each iteration here takes about three to five
// times the time of all before it, so budgets from 2 to 60 ms, each 1.5 times the last,
// cut an iteration in at least one think.
TEST_F(Deepening, ThinkCutByTheClockEndsOnItsLastUnmarkedLine) {
    Position game =
        gameFromFen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 10");
    const std::vector<std::string> unhurried = thinkCaught(game, 7).lines;
    int cutThinks = 0;
    for (int budget = 2000; budget <= 60000; budget = budget * 3 / 2) {
        SCOPED_TRACE("budget " + std::to_string(budget));
        freshSearchState();
        ThinkOutcome hurried = thinkCaught(game, LAST_DEPTH, budget);
        const std::vector<std::string>& lines = hurried.lines;
        ASSERT_FALSE(lines.empty());
        ASSERT_LT(lines.size(), unhurried.size());
        size_t same = 0;
        while (same < lines.size() && lines[same] == unhurried[same]) same++;
        std::vector<std::string> last = words(lines.back());
        ASSERT_NE(last[3][0], '*');
        const bool partialLine = same < lines.size();
        if (partialLine) {
            ASSERT_GT(same, 0u);
            ASSERT_EQ(same, lines.size() - 1);
            std::vector<std::string> marked = words(lines[same - 1]);
            EXPECT_EQ(last[0], marked[0]);
            EXPECT_EQ("*" + last[3], marked[3]);
            std::string keptScore = "0";
            for (size_t i = 0; i < same; i++)
                if (words(lines[i])[3][0] != '*') keptScore = words(lines[i])[1];
            EXPECT_EQ(last[1], keptScore);
        }
        EXPECT_EQ(moveText(hurried.move), last[3]);
        EXPECT_EQ(std::to_string(searchState().carry.lastScore), last[1]);
        if (partialLine || searchState().state.nodeCount > std::stoll(last[2])) cutThinks++;
    }
    EXPECT_GT(cutThinks, 0);
}

TEST(TimeBudget, OneThirtiethOfTheClockPlusTheIncrement) {
    const struct {
        int clockTime, increment, budget;
    } cases[] = {
        {30000, 0, 10000000},
        {600, 2, 2200000},
        {29, 0, 0},
        {30, 0, 10000},
        {0, 0, 0},
        {59, 1, 1010000},
        {6000000, 0, 2000000000},
        {INT_MAX, 0, INT_MAX},
        {0, INT_MAX, INT_MAX},
        {INT_MAX, INT_MAX, INT_MAX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(versionOneBudget(c.clockTime, c.increment), c.budget)
            << c.clockTime << " cs, " << c.increment << " s";
}

}  // namespace
