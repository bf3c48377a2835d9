// Leaf counts of the legal-move tree: the strongest single check of move
// generation, making moves and the check test together.
//
// The generator makes queen promotions only, so wherever a pawn can promote
// inside the tree the count is below the usual published figure (given beside
// it). Those adjusted figures were worked out with Debian's stockfish as the
// referee: its divide ("go perft N") was walked down from the root with the
// knight, bishop and rook promotions dropped at every node, and its own whole
// subtree count taken wherever no pawn could reach the last rank in the plies
// left. The same walk reproduces every published full count.
#include <cinttypes>
#include <cstdio>
#include <filesystem>

#include "board_fixtures.h"

namespace {

using namespace boardtests;

struct PerftCase {
    const char* name;
    const char* fen;    // empty: the start position
    const char* moves;  // played from there first
    int depth;
    int64_t nodes;
};

using fens::PERFT_POSITION_2;
using fens::PERFT_POSITION_3;
using fens::PERFT_POSITION_4;
using fens::PERFT_POSITION_4_MIRRORED;
using fens::PERFT_POSITION_5;

const PerftCase perftCases[] = {
    {"start1", "", "", 1, 20},
    {"start2", "", "", 2, 400},
    {"start3", "", "", 3, 8902},
    {"start4", "", "", 4, 197281},
    {"start5", "", "", 5, 4865609},
    {"position2_1", PERFT_POSITION_2, "", 1, 48},
    {"position2_2", PERFT_POSITION_2, "", 2, 2039},
    {"position2_3", PERFT_POSITION_2, "", 3, 97862},
    {"position2_4", PERFT_POSITION_2, "", 4, 4074224},  // published 4085603
    {"position3_5", PERFT_POSITION_3, "", 5, 674624},
    {"position3_6", PERFT_POSITION_3, "", 6, 11024419},  // published 11030083
    {"position4_1", PERFT_POSITION_4, "", 1, 6},
    {"position4_2", PERFT_POSITION_4, "", 2, 228},     // published 264
    {"position4_3", PERFT_POSITION_4, "", 3, 8087},    // published 9467
    {"position4_4", PERFT_POSITION_4, "", 4, 320802},  // published 422333
    {"position4mirrored_4", PERFT_POSITION_4_MIRRORED, "", 4, 320802},
    {"position5_1", PERFT_POSITION_5, "", 1, 41},       // published 44
    {"position5_2", PERFT_POSITION_5, "", 2, 1373},     // published 1486
    {"position5_3", PERFT_POSITION_5, "", 3, 54007},    // published 62379
    {"position5_4", PERFT_POSITION_5, "", 4, 1806790},  // published 2103487
    // Games played from the start position (figures computed independently
    // from the engine's rules).
    {"queensGambitAccepted", "", "d2d4 d7d5 c2c4 d5c4 g1f3 g8f6 e2e3 e7e6 f1c4 c7c5", 4, 1630354},
    {"frenchAdvance", "", "e2e4 e7e6 d2d4 d7d5 e4e5 c7c5 c2c3 b8c6", 4, 1711197},
    {"blackEnPassantOnC3", "", "g1f3 d7d5 g2g3 d5d4 c2c4", 4, 557791},
    {"italianBothCastled", "", "e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 e1g1 g8f6 d2d3 e8g8", 4, 1232668},
    {"longRandomGame", "",
     "a2a4 b7b5 d2d3 b5a4 a1a4 g8h6 a4a7 a8a7 c1h6 g7h6 b1d2 a7a5 d3d4 a5a3 b2a3 f8g7 a3a4 g7d4 "
     "d2e4 d4f2 e1d2 f2g1 h1g1 b8a6 c2c3 d7d5 d1c2 d5e4 c2d3 e4d3 e2d3 f7f5 h2h3 d8d5 d2e1 d5g2 "
     "f1g2 e8f7 d3d4 f5f4 e1d1 c8h3 g2h3 h8a8 g1g4 a8b8 g4f4 f7g8 h3e6 g8h8 e6b3 b8b7 b3f7 b7b4 "
     "c3b4 a6b4 f4f1 c7c5 d4c5 e7e6 f7e6 b4c6 d1c2 c6b4 c2c3 b4d3 c3d3 h8g7 f1f4 h6h5 d3e2 h7h6 "
     "e6c4 g7h8 e2e3 h8h7 f4g4 h5g4 e3d3 h7g7",
     4, 15124},
};

// Failures name the case rather than dump its bytes.
void PrintTo(const PerftCase& c, std::ostream* out) { *out << c.name; }

class Perft : public ::testing::TestWithParam<PerftCase> {};

TEST_P(Perft, LeafCountMatches) {
    const PerftCase& c = GetParam();
    Position position = afterMoves(c.moves, c.fen);
    EXPECT_EQ(perft(position, c.depth), c.nodes);
}

// The perft tool counts the same leaves in each of its ways: making every
// leaf, counting the last ply without making it, and with its table of
// subtree counts.
TEST_P(Perft, ToolCountsAlike) {
    const PerftCase& c = GetParam();
    const std::string tool =
        (std::filesystem::path(TENBY_BINARY).parent_path() / "tenby-perft").string();
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << "tenby-perft is not built";
    const std::string position = c.fen[0] ? "--fen '" + std::string(c.fen) + "'" : c.moves;
    for (const char* way : {"--make", "", "--hash 4"}) {
        const std::string command =
            tool + " " + std::to_string(c.depth) + " " + way + " " + position;
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        int64_t nodes = -1;
        char line[256];
        while (fgets(line, sizeof line, pipe)) sscanf(line, "nodes %" SCNd64, &nodes);
        EXPECT_EQ(pclose(pipe), 0) << command;
        EXPECT_EQ(nodes, c.nodes) << command;
    }
}

INSTANTIATE_TEST_SUITE_P(Positions, Perft, ::testing::ValuesIn(perftCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
