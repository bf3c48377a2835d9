// The expected line a think reports: it starts with the move reported, every
// move in it is legal where it stands (judged by the independent referee), it
// goes on through the table where the search's own line ended, and it ends
// where the game would be drawn by threefold repetition or the fifty-move rule.
#include "board/legalmove.h"
#include "reference_thinks.h"
#include "rules_check.h"
#include "search/pv.h"
#include "search_fixtures.h"

namespace {

using namespace searchtests;

// Whether the referee finds every move of `line` legal in turn after `moves`.
::testing::AssertionResult refereeAllowsLine(const std::string& moves, const std::string& line) {
    rules::Board board = rules::startBoard();
    rules::Move played;
    for (const std::string& text : words(moves)) {
        if (!rules::findMove(board, text, played)) return ::testing::AssertionFailure() << text;
        rules::makeMove(board, played);
    }
    for (const std::string& text : words(line)) {
        if (!rules::findMove(board, text, played))
            return ::testing::AssertionFailure() << text << " in " << line;
        rules::makeMove(board, played);
    }
    return ::testing::AssertionSuccess();
}

// Every thinking line of every reference think: its own move first, legal
// throughout; the closing lines of the deeper iterations show more than the move.
TEST(ExpectedLine, LegalAndFromItsMove) {
    LogOff logOff;
    int deepLines = 0, longLines = 0;
    for (const referencethinks::ReferenceThink& c : referencethinks::referenceThinks) {
        SCOPED_TRACE(c.name);
        Position game;
        ASSERT_TRUE(setUpBenchPosition(game, searchState(), {c.name, c.moves, nullptr}));
        ThinkOutcome outcome = thinkCaught(game, c.depth);
        ASSERT_EQ(caughtExpectedLines.size(), outcome.lines.size());
        for (size_t i = 0; i < outcome.lines.size(); i++) {
            std::vector<std::string> fields = words(outcome.lines[i]);
            std::vector<std::string> line = words(caughtExpectedLines[i]);
            ASSERT_FALSE(line.empty());
            EXPECT_EQ(line[0], fields[3][0] == '*' ? fields[3].substr(1) : fields[3]);
            EXPECT_TRUE(refereeAllowsLine(c.moves, caughtExpectedLines[i]));
            if (fields[3][0] != '*' && std::stoi(fields[0]) >= 4) {
                deepLines++;
                longLines += line.size() >= 3;
            }
        }
    }
    ASSERT_GT(deepLines, 0);
    EXPECT_GE(longLines * 10, deepLines * 9) << longLines << " of " << deepLines;
}

// A root whose line is given by hand, its draws watched from `record`.
struct HandLine {
    SearchContext& context = searchState();
    HandLine(const GameRecord& record, const Position& game, const char* line) {
        context.state.root = game;
        watchDraws(context.state.draws, record, game);
        Position position = game;
        context.state.rootLineLength = 0;
        for (const std::string& text : words(line)) {
            Move move = legalMoveFromText(position, text.c_str());
            EXPECT_NE(move, 0) << text;
            context.state.rootLine[context.state.rootLineLength++] = move;
            makeMove(position, move);
        }
    }
    std::string expected() const {
        Move line[MAX_LINE];
        int length = expectedLine(context, line, MAX_LINE);
        std::string text;
        for (int i = 0; i < length; i++) {
            if (i) text += ' ';
            text += moveText(line[i]);
        }
        return text;
    }
};

// White's b-knight out and back only at the end, Black's shuffling meanwhile.
const char* const LONG_WALK =
    "b1c3 b8c6 "
    "c3e4 c6b8 e4c3 b8c6 "
    "c3e4 c6b8 e4c3 b8c6 "
    "c3e4 c6b8 e4c3 b8c6 "
    "c3e4 c6b8 e4c3 b8c6 "
    "c3e4 c6b8 e4c3 b8c6 "
    "c3e4 c6b8 e4c3 b8c6 "
    "c3e4 c6b8 e4c3 b8c6 "
    "c3e4 c6b8 e4c3 b8c6 "
    "c3e4 c6b8 e4c3 b8c6 "
    "c3e4 c6b8 e4c3 b8c6 "
    "c3e4 c6b8 e4c3 b8c6 "
    "c3e4 c6b8 e4c3 b8c6 "
    "c3e4 c6b8 e4c3 b8c6 "
    "c3e4 c6b8 e4c3 b8c6 "
    "c3e4 c6b8 e4c3 b8c6 "
    "c3e4 c6b8 e4c3 b8c6 "
    "c3e4 c6b8 e4c3 b8c6 "
    "c3e4 c6b8 e4c3 b8c6 "
    "c3e4 c6b8 e4c3 b8c6 "
    "c3e4 c6b8 e4c3 b8c6 "
    "c3e4 c6b8 e4c3 b8c6 "
    "c3b1 c6b8";
const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

TEST(ExpectedLine, EndsWhereTheGameIsDrawn) {
    LogOff logOff;
    const struct {
        const char* name;
        const char* fen;  // empty: the start position
        int halfmoves;    // the set-up position's count towards the fifty-move rule
        const char* played;
        const char* line;
        const char* expected;
    } cases[] = {
        // The start position comes a third time with the fourth move.
        {"threefold", "", 0, "g1f3 g8f6 f3g1 f6g8", "g1f3 g8f6 f3g1 f6g8 e2e4 e7e5",
         "g1f3 g8f6 f3g1 f6g8"},
        // Twice is no draw yet: the line goes on.
        {"twofold", "", 0, "", "g1f3 g8f6 f3g1 f6g8 e2e4", "g1f3 g8f6 f3g1 f6g8 e2e4"},
        // A capture wipes the slate: what came before cannot come again.
        {"capture between", "4k3/8/8/8/8/8/r7/R3K3 w - - 0 40", 0, "", "a1a2 e8d8 e1d1 d8e8 d1e1",
         "a1a2 e8d8 e1d1 d8e8 d1e1"},
        // The hundredth ply without a capture or a pawn move ends it.
        {"fifty moves", "4k3/8/8/8/8/8/8/R3K3 w - - 97 80", 97, "", "a1a2 e8d8 a2a1 d8e8",
         "a1a2 e8d8 a2a1"},
        {"fifty moves after the record", "4k3/8/8/8/8/8/8/R3K3 w - - 90 80", 90,
         "a1a2 e8d8 a2a1 d8e8 e1d1 e8f8 d1e1 f8e8", "a1b1 e8d8", "a1b1 e8d8"},
        {"a pawn move restarts the count", "4k3/8/8/8/8/8/4P3/R3K3 w - - 99 80", 99, "",
         "e2e3 e8d8 a1a2", "e2e3 e8d8 a1a2"},
        // The set-up start comes again after 88 plies of knights' walks (it has
        // not come between), and a third time 92 plies after the first: the
        // watch reaches back as far as the fifty-move rule lets a position count.
        {"threefold far back", START_FEN, 0, LONG_WALK, "g1f3 g8f6 f3g1 f6g8 e2e4",
         "g1f3 g8f6 f3g1 f6g8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshSearchState();
        Position game = fromFen(c.fen);
        if (c.fen[0])
            newGameFrom(game, game, c.halfmoves);
        else
            newGame(game);
        for (const std::string& text : words(c.played))
            ASSERT_TRUE(playMove(game, legalMoveFromText(game, text.c_str()))) << text;
        EXPECT_EQ(HandLine(gameRecord, game, c.line).expected(), c.expected);
    }
}

// The draws are watched from the record given, not from the game being
// played: the same root after the same moves, once in a record of its own
// and once with the game's record, which holds none of them.
TEST(ExpectedLine, WatchesTheRecordItIsGiven) {
    LogOff logOff;
    freshSearchState();
    Position game = fromFen("");
    newGame(game);
    GameRecord own = gameRecord;
    for (const char* text : {"g1f3", "g8f6", "f3g1", "f6g8"})
        ASSERT_TRUE(recordMove(own, game, legalMoveFromText(game, text))) << text;
    const char* line = "g1f3 g8f6 f3g1 f6g8 e2e4 e7e5";
    EXPECT_EQ(HandLine(own, game, line).expected(), "g1f3 g8f6 f3g1 f6g8");
    EXPECT_EQ(HandLine(gameRecord, game, line).expected(), line);
    EXPECT_EQ(gameRecord.moves[0], 0);
}

// Where the search's line stops, the table's moves carry it on while they are
// legal; a move the table holds that is not legal there ends it.
TEST(ExpectedLine, GoesOnThroughTheTable) {
    LogOff logOff;
    freshSearchState();
    Position game = fromFen("");
    newGame(game);
    Position afterE4 = game;
    makeMove(afterE4, legalMoveFromText(game, "e2e4"));
    storeEntry(positionKey(afterE4), 0, legalMoveFromText(afterE4, "e7e5"), {5, 0, -1, 1});
    Position afterE5 = afterE4;
    makeMove(afterE5, legalMoveFromText(afterE4, "e7e5"));
    storeEntry(positionKey(afterE5), 0, legalMoveFromText(game, "e2e4"), {5, 0, -1, 1});
    EXPECT_EQ(HandLine(gameRecord, game, "e2e4").expected(), "e2e4 e7e5");
}

}  // namespace
