// The expected line read back from the table after a think: it starts with
// the move chosen, every move in it is legal where it stands (judged by the
// independent referee), and it is never longer than asked.
#include "reference_thinks.h"
#include "rules_check.h"
#include "search/pv.h"
#include "search_fixtures.h"
#include "frontend/bench.h"

namespace {

using namespace searchtests;

TEST(PrincipalVariation, FollowsTheTableWithLegalMovesOnly) {
    int longer = 0;  // thinks whose table still holds the reply
    for (const referencethinks::ReferenceThink& c : referencethinks::referenceThinks) {
        Position game;
        ASSERT_TRUE(setUpBenchPosition(game, {c.name, c.moves, nullptr}));
        Move chosen = thinkCaught(game, c.depth).move;
        Move line[LAST_DEPTH];
        int length = principalVariation(game, chosen, line, c.depth);
        ASSERT_GE(length, 1) << c.name;
        EXPECT_LE(length, c.depth) << c.name;
        EXPECT_EQ(line[0], chosen & 0xFFFF) << c.name;
        if (length >= 2) longer++;

        rules::Board board = rules::startBoard();
        rules::Move played;
        for (const std::string& text : words(c.moves)) {
            ASSERT_TRUE(rules::findMove(board, text, played));
            rules::makeMove(board, played);
        }
        for (int i = 0; i < length; i++) {
            char text[6];
            formatMove(line[i], text);
            ASSERT_TRUE(rules::findMove(board, text, played)) << c.name << " move " << i;
            rules::makeMove(board, played);
        }
    }
    EXPECT_GE(longer, 5);
}

}  // namespace
