// Whole protocol sessions through the engine binary, as a GUI drives it:
// what it prints, what it logs and how it exits. Every move the engine sends
// is judged by the independent referee; every board picture it logs is
// redrawn here with the engine's own board code and compared byte for byte.
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "board/eval.h"
#include "board/game.h"
#include "frontend/commandloop.h"
#include "board/makemove.h"
#include "tests/engine_process.h"
#include "tests/reference_thinks.h"
#include "tests/rules_check.h"
#include "tests/slowdown.h"

namespace {

const int ENGINE_EXIT_STATUS = 1;  // after "quit" and at end of input alike

// ---------------------------------------------------------------------------
// Positions, kept by the test.

bool isMoveText(const std::string& text) {
    return text.size() >= 4 && text[0] >= 'a' && text[0] <= 'h' && text[1] >= '1' &&
           text[1] <= '8' && text[2] >= 'a' && text[2] <= 'h' && text[3] >= '1' && text[3] <= '8';
}

int squareOf(char file, char rank) { return (file - 'a' + 1) + 10 * (10 - (rank - '0')); }

// The word a GUI's move text stands for: n, b, r pick an under-promotion,
// anything else a queen.
Move moveOf(const std::string& text) {
    int promotion = 3;
    if (text.size() > 4) {
        char letter = static_cast<char>(tolower(static_cast<unsigned char>(text[4])));
        promotion = letter == 'n' ? 0 : letter == 'b' ? 1 : letter == 'r' ? 2 : 3;
    }
    return makeMoveWord(squareOf(text[0], text[1]), squareOf(text[2], text[3]), promotion);
}

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string word; stream >> word;) result.push_back(word);
    return result;
}

Position positionAfter(const std::vector<std::string>& moves) {
    Position position;
    resetGame(position);
    for (const std::string& move : moves) makeMove(position, moveOf(move));
    return position;
}

Position positionAfter(const std::string& moves) { return positionAfter(words(moves)); }

// A GUI's move text as the referee reads it: the engine takes a fifth letter
// n, b or r in either case for an under-promotion, anything else for a queen.
std::string refereeText(const std::string& text) {
    if (text.size() <= 4) return text;
    char letter = static_cast<char>(tolower(static_cast<unsigned char>(text[4])));
    bool underPromotion = letter == 'n' || letter == 'b' || letter == 'r';
    return text.substr(0, 4) + (underPromotion ? std::string(1, letter) : "");
}

// The referee's board after the moves.
rules::Board refereeAfter(const std::vector<std::string>& moves) {
    rules::Board board = rules::startBoard();
    for (const std::string& text : moves) {
        rules::Move move;
        EXPECT_TRUE(rules::findMove(board, refereeText(text), move)) << text;
        rules::makeMove(board, move);
    }
    return board;
}

// Whether the referee finds the move the engine sent legal after `moves`.
bool refereeAllows(const std::vector<std::string>& moves, const std::string& sent) {
    rules::Move move;
    return rules::findMove(refereeAfter(moves), sent, move);
}

// The board picture the log must hold for `position`: a rank a line, 24
// characters each, then the material and the static score from White's side.
std::string pictureOf(const Position& position) {
    std::string picture;
    for (int row = 2; row <= 9; row++) {
        for (int column = 1; column <= 8; column++) {
            int piece = position.board[10 * row + column];
            char letter = '.';
            if (piece & WHITE) letter = "PNBRQK"[piece & 7];
            if (piece & BLACK) letter = "pnbrqk"[piece & 7];
            picture += std::string(" ") + letter + " ";
        }
        picture += "\n";
    }
    picture += std::to_string(position.whitePieceMaterial) + ", " +
               std::to_string(position.blackPieceMaterial) +
               " : PCSq: " + std::to_string(whiteViewScore(position)) + "\n";
    return picture;
}

const char* const START_PICTURE =
    " r  n  b  q  k  b  n  r \n"
    " p  p  p  p  p  p  p  p \n"
    " .  .  .  .  .  .  .  . \n"
    " .  .  .  .  .  .  .  . \n"
    " .  .  .  .  .  .  .  . \n"
    " .  .  .  .  .  .  .  . \n"
    " P  P  P  P  P  P  P  P \n"
    " R  N  B  Q  K  B  N  R \n"
    "3312, 3312 : PCSq: 0\n";

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// Every board picture in a log, in order.
std::vector<std::string> picturesIn(const std::string& log) {
    static const std::regex scoreLine(R"(\d+, \d+ : PCSq: -?\d+)");
    std::vector<std::string> lines = linesOf(log), pictures;
    for (size_t i = 8; i < lines.size(); i++) {
        if (!std::regex_match(lines[i], scoreLine)) continue;
        std::string picture;
        for (size_t j = i - 8; j <= i; j++) picture += lines[j] + "\n";
        pictures.push_back(picture);
    }
    return pictures;
}

// ---------------------------------------------------------------------------
// The engine's standard output: thinking lines grouped into thinks, each
// think ended by its "move " line.

