// Position keys and the repetition test.
#include "board_fixtures.h"

namespace {

using namespace boardtests;

class Keys : public ::testing::Test {
protected:
    void SetUp() override {
        startUpKeys();
        std::memset(hashHistory, 0, sizeof hashHistory);
    }
};

// The keys are the same in every run and on every C library; the figures
// were worked out from glibc's generator and the drawing rule outside the
// engine. Key 0 has a negative low half, so its high half is one less than
// drawn.
TEST_F(Keys, StartUpValues) {
    const uint64_t first[] = {0xcbe9ae668be14773ull, 0x11f3bd4a1e7a27cdull, 0x305624f24624a346ull,
                              0x503b2353dc4176e8ull, 0xd6613d75bff81163ull, 0xb43d2ac891c91432ull};
    for (int i = 0; i < 6; i++) EXPECT_EQ(zobristKeys[i], first[i]) << i;
    EXPECT_EQ(zobristKeys[ZOBRIST_ENTRIES - 1], 0x6ca8c694a7a20cd0ull);
    EXPECT_EQ(sideKey, zobristKeys[0]);
    startUpKeys();
    EXPECT_EQ(zobristKeys[0], first[0]);
    EXPECT_EQ(zobristKeys[5], first[5]);
}

// Whole keys, computed outside the engine from the same keys and the
// square-and-piece indexing.
TEST_F(Keys, PositionKeys) {
    const struct {
        const char* fen;
        const char* moves;
        uint64_t key;
    } cases[] = {
        {"", "", 0x98638cc27b2f03eaull},
        {"", "e2e4", 0xf9b1870b9f096145ull},
        {fens::PERFT_POSITION_2, "", 0x10406a26bd57db2full},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1", "",
         0xdba9c44036b69c5cull},
    };
    for (const auto& c : cases)
        EXPECT_EQ(positionKey(afterMoves(c.moves, c.fen)), c.key) << c.fen << c.moves;
    Position start = fromFen("");
    Position flipped = start;
    flipped.sideToMove = BLACK;
    EXPECT_EQ(positionKey(start) ^ positionKey(flipped), sideKey);
}

// A key covers the board and the side to move only: move order, the
// en-passant square, castling rights and the ply count do not enter it.
TEST_F(Keys, SamePositionByDifferentPaths) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"g1f3 g8f6 b1c3 b8c6", "b1c3 b8c6 g1f3 g8f6", true},
        {"", "g1f3 g8f6 f3g1 f6g8", true},
        {"e2e4 e7e5", "e2e3 e7e6 e3e4 e6e5", true},            // en passant square differs
        {"e2e4 e7e5", "e2e4 e7e5 e1e2 e8e7 e2e1 e7e8", true},  // rights differ
        {"d2d4 d7d5 c2c4 e7e6", "c2c4 e7e6 d2d4 d7d5", true},
        {"g1f3", "g1h3", false},
        {"e2e4 e7e5", "e2e4 e7e6", false},
        {"g1f3 g8f6", "g1f3 g8f6 f3g1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(positionKey(afterMoves(c.a)) == positionKey(afterMoves(c.b)), c.same)
            << c.a << " / " << c.b;
}

// For every move along the trees, the new key is the old one with the
// changed squares' entries and the side key toggled, and the key that the
// search carries from the parent's is the same.
TEST_F(Keys, KeyChangesByTheSquaresAMoveChanges) {
    const char* const starts[] = {"", fens::PERFT_POSITION_2, fens::PERFT_POSITION_4,
                                  fens::EN_PASSANT_C6};
    for (const char* fen : starts) {
        walkTree(fromFen(fen), 3,
                 [&](const Position& parent, Move move, const Position& child, bool) {
                     if (::testing::Test::HasFailure()) return;
                     uint64_t key = positionKey(parent) ^ sideKey;
                     for (int square = 21; square <= 98; square++) {
                         int before = parent.board[square], after = child.board[square];
                         if (before == after) continue;
                         if (before != EMPTY) key ^= zobristKeys[16 * square + (before & 15)];
                         if (after != EMPTY) key ^= zobristKeys[16 * square + (after & 15)];
                     }
                     ASSERT_EQ(positionKey(child), key) << fen << " " << moveText(move);
                     ASSERT_EQ(keyAfterMove(positionKey(parent), parent, move), key)
                         << fen << " " << moveText(move);
                 });
    }
}

// Earlier entries of the same parity within 40 plies; entry g itself and
// the other parity are never compared.
TEST_F(Keys, RepetitionWindow) {
    const uint64_t key = 0x123456789abcdefull;
    const struct {
        int ply;
        int at;
        bool repeated;
    } cases[] = {
        {50, 48, true},  {50, 46, true},  {50, 10, true},  {50, 8, false}, {50, 49, false},
        {50, 47, false}, {50, 11, false}, {50, 50, false}, {1, 0, false},  {2, 0, true},
        {2, 1, false},   {3, 1, true},    {3, 0, false},   {40, 0, true},  {41, 1, true},
        {41, 0, false},  {42, 2, true},   {42, 0, false},  {43, 3, true},  {43, 1, false},
    };
    for (const auto& c : cases) {
        for (int i = 0; i < HISTORY_ENTRIES; i++) hashHistory[i] = 1000 + i;
        hashHistory[c.at] = key;
        EXPECT_EQ(isRepetition(hashHistory, key, c.ply), c.repeated)
            << "ply " << c.ply << " entry " << c.at;
    }
}

// Through the game: the keys playMove records find a position that came back
// after both sides moved a knight out and back, except the start position,
// whose entry 0 is never written.
TEST_F(Keys, RepetitionInTheGame) {
    LogOff logOff;
    const struct {
        const char* moves;
        bool repeated;
    } cases[] = {
        {"g1f3 g8f6 f3g1 f6g8", false},
        {"e2e4 g8f6 g1f3 f6g8 f3g1", true},
        {"e2e4 e7e5 g1f3 b8c6 f3g1 c6b8", true},
        {"e2e4 e7e5 e1e2 e8e7 e2e1 e7e8", true},  // rights lost, still the same key
        {"e2e4 e7e5 g1f3 b8c6 f3g1 c6b8 g1f3", true},
        {"e2e4 e7e5 g1f3 b8c6 f3g1 c6a5", false},
    };
    for (const auto& c : cases) {
        std::memset(hashHistory, 0, sizeof hashHistory);
        Position game;
        resetGame(game);
        for (const std::string& text : words(c.moves)) ASSERT_TRUE(playMove(game, moveOf(text)));
        EXPECT_EQ(isRepetition(hashHistory, positionKey(game), game.gamePly), c.repeated)
            << c.moves;
        EXPECT_EQ(hashHistory[0], 0u);
    }
}

}  // namespace
