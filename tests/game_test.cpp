// The game record: playing moves into the game, new game and take-back by
// replay.
#include <algorithm>

#include "board_fixtures.h"

namespace {

using namespace boardtests;

// A legal game with captures, an en-passant capture, castling on both sides,
// a knight promotion capturing on a8, a rook promotion and the king taking
// the new rook.
const char* const EVENTFUL_GAME =
    "e2e4 d7d5 e4d5 c7c6 d5c6 g8f6 c6b7 e7e6 b7a8n f8e7 g1f3 e8g8 f1e2 c8b7 h2h4 b7a8 h4h5 g7g5 "
    "h5g6 d8d5 e1g1 d5e4 g6h7 g8g7 d2d3 e4g6 h7h8r g7h8";

class GamePlay : public ::testing::Test {
protected:
    LogOff logOff;
    Position game;

    void SetUp() override {
        startUpKeys();
        std::memset(hashHistory, 0, sizeof hashHistory);
        resetGame(game);
    }

    void play(const std::string& moves) {
        for (const std::string& text : words(moves))
            ASSERT_TRUE(playMove(game, moveOf(text))) << text;
    }
};

// Each move is stored as played (promotion field included) at the ply it was
// made from, and the key of the position it leads to at the next ply.
TEST_F(GamePlay, PlayMoveRecordsMoveAndKey) {
    std::vector<std::string> moves = words(EVENTFUL_GAME);
    Position expected = fromFen("");
    for (size_t i = 0; i < moves.size(); i++) {
        ASSERT_TRUE(playMove(game, moveOf(moves[i])));
        makeMove(expected, moveOf(moves[i]));
        ASSERT_TRUE(samePosition(game, expected)) << moves[i];
        EXPECT_EQ(gameMoves[i], moveOf(moves[i])) << i;
        EXPECT_EQ(hashHistory[i + 1], positionKey(expected)) << i;
    }
    EXPECT_EQ(movePromotion(gameMoves[8]), 0);   // b7a8n
    EXPECT_EQ(movePromotion(gameMoves[26]), 2);  // h7h8r
    EXPECT_EQ(hashHistory[0], 0u);
}

// Replaying the first n moves gives every field as it stood after the n-th
// move, from whatever the position held before, and touches neither the
// record nor the key history.
TEST_F(GamePlay, ReplayReproducesEveryPrefix) {
    std::vector<Position> after(1, game);
    for (const std::string& text : words(EVENTFUL_GAME)) {
        play(text);
        after.push_back(game);
    }
    std::vector<Move> record(gameMoves, gameMoves + GAME_RECORD_MOVES);
    std::vector<uint64_t> keys(hashHistory, hashHistory + HISTORY_ENTRIES);
    for (int n = 0; n < static_cast<int>(after.size()); n++) {
        Position replayed;
        std::memset(&replayed, 0x5a, sizeof replayed);
        replayGame(replayed, n);
        EXPECT_TRUE(samePosition(replayed, after[n])) << "after " << n << " moves";
        EXPECT_TRUE(fieldsMatchScan(replayed)) << n;
    }
    EXPECT_TRUE(std::equal(record.begin(), record.end(), gameMoves));
    EXPECT_TRUE(std::equal(keys.begin(), keys.end(), hashHistory));
    // The promotions come back as played.
    Position p;
    replayGame(p, 9);
    EXPECT_EQ(p.board[squareOf("a8")], WHITE + KNIGHT);
    replayGame(p, 27);
    EXPECT_EQ(p.board[squareOf("h8")], WHITE + ROOK);
    // A new game leaves the record and the key history as they were.
    resetGame(game);
    EXPECT_TRUE(samePosition(game, after[0]));
    EXPECT_TRUE(std::equal(record.begin(), record.end(), gameMoves));
    EXPECT_TRUE(std::equal(keys.begin(), keys.end(), hashHistory));
}

// "undo" replays gamePly - 1 moves and "remove" gamePly - 2; too few moves
// leave the start position.
TEST_F(GamePlay, TakeBack) {
    const struct {
        const char* moves;
        int back;
        const char* expected;
    } cases[] = {
        {"", 1, ""},
        {"", 2, ""},
        {"e2e4", 2, ""},
        {"e2e4", 1, ""},
        {"e2e4 e7e5", 1, "e2e4"},
        {"e2e4 e7e5 g1f3", 2, "e2e4"},
        {"e2e4 e7e5 g1f3", 7, ""},
        {"e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1", 1, "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6"},
        {"e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1 f6e4", 2, "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6"},
    };
    for (const auto& c : cases) {
        resetGame(game);
        play(c.moves);
        replayGame(game, game.gamePly - c.back);
        EXPECT_TRUE(samePosition(game, afterMoves(c.expected))) << c.moves << " back " << c.back;
    }
    resetGame(game);
    play("e2e4 e7e5");
    replayGame(game, game.gamePly - 1);
    EXPECT_EQ(game.sideToMove, BLACK);
    EXPECT_EQ(game.gamePly, 1);
    EXPECT_EQ(game.epSquare, 75);
    EXPECT_EQ(game.pcsqScore, 6);
}

// After a take-back the old move stays in the record until the next move
// replaces it; a second take-back goes one move further back.
TEST_F(GamePlay, MovePlayedAfterTakeBackReplacesTheOldOne) {
    play("e2e4 e7e5 g1f3");
    replayGame(game, game.gamePly - 1);
    EXPECT_EQ(gameMoves[2], moveOf("g1f3"));
    play("b1c3");
    EXPECT_EQ(gameMoves[2], moveOf("b1c3"));
    EXPECT_EQ(hashHistory[3], positionKey(afterMoves("e2e4 e7e5 b1c3")));
    EXPECT_TRUE(samePosition(game, afterMoves("e2e4 e7e5 b1c3")));
    replayGame(game, game.gamePly - 1);
    replayGame(game, game.gamePly - 1);
    EXPECT_TRUE(samePosition(game, afterMoves("e2e4")));
}

// A set-up base is a position of the game like any other: when the knights
// have gone out and back, it stands again, and the key history says so. The
// standard start keeps no key, so its return is not seen.
TEST_F(GamePlay, SetUpBaseComesAgainAsARepetition) {
    const char* const base = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
    const struct {
        const char* fen;
        bool repeated;
    } cases[] = {{base, true}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        newGame(game);
        if (c.fen[0]) newGameFrom(game, fromFen(c.fen));
        play("b1c3 g8f6 c3b1 f6g8");
        EXPECT_TRUE(samePosition(game, afterMoves("b1c3 g8f6 c3b1 f6g8", c.fen)));
        EXPECT_EQ(isRepetition(hashHistory, positionKey(game), game.gamePly), c.repeated);
    }
}

// A full record refuses the next move, which changes nothing.
TEST_F(GamePlay, FullRecordRefusesTheNextMove) {
    const char* const shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (int i = 0; i < GAME_RECORD_MOVES; i++)
        ASSERT_TRUE(playMove(game, moveOf(shuffle[i % 4]))) << i;
    ASSERT_EQ(game.gamePly, GAME_RECORD_MOVES);
    EXPECT_EQ(gameMoves[GAME_RECORD_MOVES - 1], moveOf("f6g8"));
    Position before = game;
    std::vector<Move> record(gameMoves, gameMoves + GAME_RECORD_MOVES);
    std::vector<uint64_t> keys(hashHistory, hashHistory + HISTORY_ENTRIES);
    EXPECT_FALSE(playMove(game, moveOf("e2e4")));
    EXPECT_TRUE(samePosition(game, before));
    EXPECT_TRUE(std::equal(record.begin(), record.end(), gameMoves));
    EXPECT_TRUE(std::equal(keys.begin(), keys.end(), hashHistory));
    Position replayed;
    replayGame(replayed, GAME_RECORD_MOVES);
    EXPECT_TRUE(samePosition(replayed, before));
    // One move taken back makes room again.
    replayGame(game, game.gamePly - 1);
    EXPECT_TRUE(playMove(game, moveOf("f6g8")));
    EXPECT_TRUE(samePosition(game, before));
}

}  // namespace