struct ThinkingLine {
    int depth;
    int score;
    long long centiseconds;
    long long nodes;
    bool marked;
    std::string move;
};

struct Think {
    std::vector<ThinkingLine> lines;
    std::string move;  // empty when the think sent none
};

std::optional<ThinkingLine> thinkingLine(const std::string& line) {
    static const std::regex form(R"((\d+) (-?\d+) (\d+) (\d+) (\*?)([a-h][1-8][a-h][1-8]))");
    std::smatch field;
    if (!std::regex_match(line, field, form)) return std::nullopt;
    return ThinkingLine{std::stoi(field[1]),  std::stoi(field[2]), std::stoll(field[3]),
                        std::stoll(field[4]), field[5] == "*",     field[6]};
}

std::optional<std::string> moveLine(const std::string& line) {
    static const std::regex form(R"(move ([a-h][1-8][a-h][1-8]))");
    std::smatch field;
    if (!std::regex_match(line, field, form)) return std::nullopt;
    return field[1].str();
}

// The thinks of an output; any line that is neither kind goes to `stray`.
std::vector<Think> thinksOf(const std::string& output, std::string& stray) {
    std::vector<Think> thinks(1);
    for (const std::string& line : linesOf(output)) {
        if (auto thinking = thinkingLine(line)) {
            thinks.back().lines.push_back(*thinking);
        } else if (auto move = moveLine(line)) {
            thinks.back().move = *move;
            thinks.emplace_back();
        } else {
            stray += line + "\n";
        }
    }
    if (thinks.back().lines.empty()) thinks.pop_back();
    return thinks;
}

// What must hold of any think's lines: depths from 2 up, no more than 15;
// clock and node counts never going back; every iteration a run of marked
// lines closed by one unmarked line for its best move, with the same score
// whenever a deeper iteration followed; the move sent is the last best move.
std::string thinkFaults(const Think& think) {
    std::string faults;
    const std::vector<ThinkingLine>& lines = think.lines;
    for (size_t i = 0; i < lines.size(); i++) {
        const ThinkingLine& line = lines[i];
        const ThinkingLine* before = i > 0 ? &lines[i - 1] : nullptr;
        std::string at = "line " + std::to_string(i + 1) + ": ";
        if (line.depth < 2 || line.depth > 15) faults += at + "depth out of range\n";
        if (!before && line.depth != 2) faults += at + "first iteration is not depth 2\n";
        if (before && line.nodes < before->nodes) faults += at + "node count went back\n";
        if (before && line.centiseconds < before->centiseconds) faults += at + "clock went back\n";
        if (before && !before->marked && line.depth != before->depth + 1)
            faults += at + "iteration does not follow the last\n";
        if (before && before->marked && line.depth != before->depth)
            faults += at + "iteration left without its unmarked line\n";
        if (!line.marked && (!before || !before->marked))
            faults += at + "unmarked line without a marked one\n";
        if (!line.marked && before && before->marked && line.move != before->move)
            faults += at + "unmarked line names another move than the last best\n";
        if (!line.marked && before && before->marked && i + 1 < lines.size() &&
            line.score != before->score)
            faults += at + "iteration score differs from its best move's\n";
    }
    if (!lines.empty() && lines.back().marked) faults += "think ends on a marked line\n";
    if (!lines.empty() && !think.move.empty() && think.move != lines.back().move)
        faults += "move sent is not the last best move\n";
    return faults;
}

// One token a think: "~" for its thinking lines, then its "move " line.
std::string shapeOf(const std::vector<Think>& thinks) {
    std::string shape;
    for (const Think& think : thinks) {
        if (!think.lines.empty()) shape += "~\n";
        if (!think.move.empty()) shape += "move " + think.move + "\n";
    }
    return shape;
}

// Checks the output's lines and thinks; gives its thinks.
std::vector<Think> checkedThinks(const std::string& output) {
    std::string stray;
    std::vector<Think> thinks = thinksOf(output, stray);
    EXPECT_EQ(stray, "") << "lines that are neither thinking lines nor move lines";
    for (size_t i = 0; i < thinks.size(); i++)
        EXPECT_EQ(thinkFaults(thinks[i]), "") << "think " << i + 1 << " of:\n" << output;
    return thinks;
}

// Reads one whole think of a running engine, up to its "move " line.
bool readThink(EngineProcess& engine, Think& think, double seconds = 20) {
    think = Think{};
    for (std::string line; engine.readLine(line, seconds);) {
        if (auto thinking = thinkingLine(line)) {
            think.lines.push_back(*thinking);
        } else if (auto move = moveLine(line)) {
            think.move = *move;
            EXPECT_EQ(thinkFaults(think), "");
            return true;
        } else {
            ADD_FAILURE() << "unexpected output line: " << line;
            return false;
        }
    }
    ADD_FAILURE() << "no move line in time";
    return false;
}

const std::string OPENING = "move (d2d4|e2e4)\n";
const std::string ANSWER = "~\nmove [a-h][1-8][a-h][1-8]\n";

