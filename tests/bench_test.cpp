// The bench's signature: the node count of its depth-capped thinks, summed.
// Any change in what the search does, ordering and pruning included, moves
// it; a change meant to alter the search must update the figure on purpose.
#include <filesystem>
#include <sstream>

#include "engine_process.h"
#include "search_fixtures.h"
#include "frontend/bench.h"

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
        EXPECT_TRUE(setUpBenchPosition(game, searchState(), benchPositions[i]))
            << benchPositions[i].name;
        EXPECT_GT(game.gamePly, 0) << benchPositions[i].name << " would get a book move";
        nodes += thinkToDepth(game, depth).nodes;
    }
    return nodes;
}

TEST(Bench, SignatureIsUnchanged) { EXPECT_EQ(benchNodes(SIGNATURE_DEPTH), SIGNATURE_NODES); }

// Every line a command prints, and its exit status.
// The lines a program prints when run with `arguments`, in `folder` when one
// is given; `status` is its exit status.
std::vector<std::string> outputOf(const std::string& program,
                                  const std::vector<std::string>& arguments, int& status,
                                  const std::string& folder = "") {
    ProcessSetup setup;
    setup.binary = program;
    setup.arguments = arguments;
    setup.folder = folder;
    SessionResult run = runSession(setup, "", 60);
    status = run.status;
    std::vector<std::string> lines;
    std::istringstream output(run.output);
    for (std::string line; std::getline(output, line);) lines.push_back(line);
    return lines;
}

// The tool itself: one line a position and the two totals, none of the
// engine's thinking lines, and the same nodes as the thinks run here.
TEST(Bench, ToolPrintsOnlyItsOwnLines) {
    const std::string tool =
        (std::filesystem::path(TENBY_BINARY).parent_path() / "tenby-bench").string();
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << "tenby-bench is not built";
    int status;
    std::vector<std::string> lines = outputOf(tool, {"3"}, status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(lines.size(), static_cast<size_t>(BENCH_POSITION_COUNT + 2));
    for (int i = 0; i < BENCH_POSITION_COUNT; i++)
        EXPECT_EQ(words(lines[i])[0], benchPositions[i].name);
    EXPECT_EQ(lines[BENCH_POSITION_COUNT], "nodes " + std::to_string(benchNodes(3)));
    EXPECT_EQ(words(lines.back())[0], "nps");
}

// Testing frameworks run the bench through the engine binary: the same lines
// as the tool's, the speed apart, with its default depth's signature last
// but one, and no log left behind.
TEST(Bench, EngineBinaryRunsTheBench) {
    const std::string tool =
        (std::filesystem::path(TENBY_BINARY).parent_path() / "tenby-bench").string();
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << "tenby-bench is not built";
    char folder[] = "/tmp/tenby-bench-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    int toolStatus, engineStatus;
    std::vector<std::string> expected = outputOf(tool, {"4"}, toolStatus);
    std::vector<std::string> lines = outputOf(TENBY_BINARY, {"bench", "4"}, engineStatus, folder);
    EXPECT_EQ(engineStatus, 0);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    std::filesystem::remove_all(folder);
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i + 1 < lines.size(); i++) EXPECT_EQ(lines[i], expected[i]);
    EXPECT_EQ(words(lines.back()).size(), 2u);
    EXPECT_EQ(words(lines.back())[0], "nps");
    EXPECT_GT(std::stoll(words(lines.back())[1]), 0);
}

TEST(Bench, EngineBinaryRefusesADepthOutOfRange) {
    int status;
    std::vector<std::string> lines = outputOf(TENBY_BINARY, {"bench", "99"}, status);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(status, 2);
}

}  // namespace
