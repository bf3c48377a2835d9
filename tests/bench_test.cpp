// The bench's signature: the node count of its depth-capped thinks, summed.
// Any change in what the search does, ordering and pruning included, moves
// it; a change meant to alter the search must update the figure on purpose.
#include <filesystem>
#include <sstream>

#include "engine_process.h"
#include "search_fixtures.h"
#include "tools/benchpositions.h"

namespace {

using namespace searchtests;

const int SIGNATURE_DEPTH = 5;
const int64_t SIGNATURE_NODES = 2513210;

int64_t benchNodes(int depth) {
    startUpKeys();
    LogOff logOff;
    int64_t nodes = 0;
    for (int i = 0; i < BENCH_POSITION_COUNT; i++) {
        Position game;
        EXPECT_TRUE(setUpBenchPosition(game, benchPositions[i])) << benchPositions[i].name;
        EXPECT_GT(game.gamePly, 0) << benchPositions[i].name << " would get a book move";
        thinkCaught(game, depth);
        nodes += nodeCount;
    }
    return nodes;
}

TEST(Bench, SignatureIsUnchanged) { EXPECT_EQ(benchNodes(SIGNATURE_DEPTH), SIGNATURE_NODES); }

// The tool itself: one line a position and the two totals, none of the
// engine's thinking lines, and the same nodes as the thinks run here.
TEST(Bench, ToolPrintsOnlyItsOwnLines) {
    const std::string tool =
        (std::filesystem::path(TENBY_BINARY).parent_path() / "tenby-bench").string();
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << "tenby-bench is not built";
    ProcessSetup setup;
    setup.binary = tool;
    setup.arguments = {"3"};
    SessionResult run = runSession(setup, "", 60);
    EXPECT_EQ(run.status, 0);
    std::vector<std::string> lines;
    std::istringstream output(run.output);
    for (std::string line; std::getline(output, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), static_cast<size_t>(BENCH_POSITION_COUNT + 2)) << run.output;
    for (int i = 0; i < BENCH_POSITION_COUNT; i++)
        EXPECT_EQ(words(lines[i])[0], benchPositions[i].name);
    EXPECT_EQ(lines[BENCH_POSITION_COUNT], "nodes " + std::to_string(benchNodes(3)));
    EXPECT_EQ(words(lines.back())[0], "nps");
}

}  // namespace