// ---------------------------------------------------------------------------
// Sessions judged by their output: when the engine thinks, when it moves at
// once, when it stays silent.

struct OutputCase {
    const char* name;
    std::string input;
    std::string shape;        // pattern for the output's shape
    const char* movesBefore;  // the game before the engine's first searched move, or null
};

const OutputCase OUTPUT_CASES[] = {
    {"BlackAnswersOnTheMoveLine", "new\ne2e4\n", ANSWER, "e2e4"},
    {"GoAtTheStartPlaysAnUnsearchedMove", "new\ngo\n", OPENING, nullptr},
    {"GoBeforeNewFindsTheStartPosition", "go\n", OPENING, nullptr},
    {"ForceThenGoPlaysWhite", "new\nforce\ne2e4\ne7e5\ngo\n", ANSWER, "e2e4 e7e5"},
    {"ForceThenGoPlaysBlack", "new\nforce\ne2e4\ngo\n", ANSWER, "e2e4"},
    {"GoTwicePlaysBothSides", "new\ngo\ngo\n", OPENING + ANSWER, nullptr},
    {"ForceStopsTheEngineAnswering", "new\ne2e4\nforce\nd2d4\n", ANSWER, "e2e4"},
    {"WhiteStartsNoThinkOnItsOwnLine", "new\nforce\ne2e4\ne7e5\nwhite\n", "", nullptr},
    {"WhiteThinksOnAnyNextLine", "new\nforce\ne2e4\ne7e5\nwhite\nhello there\n", ANSWER,
     "e2e4 e7e5"},
    {"WhiteAtTheStartThenAnEmptyLine", "new\nwhite\n\n", OPENING, nullptr},
    {"BlackStartsNoThinkOnItsOwnLine", "new\nforce\ne2e4\nblack\n", "", nullptr},
    {"BlackThenAnEmptyLineThinks", "new\nforce\ne2e4\nblack\n\n", ANSWER, "e2e4"},
    {"WhiteWithBlackToMoveWaits", "new\nforce\ne2e4\nwhite\n\n\n", "", nullptr},
    {"NewMakesTheEngineBlackAgain", "new\ngo\nnew\ne2e4\n", OPENING + ANSWER, nullptr},
    {"UndoHandsTheTurnBackForTheNextLine", "new\ne2e4\nundo\n\n", ANSWER + ANSWER, "e2e4"},
    {"RemoveLeavesTheOpponentToMove", "new\ne2e4\nremove\n\n\n", ANSWER, "e2e4"},
    // Each of these words, taken for a command, would set the engine to move.
    {"CommandWordsAreCaseSensitive",
     "new\nforce\ne2e4\nGo\nGO\nBlack\nBLACK\n\nNew\ne7e5\nWhite\n\n", "", nullptr},
    {"CommandWordsAreComparedWhole",
     "new\nforce\ne2e4\ngoo\ngo!\nblacks\n\nnewgame\ne7e5\nwhitey\n\n", "", nullptr},
    {"GoWithMoreWordsIsGo", "new\nforce\ne2e4\ngo now\n", ANSWER, "e2e4"},
    {"LeadingBlanksStillNameTheCommand", "new\nforce\ne2e4\n  go\n", ANSWER, "e2e4"},
    {"LeadingTabStillNamesTheCommand", "new\nforce\ne2e4\n\tgo\n", ANSWER, "e2e4"},
    {"LeadingBlanksMakeNoMove", "new\n e2e4\n", "", nullptr},
    {"LeadingBlanksLeaveTheGameUnmoved", "new\n e2e4\ngo\n", OPENING, nullptr},
    {"NotMovesLeaveTheGameUnmoved", "new\nE2e4\ne9e4\ne0e4\ni2i4\ne2\ngo\n", OPENING, nullptr},
    {"AMoveWithMoreWordsIsAMove", "new\ne2e4 and more words\n", ANSWER, "e2e4"},
    {"EndOfInputWithoutALineEnd", "new\ne2e4", ANSWER, "e2e4"},
    {"QuitEndsTheSession", "new\nquit\ne2e4\ngo\n", "", nullptr},
    {"QuitWithMoreWordsIsQuit", "new\nquit now\ne2e4\n", "", nullptr},
    {"UnknownQuitIsNoQuit", "new\nQuit\ne2e4\n", ANSWER, "e2e4"},
    // "quit" is a line like any other: an engine on move moves first.
    {"QuitOnMoveAtTheStartMovesFirst", "new\nwhite\nquit\ngo\n", OPENING, nullptr},
    {"QuitOnMoveThinksFirst", "new\nforce\ne2e4\nblack\nquit\ngo\n", ANSWER, "e2e4"},
};

// Cases print as their names in test listings.
void PrintTo(const OutputCase& session, std::ostream* out) { *out << session.name; }

class Output : public testing::TestWithParam<OutputCase> {};

TEST_P(Output, Moves) {
    const OutputCase& session = GetParam();
    SessionResult result = runSession(session.input);
    EXPECT_EQ(result.status, ENGINE_EXIT_STATUS);
    std::vector<Think> thinks = checkedThinks(result.output);
    std::string shape = shapeOf(thinks);
    EXPECT_TRUE(std::regex_match(shape, std::regex(session.shape))) << "output shape:\n"
                                                                    << shape << "full output:\n"
                                                                    << result.output;
    if (session.movesBefore) {
        ASSERT_FALSE(thinks.empty());
        size_t searched = thinks[0].lines.empty() ? 1 : 0;
        ASSERT_LT(searched, thinks.size());
        EXPECT_TRUE(refereeAllows(words(session.movesBefore), thinks[searched].move))
            << thinks[searched].move << " is not legal after " << session.movesBefore;
    }
}

INSTANTIATE_TEST_SUITE_P(Protocol, Output, testing::ValuesIn(OUTPUT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The log, byte for byte. Each step is one input line; a move line is
// followed by the board of `game` (move texts, "@k" for the engine's k-th
// move; "+" for the last board's game and this line's move), unless `game`
// is absent; an engine step adds the summary, the move sent and the board
// after it. A step of several moves and no game is one step a move. No
// session here sets a clock, so every think ends after its first iteration
// and its summary carries the figures of its last thinking line.

struct LogStep {
    LogStep(std::string text, std::optional<std::string> board = std::nullopt, bool engine = false)
        : line(std::move(text)), game(std::move(board)), engineMoves(engine) {}
    std::string line;
    std::optional<std::string> game;
    bool engineMoves;
};

struct LogCase {
    const char* name;
    std::vector<LogStep> steps;
    std::string ignoredTail;  // input after "quit", never to be logged
};

// Summary clock fields vary from run to run: check that the rate agrees with
// the nodes and the time, then mask both.
std::string maskClock(const std::string& log) {
    static const std::regex summary(R"(Eval: (-?\d+)  Nodes (\d+)  Time (\d+)  NPS (\d+))");
    std::string masked;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        end = end == std::string::npos ? log.size() : end + 1;
        std::string line = log.substr(start, end - start);
        std::string body = line.back() == '\n' ? line.substr(0, line.size() - 1) : line;
        std::smatch field;
        if (std::regex_match(body, field, summary)) {
            long long nodes = std::stoll(field[2]), time = std::stoll(field[3]);
            long long rate = time != 0 ? nodes * 1000 / time : 0;
            std::string rateText = std::stoll(field[4]) == rate ? "#" : "wrong";
            line = "Eval: " + field[1].str() + "  Nodes " + field[2].str() + "  Time #  NPS " +
                   rateText + line.substr(body.size());
        }
        masked += line;
        start = end;
    }
    return masked;
}

std::vector<LogStep> expandSteps(const std::vector<LogStep>& steps) {
    std::vector<LogStep> result;
    for (const LogStep& step : steps) {
        std::vector<std::string> moves = words(step.line);
        bool several = !step.game && !step.engineMoves && moves.size() > 1 &&
                       isMoveText(moves[0]) && isMoveText(moves[1]);
        if (!several) {
            result.push_back(step);
            continue;
        }
        for (const std::string& move : moves) result.push_back({move + "\n", "+"});
    }
    return result;
}

std::string expectedLog(const std::vector<LogStep>& steps, const std::vector<Think>& thinks) {
    std::string log, current;
    size_t next = 0;
    int lastScore = 0;
    long long lastNodes = 0;
    for (const LogStep& step : steps) {
        log += "> " + step.line + "\n";
        std::string game;
        if (step.game && *step.game == "+") {
            game = current + " " + words(step.line)[0];
        } else if (step.game) {
            for (const std::string& move : words(*step.game)) {
                size_t k = move[0] == '@' ? std::stoul(move.substr(1)) : 0;
                game += " " + (k == 0 ? move : k <= thinks.size() ? thinks[k - 1].move : "????");
            }
        }
        if (isMoveText(step.line)) {
            log += "GotMove> " + step.line + "\n";
            if (step.game) log += pictureOf(positionAfter(game)) + "\n";
        }
        if (step.game) current = game;
        if (!step.engineMoves) continue;
        if (next >= thinks.size()) return log + "(the engine sent too few moves)";
        const Think& think = thinks[next++];
        if (!think.lines.empty()) {
            lastScore = think.lines.back().score;
            lastNodes = think.lines.back().nodes;
        }
        log += "Eval: " + std::to_string(lastScore) + "  Nodes " + std::to_string(lastNodes) +
               "  Time #  NPS #\n";
        log += "sent> move " + think.move + "\n\n";
        current = game + " " + think.move;
        log += pictureOf(positionAfter(current)) + "\n";
    }
    return log;
}

const std::string KNIGHT_PROMOTION = "a2a4 b7b5 a4b5 a7a6 b5a6 c8b7 a6b7 b8c6 b7a8n";

const LogCase LOG_CASES[] = {
    {"TypicalExchangeAsBlack", {{"new\n"}, {"e2e4\n", "e2e4", true}, {"quit\n"}}, "e7e5\n"},
    {"OpeningMoveWithTheStartUpSummary", {{"new\n"}, {"go\n", "", true}, {"quit\n"}}, ""},
    {"SecondOpeningShowsThePreviousThink",
     {{"new\n"}, {"e2e4\n", "e2e4", true}, {"new\n"}, {"go\n", "", true}},
     ""},
    {"AGameAsWhite",
     {{"new\n"}, {"white\n"}, {"\n", "", true}, {"e7e5\n", "+", true}, {"g8f6\n", "+", true}},
     ""},
    {"UndoAndRemoveReplayTheRecord",
     {{"new\n"},
      {"force\n"},
      {"e2e4 e7e5 g1f3"},
      {"undo\n"},
      {"g1e2\n", "e2e4 e7e5 g1e2"},
      {"remove\n"},
      {"d7d6\n", "e2e4 d7d6"},
      {"remove\n"},
      {"remove\n"},
      {"d2d4\n", "d2d4"},
      {"undo\n"},
      {"undo\n"},
      {"b1c3\n", "b1c3"}},
     ""},
    {"TakeBacksAroundTheEnginesMoves",
     {{"new\n"},
      {"e2e4\n", "e2e4", true},
      {"undo\n"},
      {"\n", "e2e4", true},
      {"remove\n"},
      {"d2d4\n", "d2d4", true},
      {"remove\n"},
      {"remove\n"},
      {"e2e4\n", "e2e4", true}},
     ""},
    {"AKnightPromotionSurvivesATakeBack",
     {{"new\n"},
      {"force\n"},
      {KNIGHT_PROMOTION},
      {"g7g6\n", "+"},
      {"undo\n"},
      {"h7h6\n", KNIGHT_PROMOTION + " h7h6"}},
     ""},
    {"LinesThatAreNotMoves",
     {{"new\n"},
      {"force\n"},
      {" e2e4\n"},
      {"E2e4\n"},
      {"e9e4\n"},
      {"i2i4\n"},
      {"\n"},
      {"\t\n"},
      {"black\n"},
      {"force\n"},
      {"e2e4 and more words\n", "e2e4"},
      {"e7e5\n", "+"},
      {"g1f3", "+"}},
     ""},
    {"QuitOnMoveMovesFirst",
     {{"new\n"}, {"force\n"}, {"e2e4\n", "e2e4"}, {"black\n"}, {"quit\n", "e2e4", true}},
     "go\n"},
    {"QuitOnMoveAtTheStart", {{"new\n"}, {"white\n"}, {"quit\n", "", true}}, "go\n"},
};

void PrintTo(const LogCase& session, std::ostream* out) { *out << session.name; }

class Log : public testing::TestWithParam<LogCase> {};

TEST_P(Log, Entries) {
    const LogCase& session = GetParam();
    std::vector<LogStep> steps = expandSteps(session.steps);
    std::string input;
    for (const LogStep& step : steps) input += step.line;
    SessionResult result = runSession(input + session.ignoredTail);
    EXPECT_EQ(result.status, ENGINE_EXIT_STATUS);
    std::vector<Think> thinks = checkedThinks(result.output);
    EXPECT_EQ(maskClock(result.log), expectedLog(steps, thinks));
}

INSTANTIATE_TEST_SUITE_P(Protocol, Log, testing::ValuesIn(LOG_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProtocolLog, KnightsBackHomeRedrawTheStartPosition) {
    EXPECT_EQ(pictureOf(positionAfter("")), START_PICTURE);
    SessionResult result = runSession("new\nforce\ng1f3\ng8f6\nf3g1\nf6g8\n");
    EXPECT_EQ(result.status, ENGINE_EXIT_STATUS);
    std::vector<std::string> pictures = picturesIn(result.log);
    ASSERT_EQ(pictures.size(), 4u);
    EXPECT_EQ(pictures[3], START_PICTURE);
}

TEST(ProtocolLog, EmptiedAtEveryStartNotOnNew) {
    const std::string earlier = "> left by an earlier run\n\n";
    EngineProcess engine(&earlier);
    ASSERT_TRUE(engine.started());
    engine.send("new\nforce\ne2e4\nnew\ngo\n");
    Think think;
    ASSERT_TRUE(readThink(engine, think));
    std::string rest;
    EXPECT_EQ(engine.finish(rest), ENGINE_EXIT_STATUS);
    std::string log = engine.log();
    EXPECT_EQ(log.rfind("> new\n\n> force\n\n> e2e4\n\nGotMove> e2e4\n\n", 0), 0u) << log;
    EXPECT_NE(log.find("> new\n\n> go\n\n"), std::string::npos) << log;
}

// ---------------------------------------------------------------------------
// An engine with no legal move sends nothing, yet every line while it is to
// move starts another think, each logging its summary: mated it scores
// -20000, stalemated 0.

struct NoMoveCase {
    const char* name;
    const char* moves;
    const char* side;
    int score;
};

const NoMoveCase NO_MOVE_CASES[] = {
    {"FoolsMateAsWhite", "f2f3 e7e5 g2g4 d8h4", "white", -20000},
    {"StalemateAsBlack",
     "e2e3 a7a5 d1h5 a8a6 h5a5 h7h5 h2h4 a6h6 a5c7 f7f6 c7d7 e8f7 d7b7 d8d3 b7b8 d3h7 b8c8 "
     "f7g6 c8e6",
     "black", 0},
};

void PrintTo(const NoMoveCase& session, std::ostream* out) { *out << session.name; }

class NoLegalMove : public testing::TestWithParam<NoMoveCase> {};

TEST_P(NoLegalMove, NoMoveSent) {
    const NoMoveCase& session = GetParam();
    std::string input = "new\nforce\n";
    for (const std::string& move : words(session.moves)) input += move + "\n";
    ASSERT_TRUE(rules::legalMoves(refereeAfter(words(session.moves))).empty());
    SessionResult result = runSession(input + session.side + "\n\nanything\n");
    EXPECT_EQ(result.status, ENGINE_EXIT_STATUS);
    EXPECT_EQ(result.output, "");
    std::string log = maskClock(result.log);
    std::string tail = log.substr(log.rfind(" : PCSq: "));
    std::string summary =
        "Eval: " + std::to_string(session.score) + R"(  Nodes (\d+)  Time #  NPS #\n)";
    std::regex expected(R"( : PCSq: -?\d+\n\n> )" + std::string(session.side) + R"(\n\n> \n\n)" +
                        summary + R"(> anything\n\n)" + summary);
    std::smatch nodes;
    ASSERT_TRUE(std::regex_match(tail, nodes, expected)) << tail;
    EXPECT_EQ(nodes[1], nodes[2]) << "the same position searched twice";
}

INSTANTIATE_TEST_SUITE_P(Protocol, NoLegalMove, testing::ValuesIn(NO_MOVE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Promotions: the opponent's letter decides the piece; the engine always
// queens and sends the move in four characters.

struct PromotionCase {
    const char* suffix;
    char piece;
    int whiteMaterial;
};

const PromotionCase PROMOTION_CASES[] = {
    {"n", 'N', 3312 + 328}, {"N", 'N', 3312 + 328}, {"b", 'B', 3312 + 330},
    {"B", 'B', 3312 + 330}, {"r", 'R', 3312 + 522}, {"R", 'R', 3312 + 522},
    {"q", 'Q', 3312 + 952}, {"", 'Q', 3312 + 952},  {"x", 'Q', 3312 + 952},
};

void PrintTo(const PromotionCase& promotion, std::ostream* out) {
    *out << "b7a8" << promotion.suffix;
}

class OpponentPromotion : public testing::TestWithParam<PromotionCase> {};

// 1.a4 b5 2.axb5 a6 3.bxa6 Bb7 4.axb7 Nc6 5.bxa8 takes the rook and promotes:
// Black has lost bishop and rook, White gains the new piece.
TEST_P(OpponentPromotion, LoggedPiece) {
    const PromotionCase& promotion = GetParam();
    std::string moves = "a2a4\nb7b5\na4b5\na7a6\nb5a6\nc8b7\na6b7\nb8c6\nb7a8";
    SessionResult result = runSession("new\nforce\n" + moves + promotion.suffix + "\nblack\n\n");
    EXPECT_EQ(result.status, ENGINE_EXIT_STATUS);
    std::vector<std::string> pictures = picturesIn(result.log);
    ASSERT_EQ(pictures.size(), 10u);
    std::string afterPromotion = pictures[8];
    EXPECT_EQ(afterPromotion.substr(0, 3), std::string(" ") + promotion.piece + " ");
    std::string scoreLine = linesOf(afterPromotion)[8];
    EXPECT_EQ(scoreLine.rfind(std::to_string(promotion.whiteMaterial) + ", 2460 : PCSq: ", 0), 0u)
        << scoreLine;
    // The engine answers as Black from the position it was given.
    std::vector<Think> thinks = checkedThinks(result.output);
    ASSERT_EQ(thinks.size(), 1u);
    std::vector<std::string> game = words(moves);
    game.back() += promotion.suffix;
    EXPECT_TRUE(refereeAllows(game, thinks[0].move)) << thinks[0].move;
}

INSTANTIATE_TEST_SUITE_P(Protocol, OpponentPromotion, testing::ValuesIn(PROMOTION_CASES),
                         [](const auto& info) {
                             std::string suffix = info.param.suffix;
                             if (suffix.empty()) return std::string("NoLetter");
                             return "Letter_" + suffix + (isupper(suffix[0]) ? "_upper" : "");
                         });

TEST(EnginePromotion, SentInFourCharactersAndMadeAQueen) {
    // White to move after 4...Nc6 takes the rook on a8 with promotion.
    SessionResult result =
        runSession("new\nforce\na2a4\nb7b5\na4b5\na7a6\nb5a6\nc8b7\na6b7\nb8c6\ngo\n");
    EXPECT_EQ(result.status, ENGINE_EXIT_STATUS);
    std::vector<Think> thinks = checkedThinks(result.output);
    ASSERT_EQ(thinks.size(), 1u);
    EXPECT_EQ(thinks[0].move, "b7a8");
    EXPECT_NE(result.output.find("move b7a8\n"), std::string::npos) << result.output;
    std::vector<std::string> pictures = picturesIn(result.log);
    ASSERT_FALSE(pictures.empty());
    EXPECT_EQ(pictures.back().substr(0, 3), " Q ");
    EXPECT_EQ(linesOf(pictures.back())[8].rfind("4264, 2460 : PCSq: ", 0), 0u) << pictures.back();
}

// ---------------------------------------------------------------------------
// Time control through the protocol. A think under no budget ends after its
// first iteration, depth 2; under a budget B (in centiseconds of CPU time)
// it starts no iteration after B/2 and abandons the search after B, so its
// last line shows a time between the two. Each figure below is B/2 for one
// think in order, 0 for no budget.

struct BudgetCase {
    const char* name;
    std::string input;
    std::vector<int> halfBudgets;
};

const BudgetCase BUDGET_CASES[] = {
    {"NoTimeLineMeansNoBudget", "new\ne2e4\n", {0}},
    {"TimeGivesAThirtiethOfTheClock", "new\ntime 1500\ne2e4\n", {25}},
    {"TimeOnMoveCountsFromTheNextThink", "new\nforce\ne2e4\nblack\ntime 1500\nd2d4\n", {0, 25}},
    {"LevelsSecondFigureReplacesFirst", "new\nlevel 40 1500 0\ntime\ne2e4\n", {25}},
    {"LevelAloneSetsNoBudget", "new\nlevel 40 1500 0\ne2e4\n", {0}},
    {"LevelStopsReadingAtAColon", "new\nlevel 0 0 1\nlevel 40 0:30 0\ntime\ne2e4\n", {50}},
    {"LeadingBlanksHideTheFigure", "new\ntime 0\n time 1500\ne2e4\n", {0}},
    {"TimeIsCaseSensitive", "new\nTime 1500\ne2e4\n", {0}},
};

void PrintTo(const BudgetCase& session, std::ostream* out) { *out << session.name; }

class Budget : public testing::TestWithParam<BudgetCase> {};

// The elapsed microseconds of every search summary in the log, in order.
std::vector<long long> summaryTimes(const std::string& log) {
    static const std::regex summary(R"(Eval: -?\d+  Nodes \d+  Time (\d+)  NPS \d+)");
    std::vector<long long> times;
    for (std::sregex_iterator it(log.begin(), log.end(), summary), end; it != end; ++it)
        times.push_back(std::stoll((*it)[1].str()));
    return times;
}

TEST_P(Budget, Thinks) {
    const BudgetCase& session = GetParam();
    SessionResult result = runSession(session.input);
    EXPECT_EQ(result.status, ENGINE_EXIT_STATUS);
    std::vector<Think> thinks = checkedThinks(result.output);
    ASSERT_EQ(thinks.size(), session.halfBudgets.size()) << result.output;
    std::vector<long long> elapsed = summaryTimes(result.log);
    ASSERT_EQ(elapsed.size(), thinks.size()) << result.log;
    for (size_t i = 0; i < thinks.size(); i++) {
        SCOPED_TRACE("think " + std::to_string(i + 1));
        ASSERT_FALSE(thinks[i].lines.empty());
        const ThinkingLine& last = thinks[i].lines.back();
        int half = session.halfBudgets[i];
        if (half == 0) {
            EXPECT_EQ(last.depth, 2);
        } else {
            EXPECT_GE(last.depth, 3);
            // The think ends only once half the budget has passed: the summary,
            // written after the stop rule, shows it.
            EXPECT_GT(elapsed[i], half * 10000LL);
            // The search reads the clock every 10000 nodes, a few milliseconds.
            EXPECT_LE(last.centiseconds, 2 * half + 5 * slowdown());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Protocol, Budget, testing::ValuesIn(BUDGET_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Thinks that independent reckoning has fixed line by line: "depth score
// nodes move" of every thinking line. The first ends by itself on a mate
// score; the second is cut off by the test after depth 5.

struct ReferenceThink {
    const char* name;
    const char* moves;
    std::vector<std::string> lines;
    const char* summary;  // the log's summary without its clock, when the think ends
};

// A shared reference think up to and including `lastDepth`; its summary only
// when that is the whole think.
ReferenceThink reckonedThink(const char* name, const char* caseName, int lastDepth) {
    const referencethinks::ReferenceThink& c = referencethinks::referenceThink(caseName);
    ReferenceThink think{name, c.moves, {}, lastDepth >= c.depth ? c.summary : nullptr};
    for (const std::string& line : c.lines)
        if (std::stoi(line) <= lastDepth) think.lines.push_back(line);
    return think;
}

const ReferenceThink REFERENCE_THINKS[] = {
    reckonedThink("MateFoundEndsTheThink", "random_game_4", 7),
    reckonedThink("KingsIndianToDepthFive", "kings_indian", 5),
};

void PrintTo(const ReferenceThink& reference, std::ostream* out) { *out << reference.name; }

class Reference : public testing::TestWithParam<ReferenceThink> {};

TEST_P(Reference, Lines) {
    const ReferenceThink& reference = GetParam();
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    std::string input = "new\nforce\n";
    for (const std::string& move : words(reference.moves)) input += move + "\n";
    engine.send(input + "time 6000000\ngo\n");
    Think think;
    for (const std::string& expected : reference.lines) {
        std::string line;
        ASSERT_TRUE(engine.readLine(line)) << "waiting for " << expected;
        std::optional<ThinkingLine> thinking = thinkingLine(line);
        ASSERT_TRUE(thinking) << line;
        think.lines.push_back(*thinking);
        std::string withoutTime =
            std::to_string(thinking->depth) + " " + std::to_string(thinking->score) + " " +
            std::to_string(thinking->nodes) + " " + (thinking->marked ? "*" : "") + thinking->move;
        EXPECT_EQ(withoutTime, expected);
    }
    if (!reference.summary) return;  // the engine thinks on; the test ends it
    std::string rest;
    EXPECT_EQ(engine.finish(rest), ENGINE_EXIT_STATUS);
    EXPECT_EQ(rest, "move " + think.lines.back().move + "\n");
    std::string log = engine.log();
    EXPECT_NE(log.find(std::string("\n") + reference.summary + "  Time "), std::string::npos)
        << log;
}

INSTANTIATE_TEST_SUITE_P(Protocol, Reference, testing::ValuesIn(REFERENCE_THINKS),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// A whole game between two engine processes, the test passing the moves
// across as a GUI would and checking every one for legality.

TEST(SelfPlay, TwoEnginesPlayALegalGame) {
    const int PLY_CAP = 200;
    const std::string CLOCK = "time 30\n";  // a centisecond a move: quick thinks
    EngineProcess white, black;
    ASSERT_TRUE(white.started() && black.started());
    white.send("new\n" + CLOCK + "go\n");
    black.send("new\n" + CLOCK);
    EngineProcess* mover = &white;
    EngineProcess* waiter = &black;
    rules::Board board = rules::startBoard();
    std::string game;
    int plies = 0;
    for (;;) {
        Think think;
        ASSERT_TRUE(readThink(*mover, think)) << "after " << game;
        rules::Move move;
        ASSERT_TRUE(rules::findMove(board, think.move, move))
            << think.move << " is not legal after " << game;
        rules::makeMove(board, move);
        game += think.move + " ";
        plies++;
        if (plies == PLY_CAP) {
            waiter->send("force\n" + think.move + "\n");
            break;
        }
        waiter->send(CLOCK + think.move + "\n");
        if (rules::legalMoves(board).empty()) {
            // Mated or stalemated: the engine thinks but has nothing to send.
            std::string rest;
            EXPECT_EQ(waiter->finish(rest), ENGINE_EXIT_STATUS);
            std::string stray;
            for (const Think& last : thinksOf(rest, stray)) EXPECT_EQ(last.move, "") << game;
            EXPECT_EQ(stray, "");
            break;
        }
        std::swap(mover, waiter);
    }
    std::string rest;
    EXPECT_EQ(white.finish(rest), ENGINE_EXIT_STATUS);
    EXPECT_EQ(black.finish(rest), ENGINE_EXIT_STATUS);
    for (EngineProcess* engine : {&white, &black}) {
        std::vector<std::string> pictures = picturesIn(engine->log());
        ASSERT_EQ(pictures.size(), static_cast<size_t>(plies)) << game;
        EXPECT_EQ(pictures.back(), pictureOf(positionAfter(game))) << game;
    }
}

// ---------------------------------------------------------------------------
// Version 1 keeps a game of 1000 moves; a longer game is over.

TEST(GameRecord, FullRecordRefusesFurtherMovesAndEngineTurns) {
    // Knights out and home again, so the game never outgrows four moves' board.
    const char* const SHUFFLE[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    std::vector<LogStep> steps = {{"new\n"}, {"force\n"}};
    for (int i = 0; i < VERSION_ONE_GAME_MOVES; i++)
        steps.push_back({std::string(SHUFFLE[i % 4]) + "\n", i % 4 == 3 ? "" : "+"});
    steps.push_back({"g1f3\n", std::nullopt});  // logged as received, never played
    steps.push_back({"go\n"});
    steps.push_back({"d2d4\n", std::nullopt});
    steps.push_back({"quit\n"});
    std::string input;
    for (const LogStep& step : steps) input += step.line;
    SessionResult result = runSession(input);
    EXPECT_EQ(result.status, ENGINE_EXIT_STATUS);
    EXPECT_EQ(result.output, "");
    std::string expected = expectedLog(steps, {});
    EXPECT_TRUE(maskClock(result.log) == expected)
        << "log differs; its last 600 bytes:\n"
        << result.log.substr(result.log.size() > 600 ? result.log.size() - 600 : 0);
}

}  // namespace
