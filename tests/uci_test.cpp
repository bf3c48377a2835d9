// UCI sessions through the engine binary, as GUIs and testers drive it: what
// it answers and how fast, what each "go" limit does, how positions are set
// and refused, what the log keeps. Every move the engine sends, in its best
// move and in its lines, is checked by the independent referee.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "board/game.h"
#include "tests/engine_process.h"
#include "tests/fen_fixtures.h"
#include "tests/reference_thinks.h"
#include "tests/rules_check.h"
#include "tests/slowdown.h"

namespace {

const int ENGINE_EXIT_STATUS = 1;

// The times below are the release build's on a quiet machine, scaled by the
// suite's one slowdown factor.
const double SLOWDOWN = slowdown();

// The answers a GUI waits for, at most.
const double HANDSHAKE_MS = 100 * SLOWDOWN;
// A GUI cannot tell 50 ms from 10; a poll that stalls takes far longer, and a
// loaded machine holds a process back for a few scheduler ticks.
const double READY_DURING_SEARCH_MS = 50 * SLOWDOWN;
const double STOP_MS = 20 * SLOWDOWN;
const double QUIT_MS = 100 * SLOWDOWN;
// A clock-bound search may finish this much after its budget: the clock is
// read every few thousand nodes, and the pipe and the test add their delays.
const double BUDGET_SLACK_MS = 40 * SLOWDOWN;

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::vector<std::string> wordsOf(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string word; stream >> word;) result.push_back(word);
    return result;
}

// ---------------------------------------------------------------------------
// Output lines.

struct InfoLine {
    int depth;
    std::string score;  // "cp -12" or "mate 3"
    long long time, nodes, nps;
    std::vector<std::string> pv;
};

// Integers only, every field in its place, a PV of coordinate moves (none
// when there is no legal move).
std::optional<InfoLine> infoLine(const std::string& line) {
    static const std::regex form(
        R"(info depth (\d+) seldepth \d+ score ((?:cp|mate) -?\d+) time (\d+) nodes (\d+) nps (\d+) hashfull \d+(?: pv((?: [a-h][1-8][a-h][1-8][nbrq]?)+))?)");
    std::smatch field;
    if (!std::regex_match(line, field, form)) return std::nullopt;
    return InfoLine{std::stoi(field[1]),  field[2],
                    std::stoll(field[3]), std::stoll(field[4]),
                    std::stoll(field[5]), wordsOf(field[6])};
}

// A legal move of `board` named exactly as UCI names it: with the promotion
// letter, and without one for any other move.
bool strictMove(const rules::Board& board, const std::string& text, rules::Move& move) {
    return rules::findMove(board, text, move) && rules::moveText(move) == text;
}

rules::Board boardOf(const std::string& fen, const std::string& moves) {
    rules::Board board = rules::startBoard();
    if (!fen.empty()) {
        EXPECT_TRUE(rules::fromFen(board, fen)) << fen;
    }
    for (const std::string& text : wordsOf(moves)) {
        rules::Move move;
        EXPECT_TRUE(strictMove(board, text, move)) << text << " in the test's own moves";
        rules::makeMove(board, move);
    }
    return board;
}

// What is wrong with a line of moves from `board`, or "".
std::string lineFaults(rules::Board board, const std::vector<std::string>& line) {
    for (const std::string& text : line) {
        rules::Move move;
        if (!strictMove(board, text, move)) return text + " is not legal there";
        rules::makeMove(board, move);
    }
    return "";
}

// Everything one go printed, up to its best move.
struct GoOutput {
    std::vector<InfoLine> infos;
    std::vector<std::string> progress;  // how far the search has come, with no score
    std::vector<std::string> others;    // lines neither info nor bestmove
    std::string bestmove;               // empty when none came in time
    std::string ponder;                 // the reply it names, if any
    double milliseconds;                // from the go to the best move
};

// "bestmove M [ponder P]" into its moves.
void readBestMove(const std::string& line, std::string& move, std::string& ponder) {
    std::vector<std::string> fields = wordsOf(line);
    move = fields.size() > 1 ? fields[1] : "";
    ponder = fields.size() > 3 && fields[2] == "ponder" ? fields[3] : "";
}

// The search's progress while it says nothing else, or the root move it is on.
bool isProgressLine(const std::string& line) {
    static const std::regex progress(
        R"(info depth \d+ seldepth \d+ time \d+ nodes \d+ nps \d+ hashfull \d+)");
    static const std::regex rootMove(
        R"(info depth \d+ currmove [a-h][1-8][a-h][1-8][nbrq]? currmovenumber [1-9]\d*)");
    return std::regex_match(line, progress) || std::regex_match(line, rootMove);
}

GoOutput readGo(EngineProcess& engine, Clock::time_point start, double seconds = 30 * SLOWDOWN) {
    GoOutput output;
    for (std::string line; engine.readLine(line, seconds);) {
        if (line.rfind("bestmove ", 0) == 0) {
            output.milliseconds = millisecondsSince(start);
            readBestMove(line, output.bestmove, output.ponder);
            break;
        }
        if (auto info = infoLine(line))
            output.infos.push_back(*info);
        else if (isProgressLine(line))
            output.progress.push_back(line);
        else
            output.others.push_back(line);
    }
    return output;
}

GoOutput runGo(EngineProcess& engine, const std::string& go, double seconds = 30 * SLOWDOWN) {
    Clock::time_point start = Clock::now();
    engine.send(go + "\n");
    return readGo(engine, start, seconds);
}

// The best move and every line's moves legal where the search stood; "" or
// what is wrong.
std::string goFaults(const GoOutput& output, const rules::Board& board) {
    std::string faults;
    for (const std::string& line : output.others) faults += "stray line: " + line + "\n";
    if (output.bestmove.empty()) return faults + "no best move\n";
    if (output.infos.empty()) faults += "no info line with a score\n";
    for (const InfoLine& info : output.infos) {
        std::string fault = lineFaults(board, info.pv);
        if (!fault.empty())
            faults += "depth " + std::to_string(info.depth) + " pv: " + fault + "\n";
        // The time is cut to whole milliseconds, the rate reckoned before.
        if (info.time > 0 && (info.nps > info.nodes * 1000 / info.time ||
                              info.nps < info.nodes * 1000 / (info.time + 1) - 1))
            faults += "nps does not follow from nodes and time\n";
    }
    bool moves = !rules::legalMoves(board).empty();
    for (const InfoLine& info : output.infos)
        if (info.pv.empty() == moves) faults += "a PV where there is no move, or none\n";
    if (!moves && output.bestmove != "0000") faults += "best move without a legal move\n";
    std::vector<std::string> played = {output.bestmove};
    if (!output.ponder.empty()) played.push_back(output.ponder);
    if (moves && !lineFaults(board, played).empty())
        faults += "best move " + output.bestmove + " " + output.ponder + " is not legal\n";
    return faults;
}

// "uci" and its answers up to "uciok"; the lines read go to `lines`.
bool handshake(EngineProcess& engine, std::vector<std::string>* lines = nullptr) {
    engine.send("uci\n");
    for (std::string line; engine.readLine(line, 10);) {
        if (lines) lines->push_back(line);
        if (line == "uciok") return true;
    }
    return false;
}

// Sends the lines and waits until the engine has taken them all.
bool sendAndSync(EngineProcess& engine, const std::string& lines,
                 std::vector<std::string>* answers = nullptr) {
    engine.send(lines + "isready\n");
    for (std::string line; engine.readLine(line, 10);) {
        if (line == "readyok") return true;
        if (answers) answers->push_back(line);
    }
    return false;
}

// Knights out and home again: a game of any length.
std::string manyMoves(int plies) {
    const char* const SHUFFLE[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    std::string moves;
    for (int i = 0; i < plies; i++) moves += std::string(i ? " " : "") + SHUFFLE[i % 4];
    return moves;
}

std::string positionCommand(const std::string& fen, const std::string& moves) {
    std::string command = fen.empty() ? "position startpos" : "position fen " + fen;
    return moves.empty() ? command : command + " moves " + moves;
}

// ---------------------------------------------------------------------------
// The handshake, and commands that need no answer.

TEST(UciHandshake, WithinATenthOfASecond) {
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the process is up
    Clock::time_point start = Clock::now();
    std::vector<std::string> lines;
    ASSERT_TRUE(handshake(engine, &lines));
    EXPECT_LE(millisecondsSince(start), HANDSHAKE_MS);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "id name tenby 1.0", "id author the tenby developers",
                         "option name Hash type spin default 5 min 1 max 32768",
                         "option name Threads type spin default 1 min 1 max 64",
                         "option name MultiPV type spin default 1 min 1 max 64",
                         "option name Ponder type check default false",
                         "option name Move Overhead type spin default 10 min 0 max 5000",
                         "option name Clear Hash type button",
                         "option name LogFile type string default outlog.txt",
                         "option name UCI_LimitStrength type check default false",
                         "option name UCI_Elo type spin default 1400 min 600 max 1850",
                         "option name Skill Level type spin default 20 min 0 max 20", "uciok"}));
    Clock::time_point ready = Clock::now();
    ASSERT_TRUE(sendAndSync(engine, ""));
    EXPECT_LE(millisecondsSince(ready), HANDSHAKE_MS);
    std::string rest;
    EXPECT_EQ(engine.finish(rest), ENGINE_EXIT_STATUS);
    EXPECT_EQ(rest, "");
}

// Lines that are answered by nothing: the readyok after each shows that the
// engine took it and went on.
const char* const QUIET_LINES[] = {
    "debug on",
    "debug off",
    "register later",
    "stop",
    "ponderhit",
    "ucinewgame",
    "setoption name Hash value 16",
    "setoption name Threads value 1",
    "setoption",
    // a name past any option's length, in several words
    ("setoption name ThisOptionNameIsLongerThanAnyOptionTheEngineCouldEverHaveByFar Log File "
     "value x"),
    "foo bar",
    "",
    "   ",
    "position startpos",
    "position startpos moves",
    "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
};

TEST(UciQuietLines, AreTakenWithoutAnAnswer) {
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(handshake(engine));
    for (const char* line : QUIET_LINES) {
        std::vector<std::string> answers;
        ASSERT_TRUE(sendAndSync(engine, std::string(line) + "\n", &answers)) << line;
        EXPECT_TRUE(answers.empty()) << "'" << line << "' answered " << answers[0];
    }
}

// A GUI's unknown words before a command are passed over.
TEST(UciQuietLines, UnknownWordsBeforeACommandAreSkipped) {
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(handshake(engine));
    engine.send("joho isready\n");
    std::string line;
    ASSERT_TRUE(engine.readLine(line, 10));
    EXPECT_EQ(line, "readyok");
}

TEST(UciChoice, OnlyTheFirstLineChoosesUci) {
    SessionResult result = runSession("new\nuci\nisready\n");
    EXPECT_EQ(result.status, ENGINE_EXIT_STATUS);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.log, "> new\n\n> uci\n\n> isready\n\n");
}

TEST(UciChoice, WindowsLineEndsAreRead) {
    SessionResult result =
        runSession("uci\r\nisready\r\nposition startpos moves e2e4\r\ngo depth 2\r\n");
    EXPECT_EQ(result.status, ENGINE_EXIT_STATUS);
    std::vector<std::string> lines;
    std::istringstream stream(result.output);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    auto uciok = std::find(lines.begin(), lines.end(), "uciok");
    ASSERT_LE(uciok + 5, lines.end()) << result.output;
    EXPECT_EQ(uciok[1], "readyok");
    std::string best, ponder;
    readBestMove(lines.back(), best, ponder);
    EXPECT_EQ(lineFaults(boardOf("", "e2e4"), {best}), "") << result.output;
}

// ---------------------------------------------------------------------------
// One go in a set position: its limits, its answer and its lines.

struct GoCase {
    const char* name;
    const char* fen;    // "" for the start position
    const char* moves;  // played after it
    const char* go;
    double earliestMs, latestMs;       // when the best move may come
    int lastDepth;                     // of the last info line; -1 not checked
    const char* bestmove;              // or nullptr: any legal move
    const char* lastScore;             // of the last info line, or nullptr
    long long fewestNodes, mostNodes;  // of the search, by the log's summary; 0: not checked
};

const double ANY_TIME = 10000 * SLOWDOWN;
const char* const MATE_IN_ONE = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";
const char* const MATED_IN_ONE = "7k/p7/5KQ1/8/8/8/8/8 b - - 0 1";
const char* const PROMOTION = "8/P7/8/8/8/8/8/k6K w - - 0 1";

const GoCase GO_CASES[] = {
    {"DepthEndsAfterItsIteration", "", "", "go depth 4", 0, ANY_TIME, 4, nullptr, nullptr, 0, 0},
    {"DepthBelowTheFirstIterationSearchesIt", "", "e2e4", "go depth 1", 0, ANY_TIME, 2, nullptr,
     nullptr, 0, 0},
    {"DepthBeyondTheLastIsTheLast", "8/8/8/4k3/8/8/8/4K3 w - - 0 1", "", "go depth 99", 0, ANY_TIME,
     15, nullptr, "cp 0", 0, 0},
    // The node count is exact.
    {"NodesEndTheSearch", "", "", "go nodes 30000", 0, ANY_TIME, -1, nullptr, nullptr, 30000,
     30000},
    {"NodesAndDepthTheFirstReached", "", "", "go depth 3 nodes 5000000", 0, ANY_TIME, 3, nullptr,
     nullptr, 0, 0},
    // The whole time less the move overhead, 10 ms.
    {"MovetimeIsTheWholeTime", "", "", "go movetime 150", 140, 150 + BUDGET_SLACK_MS, -1, nullptr,
     nullptr, 0, 0},
    {"MovetimeWithDepthEndsAtTheDepth", "", "", "go movetime 5000 depth 3", 0, 1000, 3, nullptr,
     nullptr, 0, 0},
    // A thirtieth of 3 s is 100 ms: no new iteration after half of it.
    {"WhitesClockForWhite", "", "", "go wtime 3000 btime 100000", 50, 100 + BUDGET_SLACK_MS, -1,
     nullptr, nullptr, 0, 0},
    {"BlacksClockForBlack", "", "e2e4", "go wtime 100000 btime 3000", 50, 100 + BUDGET_SLACK_MS, -1,
     nullptr, nullptr, 0, 0},
    {"MovesToGoLeavesTheThirtieth", "", "", "go wtime 3000 btime 3000 movestogo 5", 50,
     100 + BUDGET_SLACK_MS, -1, nullptr, nullptr, 0, 0},
    // 600/30 + 200 = 220 ms, within half of what is left after the reserve.
    {"IncrementIsAdded", "", "", "go wtime 600 btime 600 winc 200 binc 200", 110,
     220 + BUDGET_SLACK_MS, -1, nullptr, nullptr, 0, 0},
    // 150/30 + 1000 ms would be more than the clock holds: half of what is left
    // after the overhead and the reserve, (150 - 10 - 50) / 2.
    {"ShortClockCapsTheIncrement", "", "", "go wtime 150 btime 150 winc 1000 binc 1000", 20,
     50 + BUDGET_SLACK_MS, -1, nullptr, nullptr, 0, 0},
    // A tester's check with a tenth of a second on the clock.
    {"TenthOfASecondOnTheClock", "", "", "go wtime 100", 0, 5 + BUDGET_SLACK_MS, -1, nullptr,
     nullptr, 0, 0},
    {"ClockAlmostGone", "", "e2e4 e7e5", "go wtime 10 btime 10", 0, 1 + BUDGET_SLACK_MS, -1,
     nullptr, nullptr, 0, 0},
    {"SearchmovesPassedOver", "", "", "go searchmoves e2e4 d2d4 depth 3", 0, ANY_TIME, 3, nullptr,
     nullptr, 0, 0},
    {"MateLimitFindsTheMate", MATE_IN_ONE, "", "go mate 1", 0, ANY_TIME, 2, "a1a8", "mate 1", 0, 0},
    {"FenPosition", fens::PERFT_POSITION_2, "", "go depth 3", 0, ANY_TIME, 3, nullptr, nullptr, 0,
     0},
    {"FenWithMoves", fens::PERFT_POSITION_2, "e1g1 e8c8 e5f7", "go depth 3", 0, ANY_TIME, 3,
     nullptr, nullptr, 0, 0},
    {"MovesWithCastlingAndEnPassant", "", "e2e4 g8f6 e4e5 d7d5 e5d6 e7d6 g1f3 f8e7 f1c4 e8g8",
     "go depth 3", 0, ANY_TIME, 3, nullptr, nullptr, 0, 0},
    {"UnderPromotionReceived", PROMOTION, "a7a8n", "go depth 3", 0, ANY_TIME, 3, nullptr, nullptr,
     0, 0},
    {"PromotionSentWithItsLetter", PROMOTION, "", "go depth 4", 0, ANY_TIME, 4, "a7a8q", nullptr, 0,
     0},
    {"MateInOneInMoves", MATE_IN_ONE, "", "go depth 4", 0, ANY_TIME, 2, "a1a8", "mate 1", 0, 0},
    {"MatedInOneIsNegative", MATED_IN_ONE, "", "go depth 4", 0, ANY_TIME, -1, nullptr, "mate -1", 0,
     0},
    {"MateInThreeFromTheReckonedGame", "", referencethinks::referenceThink("random_game_4").moves,
     "go depth 7", 0, ANY_TIME, 6, "c5c7", "mate 3", 0, 0},
    {"CheckmatedHasNoMove", "", "f2f3 e7e5 g2g4 d8h4", "go depth 3", 0, ANY_TIME, 0, "0000",
     "mate 0", 0, 0},
    {"StalematedHasNoMove", fens::BLACK_STALEMATED, "", "go wtime 1000 btime 1000", 0, ANY_TIME, 0,
     "0000", "cp 0", 0, 0},
};

void PrintTo(const GoCase& c, std::ostream* out) { *out << c.name; }

// The node count of the last search summary in a log.
long long lastSummaryNodes(const std::string& log) {
    static const std::regex summary(R"(Eval: -?\d+  Nodes (\d+)  Time \d+  NPS \d+)");
    long long nodes = -1;
    for (std::sregex_iterator it(log.begin(), log.end(), summary), end; it != end; ++it)
        nodes = std::stoll((*it)[1].str());
    return nodes;
}

class UciGo : public testing::TestWithParam<GoCase> {};

TEST_P(UciGo, Limits) {
    const GoCase& c = GetParam();
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(handshake(engine));
    ASSERT_TRUE(sendAndSync(engine, "ucinewgame\n" + positionCommand(c.fen, c.moves) + "\n"));
    GoOutput output = runGo(engine, c.go);
    rules::Board board = boardOf(c.fen, c.moves);
    EXPECT_EQ(goFaults(output, board), "");
    ASSERT_FALSE(output.bestmove.empty());
    ASSERT_FALSE(output.infos.empty());
    EXPECT_GE(output.milliseconds, c.earliestMs);
    EXPECT_LE(output.milliseconds, c.latestMs);
    if (c.lastDepth >= 0) {
        EXPECT_EQ(output.infos.back().depth, c.lastDepth);
    }
    if (c.bestmove) {
        EXPECT_EQ(output.bestmove, c.bestmove);
    }
    if (c.lastScore) {
        EXPECT_EQ(output.infos.back().score, c.lastScore);
    }
    // Exactly one best move: nothing more comes before the next command's answer.
    std::vector<std::string> after;
    ASSERT_TRUE(sendAndSync(engine, "", &after));
    EXPECT_TRUE(after.empty()) << after[0];
    if (c.mostNodes > 0) {
        long long nodes = lastSummaryNodes(engine.log());
        EXPECT_GE(nodes, c.fewestNodes);
        EXPECT_LE(nodes, c.mostNodes);
    }
}

INSTANTIATE_TEST_SUITE_P(Uci, UciGo, testing::ValuesIn(GO_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Searches that wait for "stop", even once they have nothing left to search,
// and answer "isready" meanwhile.

struct WaitCase {
    const char* name;
    const char* fen;
    const char* go;
    const char* bestmove;  // or nullptr: any legal move
};

const WaitCase WAIT_CASES[] = {
    {"InfiniteFromTheStart", "", "go infinite", nullptr},
    {"GoWithoutLimitsIsInfinite", "", "go", nullptr},
    // The mate is found at the first iteration and the deepening ends.
    {"InfiniteWithTheMateFound", MATE_IN_ONE, "go infinite", "a1a8"},
    {"InfiniteWithItsDepthDone", "", "go infinite depth 2", nullptr},
    {"InfiniteWithNoMoveToSearch", fens::BLACK_MATED, "go infinite", "0000"},
};

void PrintTo(const WaitCase& c, std::ostream* out) { *out << c.name; }

class UciWait : public testing::TestWithParam<WaitCase> {};

// "stop", and what the go says from then on, timed from the stop.
GoOutput stopAndRead(EngineProcess& engine) {
    Clock::time_point stopped = Clock::now();
    engine.send("stop\n");
    return readGo(engine, stopped, 5);
}

// From the stop to the best move; infinite when no best move came.
double stopMillis(const GoOutput& stopped) {
    return stopped.bestmove.empty() ? INFINITY : stopped.milliseconds;
}

TEST_P(UciWait, StopEndsIt) {
    const WaitCase& c = GetParam();
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(handshake(engine));
    ASSERT_TRUE(sendAndSync(engine, positionCommand(c.fen, "") + "\n"));
    engine.send(std::string(c.go) + "\n");
    GoOutput output;
    std::vector<double> readies;
    for (int i = 0; i < 8; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        Clock::time_point asked = Clock::now();
        engine.send("isready\n");
        bool ready = false;
        for (std::string line; !ready && engine.readLine(line, 2);) {
            ASSERT_NE(line.rfind("bestmove", 0), 0u) << "a best move before the stop";
            if (auto info = infoLine(line))
                output.infos.push_back(*info);
            else if (line == "readyok")
                ready = true;
            else
                output.others.push_back(line);
        }
        ASSERT_TRUE(ready);
        readies.push_back(millisecondsSince(asked));
    }
    // A poll that stalls makes every answer late; a loaded machine, one.
    std::sort(readies.begin(), readies.end());
    EXPECT_LE(readies[readies.size() / 2], READY_DURING_SEARCH_MS);
    EXPECT_LE(readies.back(), 5 * READY_DURING_SEARCH_MS);
    GoOutput last = stopAndRead(engine);
    output.infos.insert(output.infos.end(), last.infos.begin(), last.infos.end());
    output.others.insert(output.others.end(), last.others.begin(), last.others.end());
    output.bestmove = last.bestmove;
    EXPECT_EQ(goFaults(output, boardOf(c.fen, "")), "");
    if (c.bestmove) {
        EXPECT_EQ(output.bestmove, c.bestmove);
    }
    // A full machine can keep one stop waiting; a search that misses its
    // stop is late every time.
    double millis = stopMillis(last);
    for (int tries = 1; tries < 3 && millis > STOP_MS; tries++) {
        engine.send(std::string(c.go) + "\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        millis = stopMillis(stopAndRead(engine));
    }
    EXPECT_LE(millis, STOP_MS);
    // The stop is taken once: a second one, with no search, is not answered.
    std::vector<std::string> after;
    ASSERT_TRUE(sendAndSync(engine, "stop\n", &after));
    EXPECT_TRUE(after.empty()) << after[0];
}

INSTANTIATE_TEST_SUITE_P(Uci, UciWait, testing::ValuesIn(WAIT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A GUI that closes the engine's input ends a search that waits for its
// stop, an infinite one or one on the opponent's time, limited or not; the
// engine still answers its go, then ends.
TEST(UciWaitEnds, AtTheEndOfInput) {
    for (const char* go : {"go infinite", "go ponder", "go ponder wtime 1000 btime 1000",
                           "go ponder movetime 100000"}) {
        SCOPED_TRACE(go);
        SessionResult result = runSession(std::string("uci\nposition startpos\n") + go + "\n", 10);
        EXPECT_EQ(result.status, ENGINE_EXIT_STATUS);
        EXPECT_NE(result.output.find("\nbestmove "), std::string::npos) << result.output;
    }
}

// A depth-bound search is not cut by the input's end: a script gets its move.
TEST(UciWaitEnds, NotForADepthAtTheEndOfInput) {
    SessionResult result = runSession("uci\nposition startpos\ngo depth 5\n", 30);
    EXPECT_EQ(result.status, ENGINE_EXIT_STATUS);
    EXPECT_NE(result.output.find("\ninfo depth 5 "), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("\nbestmove "), std::string::npos) << result.output;
}

// A GUI that forgot its "stop": the next position ends an infinite search,
// which answers for the old position, and is then set whole, even when it
// comes in more pieces than the reader's line holds.
TEST(UciForgottenStop, NextPositionEndsAnInfiniteSearch) {
    for (int plies : {2, 240}) {
        SCOPED_TRACE(std::to_string(plies) + " plies");
        EngineProcess engine;
        ASSERT_TRUE(engine.started());
        ASSERT_TRUE(handshake(engine));
        ASSERT_TRUE(sendAndSync(engine, "position startpos moves e2e4\n"));
        engine.send("go infinite\n");
        std::string line;
        ASSERT_TRUE(engine.readLine(line, 10));
        std::string moves = manyMoves(plies);
        Clock::time_point sent = Clock::now();
        engine.send(positionCommand("", moves) + "\n");
        GoOutput first = readGo(engine, sent, 5);
        EXPECT_LE(first.milliseconds, STOP_MS);
        EXPECT_EQ(goFaults(first, boardOf("", "e2e4")), "");
        GoOutput second = runGo(engine, "go depth 3");
        EXPECT_EQ(goFaults(second, boardOf("", moves)), "");
    }
}

// ---------------------------------------------------------------------------
// "quit" during a search ends the process at once, with no best move.

const char* const QUIT_DURING[] = {"go infinite", "go depth 15", "go wtime 600000 btime 600000"};

TEST(UciQuit, DuringASearchEndsTheRunAtOnce) {
    for (const char* go : QUIT_DURING) {
        SCOPED_TRACE(go);
        EngineProcess engine;
        ASSERT_TRUE(engine.started());
        ASSERT_TRUE(handshake(engine));
        engine.send(std::string("position startpos moves d2d4\n") + go + "\n");
        std::string line;
        ASSERT_TRUE(engine.readLine(line, 10));
        ASSERT_TRUE(infoLine(line)) << line;
        Clock::time_point quit = Clock::now();
        engine.send("quit\n");
        std::string rest;
        while (engine.readLine(line, 5)) rest += line + "\n";
        EXPECT_TRUE(engine.outputEnded());
        EXPECT_LE(millisecondsSince(quit), QUIT_MS);
        EXPECT_EQ(rest.find("bestmove"), std::string::npos) << rest;
        EXPECT_EQ(engine.finish(rest), ENGINE_EXIT_STATUS);
    }
}

// ---------------------------------------------------------------------------
// Positions refused: an "info string" says why, and the position stays the
// one before the command: a set-up position and a move, after which White
// has one legal move, so the next search shows it.

struct RefusalCase {
    const char* name;
    std::string command;
    const char* reason;  // pattern of the info string
};

const std::string ONE_MOVE = fens::ONE_LEGAL_MOVE;
const std::string BLACK_FIRST = "k7/8/8/8/8/8/1r6/K7 b - - 0 60";
const std::string BEFORE_REFUSAL = "position fen " + BLACK_FIRST + " moves a8a7";

const RefusalCase REFUSAL_CASES[] = {
    {"BadFen", "position fen 8/8/8 w - - 0 1", R"(bad FEN \(.+\); position not taken)"},
    {"FenWithoutKings", "position fen 8/8/8/8/8/8/8/8 w - - 0 1",
     R"(bad FEN \(.+\); position not taken)"},
    {"FenWithBadSide", "position fen 4k3/8/8/8/8/8/8/4K3 x - - 0 1",
     R"(bad FEN \(.+\); position not taken)"},
    {"FenMissing", "position fen", R"(bad FEN \(.+\); position not taken)"},
    {"FenBadWithMoves", "position fen 4k3/8/8/8/8/8/8/4K3 w KQ - 0 1 moves e1e2",
     R"(bad FEN \(.+\); position not taken)"},
    {"NeitherStartposNorFen", "position e2e4",
     R"(position needs startpos or fen; position not taken)"},
    {"NothingToSet", "position", R"(position needs startpos or fen; position not taken)"},
    {"WordsInsteadOfMoves", "position startpos e2e4", R"(.*moves.*; position not taken)"},
    {"IllegalMove", "position startpos moves e2e4 e7e5 e1e3",
     R"(illegal move e1e3; position not taken)"},
    {"IllegalFirstMove", "position startpos moves e2e5",
     R"(illegal move e2e5; position not taken)"},
    {"MoveIntoCheck", "position fen " + ONE_MOVE + " moves a1a2",
     R"(illegal move a1a2; position not taken)"},
    // The game as it stands, grown by a legal move and then an illegal one.
    {"IllegalMoveAfterTheGamesOwn", BEFORE_REFUSAL + " a1b2 a7a6 b2b9",
     R"(illegal move b2b9; position not taken)"},
    {"IllegalMoveInAnotherGame", "position fen " + ONE_MOVE + " moves a1b2 a8b8 b2b2",
     R"(illegal move b2b2; position not taken)"},
    {"LetterOnAMoveThatDoesNotPromote", "position fen " + ONE_MOVE + " moves a1b2q",
     R"(illegal move a1b2q; position not taken)"},
    {"NotAMove", "position startpos moves e2e4 hello", R"(illegal move hello; position not taken)"},
    {"MoreMovesThanAGameHolds", "position startpos moves " + manyMoves(GAME_RECORD_MOVES + 4),
     R"(more moves than a game holds; position not taken)"},
    {"LongerThanAnyLine", "position startpos moves " + manyMoves(60000),
     R"(line too long; position not taken)"},
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class UciRefusal : public testing::TestWithParam<RefusalCase> {};

// A go after a refusal searches no position the GUI did not send: it says
// so and answers with no move. The game before the refusal still stands for
// the next command that repeats it.
TEST_P(UciRefusal, NoMove) {
    const RefusalCase& c = GetParam();
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(handshake(engine));
    ASSERT_TRUE(sendAndSync(engine, BEFORE_REFUSAL + "\n"));
    std::vector<std::string> answers;
    ASSERT_TRUE(sendAndSync(engine, c.command + "\n", &answers));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(std::regex_match(answers[0], std::regex("info string " + std::string(c.reason))))
        << answers[0];
    GoOutput refused = runGo(engine, "go depth 2");
    EXPECT_EQ(refused.bestmove, "0000");
    EXPECT_TRUE(refused.infos.empty());
    ASSERT_EQ(refused.others.size(), 1u);
    EXPECT_EQ(refused.others[0].rfind("info string no position to search", 0), 0u);
    ASSERT_TRUE(sendAndSync(engine, BEFORE_REFUSAL + "\n"));
    GoOutput output = runGo(engine, "go depth 2");
    EXPECT_EQ(output.bestmove, "a1b2");
    EXPECT_EQ(goFaults(output, boardOf(BLACK_FIRST, "a8a7")), "");
    // The refusal stands in the log as what was sent.
    EXPECT_NE(engine.log().find("sent> " + answers[0] + "\n\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Uci, UciRefusal, testing::ValuesIn(REFUSAL_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The version-1 thinks that independent reckoning fixed line by line: a go
// depth after the same moves searches the same nodes, every line alike. Each
// case runs after another in the same process, with ucinewgame between: a
// new game starts from the fresh engine's state.

using referencethinks::ReferenceThink;
using referencethinks::referenceThinks;

// "depth score nodes move" of a reckoned line in UCI's terms.
std::string reckonedLine(const std::string& line) {
    std::vector<std::string> field = wordsOf(line);
    int score = std::stoi(field[1]);
    std::string scoreText = score >= 18000    ? "mate " + std::to_string((20000 - score + 1) / 2)
                            : score <= -18000 ? "mate " + std::to_string(-((20000 + score) / 2))
                                              : "cp " + field[1];
    std::string move = field[3][0] == '*' ? field[3].substr(1) : field[3];
    return field[0] + " " + scoreText + " " + field[2] + " " + move;
}

std::vector<std::string> lineSummaries(const GoOutput& output) {
    std::vector<std::string> lines;
    for (const InfoLine& info : output.infos)
        lines.push_back(std::to_string(info.depth) + " " + info.score + " " +
                        std::to_string(info.nodes) + " " + info.pv[0]);
    return lines;
}

class UciReference : public testing::TestWithParam<ReferenceThink> {};

TEST_P(UciReference, Nodes) {
    const ReferenceThink& c = GetParam();
    size_t index = &c - referenceThinks;
    const ReferenceThink& before = referenceThinks[(index + 1) % std::size(referenceThinks)];
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(handshake(engine));
    ASSERT_TRUE(sendAndSync(engine, positionCommand("", before.moves) + "\n"));
    ASSERT_FALSE(runGo(engine, "go depth 4").bestmove.empty());
    ASSERT_TRUE(sendAndSync(engine, "ucinewgame\n" + positionCommand("", c.moves) + "\n"));
    GoOutput output = runGo(engine, "go depth " + std::to_string(c.depth));
    EXPECT_EQ(goFaults(output, boardOf("", c.moves)), "");
    std::vector<std::string> expected;
    for (const std::string& line : c.lines) expected.push_back(reckonedLine(line));
    EXPECT_EQ(lineSummaries(output), expected);
    EXPECT_EQ(output.bestmove, c.bestMove);
}

INSTANTIATE_TEST_SUITE_P(Uci, UciReference, testing::ValuesIn(referenceThinks),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The log: version 1's kinds of entry, in a file the GUI may name.

// Summary clock fields vary from run to run.
std::string maskSummaries(const std::string& log) {
    static const std::regex summary(R"(Eval: (-?\d+)  Nodes (\d+)  Time \d+  NPS \d+)");
    return std::regex_replace(log, summary, "Eval: $1  Nodes $2  Time #  NPS #");
}

// Each move's entries in a version-1 log: "GotMove> " and the board picture.
std::vector<std::string> moveEntries(const std::string& log) {
    std::vector<std::string> entries;
    for (size_t at = log.find("GotMove> "); at != std::string::npos;
         at = log.find("GotMove> ", at + 1)) {
        size_t next = log.find("\n> ", at);
        entries.push_back(
            log.substr(at, next == std::string::npos ? std::string::npos : next + 1 - at));
    }
    return entries;
}

TEST(UciLog, KeepsVersionOnesEntriesInOrder) {
    SessionResult reference = runSession("new\nforce\ne2e4\ne7e5\n");
    std::vector<std::string> moves = moveEntries(reference.log);
    ASSERT_EQ(moves.size(), 2u) << reference.log;

    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(handshake(engine));
    ASSERT_TRUE(sendAndSync(engine, "ucinewgame\nposition startpos moves e2e4\n"));
    GoOutput output = runGo(engine, "go depth 2");
    ASSERT_FALSE(output.bestmove.empty());
    ASSERT_TRUE(sendAndSync(engine, "position startpos moves e2e4 e7e5\nstop\n"));
    engine.send("quit\n");
    std::string rest;
    EXPECT_EQ(engine.finish(rest), ENGINE_EXIT_STATUS);
    const InfoLine& last = output.infos.back();
    std::string expected = "> uci\n\n> ucinewgame\n\n> position startpos moves e2e4\n\n" +
                           moves[0] + "> isready\n\n> go depth 2\n\nEval: " + last.score.substr(3) +
                           "  Nodes " + std::to_string(last.nodes) +
                           "  Time #  NPS #\nsent> bestmove " + output.bestmove +
                           (output.ponder.empty() ? "" : " ponder " + output.ponder) +
                           "\n\n> position startpos moves ... e7e5\n\n" + moves[1] +
                           "> stop\n\n> isready\n\n> quit\n\n";
    EXPECT_EQ(maskSummaries(engine.log()), expected);
}

// Where the log goes: the file named by the option, or none; a log another
// engine left in the folder stays as it was unless this one writes there.
struct LogFileCase {
    const char* name;
    const char* options;     // lines after "uci"
    const char* later;       // lines after the first "isready"
    const char* file;        // where the log is, or "" for none
    const char* firstLines;  // how it begins
    const char* laterFile;   // where the log goes after `later`, or nullptr
};

const LogFileCase LOG_FILE_CASES[] = {
    {"DefaultFile", "", "", "outlog.txt", "> uci\n\n> isready\n\n", nullptr},
    {"NamedFile", "setoption name LogFile value second.log\n", "", "second.log",
     "> uci\n\n> setoption name LogFile value second.log\n\n> isready\n\n", nullptr},
    {"NameInAnyCase", "setoption name logfile value second.log\n", "", "second.log",
     "> uci\n\n> setoption name logfile value second.log\n\n> isready\n\n", nullptr},
    {"NameWithBlanks", "setoption name LogFile value my games.log\n", "", "my games.log",
     "> uci\n\n> setoption name LogFile value my games.log\n\n> isready\n\n", nullptr},
    {"EmptyValueKeepsNoLog", "setoption name LogFile value\n", "", "", "", nullptr},
    {"EmptyMarkerKeepsNoLog", "setoption name LogFile value <empty>\n", "", "", "", nullptr},
    {"UnknownOptionsLeaveTheDefault", "setoption name Hash value 16\n", "", "outlog.txt",
     "> uci\n\n> setoption name Hash value 16\n\n> isready\n\n", nullptr},
    {"LaterNameStartsAnotherLog", "", "setoption name LogFile value later.log\n", "outlog.txt",
     "> uci\n\n> isready\n\n> setoption name LogFile value later.log\n\n", "later.log"},
};

void PrintTo(const LogFileCase& c, std::ostream* out) { *out << c.name; }

std::string fileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class UciLogFile : public testing::TestWithParam<LogFileCase> {};

TEST_P(UciLogFile, Follows) {
    const LogFileCase& c = GetParam();
    const std::string earlier = "> left by another engine\n\n";
    EngineProcess engine(&earlier);
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(handshake(engine));
    ASSERT_TRUE(sendAndSync(engine, c.options));
    ASSERT_TRUE(sendAndSync(engine, std::string(c.later) + "position startpos moves e2e4\n"));
    std::string rest;
    EXPECT_EQ(engine.finish(rest), ENGINE_EXIT_STATUS);
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(engine.folder()))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    std::vector<std::string> expected = {"outlog.txt"};
    if (*c.file && std::string(c.file) != "outlog.txt") expected.push_back(c.file);
    if (c.laterFile) expected.push_back(c.laterFile);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files, expected);
    std::string log = *c.file ? fileText(engine.folder() + "/" + c.file) : "";
    EXPECT_EQ(log.rfind(c.firstLines, 0), 0u) << log;
    if (std::string(c.file) != "outlog.txt") {
        EXPECT_EQ(engine.log(), earlier);
    }
    if (c.laterFile) {
        std::string later = fileText(engine.folder() + "/" + c.laterFile);
        EXPECT_EQ(later.rfind("> position startpos moves e2e4\n\nGotMove> e2e4\n\n", 0), 0u)
            << later;
        EXPECT_EQ(log, c.firstLines);
    }
}

INSTANTIATE_TEST_SUITE_P(Uci, UciLogFile, testing::ValuesIn(LOG_FILE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A GUI sends the whole game with every move: each command plays and logs
// only what it adds, so the log grows with the game, not with its square,
// and lines longer than the reader's pieces are read whole.
TEST(UciLongGame, GrowsByItsNewMovesOnly) {
    const int PLIES = 400;  // knights out and home: the start position again
    std::vector<std::string> moves = wordsOf(manyMoves(PLIES));
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(handshake(engine));
    std::string game;
    for (int ply = 0; ply < PLIES; ply++) {
        game += (ply ? " " : "") + moves[ply];
        engine.send("position startpos moves " + game + "\n");
    }
    ASSERT_TRUE(sendAndSync(engine, ""));
    GoOutput output = runGo(engine, "go depth 3");
    EXPECT_EQ(goFaults(output, boardOf("", game)), "");
    std::string log = engine.log();
    std::vector<std::string> entries = moveEntries(log);
    ASSERT_EQ(entries.size(), static_cast<size_t>(PLIES));
    EXPECT_EQ(entries.back().substr(entries.back().find("\n\n") + 2, 25),
              " r  n  b  q  k  b  n  r \n");
    EXPECT_NE(log.find("> position startpos moves ... f6g8\n\nGotMove> f6g8\n\n"),
              std::string::npos);
    // Each command leaves its shortened line, one move and one board picture.
    EXPECT_LT(log.size(), PLIES * 300u);
}

// Games far longer than any over the board, as test suites and long
// shuffles give them: each taken whole, and searched from where it stands,
// Black to move after an odd count.
TEST(UciLongGame, AnyGameAGuiSendsIsTaken) {
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(handshake(engine));
    for (int plies : {1001, 10001, 20001}) {
        SCOPED_TRACE(std::to_string(plies) + " plies");
        std::string moves = manyMoves(plies);
        std::vector<std::string> said;
        ASSERT_TRUE(sendAndSync(engine, positionCommand("", moves) + "\n", &said));
        EXPECT_TRUE(said.empty()) << said[0];
        GoOutput output = runGo(engine, "go depth 3");
        EXPECT_EQ(goFaults(output, boardOf("", moves)), "");
    }
}

// ---------------------------------------------------------------------------
// A whole game between two engine processes at one second and a hundredth
// a move, the test keeping both clocks on the wall clock as a GUI does: no
// move may overstep them, and every move is legal.

TEST(UciGame, TwoEnginesOnAFastClockNeverOverstepIt) {
    const int PLY_CAP = 160;
    const double INCREMENT_MS = 10;
    EngineProcess engines[2];
    for (EngineProcess& engine : engines) {
        ASSERT_TRUE(engine.started());
        ASSERT_TRUE(handshake(engine));
        ASSERT_TRUE(sendAndSync(engine, "ucinewgame\n"));
    }
    double clock[2] = {1000, 1000};
    rules::Board board = rules::startBoard();
    std::string game;
    for (int ply = 0; ply < PLY_CAP && !rules::legalMoves(board).empty(); ply++) {
        int side = ply % 2;
        EngineProcess& engine = engines[side];
        ASSERT_TRUE(sendAndSync(engine, positionCommand("", game) + "\n"));
        char go[96];
        snprintf(go, sizeof go, "go wtime %d btime %d winc %d binc %d", static_cast<int>(clock[0]),
                 static_cast<int>(clock[1]), static_cast<int>(INCREMENT_MS),
                 static_cast<int>(INCREMENT_MS));
        GoOutput output = runGo(engine, go, 5);
        ASSERT_EQ(goFaults(output, board), "") << "after " << game;
        clock[side] -= output.milliseconds;
        ASSERT_GT(clock[side], 0) << "out of time after " << game;
        clock[side] += INCREMENT_MS;
        rules::Move move;
        ASSERT_TRUE(strictMove(board, output.bestmove, move));
        rules::makeMove(board, move);
        game += (game.empty() ? "" : " ") + output.bestmove;
    }
    for (EngineProcess& engine : engines) {
        engine.send("quit\n");
        std::string rest;
        EXPECT_EQ(engine.finish(rest), ENGINE_EXIT_STATUS);
    }
}

// A FEN's count towards the fifty-move rule ends every line where it runs
// out: with 99 plies counted and nothing but quiet moves to make, the first
// move draws.
TEST(UciLines, EndAtTheFiftyMoveRuleOfTheFen) {
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(handshake(engine));
    const char* const fen = "4k3/8/8/8/8/8/8/R3K3 w - - 99 80";
    ASSERT_TRUE(sendAndSync(engine, positionCommand(fen, "") + "\n"));
    GoOutput output = runGo(engine, "go depth 6");
    EXPECT_EQ(goFaults(output, boardOf(fen, "")), "");
    for (const InfoLine& info : output.infos) EXPECT_EQ(info.pv.size(), 1u) << info.depth;
    EXPECT_EQ(output.ponder, "");
}

// ---------------------------------------------------------------------------
// Options.

// A GUI that sends every option at its default gets the very search of one
// that sends none.
TEST(UciOptions, DefaultsSentBackSearchAsEver) {
    const ReferenceThink& c = referenceThinks[0];
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(handshake(engine));
    ASSERT_TRUE(sendAndSync(engine,
                            "setoption name Hash value 5\nsetoption name Threads value 1\n"
                            "setoption name MultiPV value 1\nsetoption name Ponder value false\n"
                            "setoption name Move Overhead value 10\n"
                            "setoption name LogFile value outlog.txt\n"
                            "setoption name UCI_LimitStrength value false\n"
                            "setoption name UCI_Elo value 1400\n"
                            "setoption name Skill Level value 20\n"
                            "ucinewgame\n" +
                                positionCommand("", c.moves) + "\n"));
    GoOutput output = runGo(engine, "go depth " + std::to_string(c.depth));
    std::vector<std::string> expected;
    for (const std::string& line : c.lines) expected.push_back(reckonedLine(line));
    EXPECT_EQ(lineSummaries(output), expected);
    EXPECT_EQ(output.bestmove, c.bestMove);
}

// "info depth D multipv K score ... pv ...": each depth's lines, K from 1.
struct MultiPvLine {
    int depth, rank;
    std::string score;
    std::vector<std::string> pv;
};

std::optional<MultiPvLine> multiPvLine(const std::string& line) {
    static const std::regex form(
        R"(info depth (\d+) seldepth \d+ multipv (\d+) score ((?:cp|mate) -?\d+) time \d+ nodes \d+ nps \d+ hashfull \d+ pv((?: [a-h][1-8][a-h][1-8][nbrq]?)+))");
    std::smatch field;
    if (!std::regex_match(line, field, form)) return std::nullopt;
    return MultiPvLine{std::stoi(field[1]), std::stoi(field[2]), field[3], wordsOf(field[4])};
}

int centipawnsOf(const std::string& score) {
    int figure = std::stoi(score.substr(score.find(' ') + 1));
    if (score.rfind("mate", 0) != 0) return figure;
    return figure > 0 ? 30000 - figure : -30000 - figure;
}

// N lines a depth, best first, N first moves, every line legal; the best
// move is the first line's, and so is the reply it names.
TEST(UciMultiPv, LinesADepthBestFirst) {
    const struct {
        const char* fen;
        int lines, depth;
    } cases[] = {
        {"r1bq1rk1/2p1bppp/p1np1n2/1p2p3/4P3/1BP2N2/PP1P1PPP/RNBQR1K1 w - - 1 9", 3, 6},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 10", 3, 6},
        // The second line's search once left its reply in the place of the first's.
        {"r2q1rk1/3nbppp/p2pbn2/4p1P1/1p2P3/1NN1BP2/PPPQ3P/2KR1B1R w - - 0 13", 2, 10},
    };
    for (const auto& c : cases) {
        const char* fen = c.fen;
        SCOPED_TRACE(fen);
        EngineProcess engine;
        ASSERT_TRUE(engine.started());
        ASSERT_TRUE(handshake(engine));
        ASSERT_TRUE(sendAndSync(engine, "setoption name MultiPV value " + std::to_string(c.lines) +
                                            "\n" + positionCommand(fen, "") + "\n"));
        engine.send("go depth " + std::to_string(c.depth) + "\n");
        std::map<int, std::vector<MultiPvLine>> byDepth;
        std::string line, best;
        while (engine.readLine(line, 30 * SLOWDOWN) && line.rfind("bestmove", 0) != 0) {
            std::optional<MultiPvLine> info = multiPvLine(line);
            // Every line names its rank, the first as well.
            EXPECT_TRUE(info || line.find(" pv ") == std::string::npos) << line;
            if (info) byDepth[info->depth].push_back(*info);
        }
        std::string ponder;
        readBestMove(line, best, ponder);
        ASSERT_EQ(byDepth.size(), static_cast<size_t>(c.depth - 1));
        rules::Board board = boardOf(fen, "");
        for (const auto& [depth, lines] : byDepth) {
            SCOPED_TRACE("depth " + std::to_string(depth));
            ASSERT_EQ(lines.size(), static_cast<size_t>(c.lines));
            std::set<std::string> firsts;
            for (size_t k = 0; k < lines.size(); k++) {
                EXPECT_EQ(lines[k].rank, static_cast<int>(k) + 1);
                EXPECT_EQ(lineFaults(board, lines[k].pv), "");
                // Each line as whole as the first: as deep as the iteration.
                EXPECT_GE(lines[k].pv.size(), static_cast<size_t>(depth)) << lines[k].pv[0];
                firsts.insert(lines[k].pv[0]);
                if (k > 0) {
                    EXPECT_GE(centipawnsOf(lines[k - 1].score), centipawnsOf(lines[k].score));
                }
            }
            EXPECT_EQ(firsts.size(), static_cast<size_t>(c.lines));
        }
        EXPECT_EQ(best, byDepth.rbegin()->second[0].pv[0]);
        EXPECT_EQ(lineFaults(board, {best, ponder}), "") << best << " ponder " << ponder;
    }
}

// What a GUI's header shows: the deepest ply and the table's fullness on every
// line with a score, the root move being searched once a depth takes more
// than a second, and something said at least once a second.
TEST(UciProgress, SaidAtLeastOnceASecond) {
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(handshake(engine));
    ASSERT_TRUE(sendAndSync(engine, positionCommand("", "e2e4 e7e5 g1f3 b8c6") + "\n"));
    engine.send("go movetime 3500\n");
    Clock::time_point last = Clock::now();
    double longestSilence = 0;
    int rootMoves = 0;
    std::string line, lastScored;
    while (engine.readLine(line, 10) && line.rfind("bestmove", 0) != 0) {
        longestSilence = std::max(longestSilence, millisecondsSince(last));
        last = Clock::now();
        rootMoves += line.find(" currmove ") != std::string::npos;
        if (infoLine(line))
            lastScored = line;
        else
            EXPECT_TRUE(isProgressLine(line)) << line;
    }
    EXPECT_LE(longestSilence, 1000 + 300 * SLOWDOWN);
    EXPECT_GT(rootMoves, 0);
    const std::vector<std::string> words = wordsOf(lastScored);
    ASSERT_GE(words.size(), 6u);
    EXPECT_GE(std::stoi(words[4]), std::stoi(words[2])) << lastScored;  // seldepth, depth
    EXPECT_NE(lastScored.find(" hashfull "), std::string::npos);
    EXPECT_EQ(lastScored.find(" hashfull 0 "), std::string::npos) << lastScored;
}

// A mate's line runs to the mate, in the moves its score says, in one line
// and in several, each ending where the side to move is mated.
TEST(UciMateLines, RunToTheMate) {
    const struct {
        const char* fen;
        int lines, depth;
    } cases[] = {
        {"r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1", 1, 7},
        {"r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1", 3, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " lines " + std::to_string(c.lines));
        EngineProcess engine;
        ASSERT_TRUE(engine.started());
        ASSERT_TRUE(handshake(engine));
        ASSERT_TRUE(sendAndSync(engine, "setoption name MultiPV value " + std::to_string(c.lines) +
                                            "\n" + positionCommand(c.fen, "") + "\n"));
        engine.send("go depth " + std::to_string(c.depth) + "\n");
        int mates = 0;
        std::string line;
        while (engine.readLine(line, 30 * SLOWDOWN) && line.rfind("bestmove", 0) != 0) {
            const std::vector<std::string> words = wordsOf(line);
            auto mate = std::find(words.begin(), words.end(), "mate");
            auto pv = std::find(words.begin(), words.end(), "pv");
            if (mate == words.end() || pv == words.end() || std::stoi(*(mate + 1)) <= 0) continue;
            mates++;
            const std::vector<std::string> moves(pv + 1, words.end());
            EXPECT_EQ(static_cast<int>(moves.size()), 2 * std::stoi(*(mate + 1)) - 1) << line;
            rules::Board board = boardOf(c.fen, "");
            ASSERT_EQ(lineFaults(board, moves), "") << line;
            for (const std::string& text : moves) {
                rules::Move move;
                strictMove(board, text, move);
                rules::makeMove(board, move);
            }
            EXPECT_TRUE(rules::inCheck(board) && rules::legalMoves(board).empty()) << line;
        }
        EXPECT_GT(mates, 0);
    }
}

// A new game starts the table and the search afresh, not the GUI's settings:
// the lines asked for before it stay.
TEST(UciMultiPv, KeptAcrossANewGame) {
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(handshake(engine));
    ASSERT_TRUE(sendAndSync(engine,
                            "setoption name MultiPV value 3\nucinewgame\n"
                            "position startpos moves e2e4\n"));
    engine.send("go depth 3\n");
    int thirdLines = 0;
    std::string line;
    while (engine.readLine(line, 10) && line.rfind("bestmove ", 0) != 0)
        thirdLines += line.find(" multipv 3 ") != std::string::npos;
    EXPECT_EQ(thirdLines, 2) << "a third line at depths 2 and 3";
    std::string best, ponder;
    readBestMove(line, best, ponder);
    EXPECT_EQ(lineFaults(boardOf("", "e2e4"), {best, ponder}), "");
}

// A new count of lines during an analysis is taken at once: the search starts
// again with them, and answers its go once, at the stop.
TEST(UciMultiPv, ChangedDuringAnInfiniteSearchStartsItAgain) {
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(handshake(engine));
    ASSERT_TRUE(sendAndSync(engine, "position startpos moves e2e4\n"));
    engine.send("go infinite\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Clock::time_point asked = Clock::now();
    engine.send("setoption name MultiPV value 3\n");
    bool threeLines = false;
    for (std::string line; !threeLines && engine.readLine(line, 2 * SLOWDOWN);) {
        ASSERT_NE(line.rfind("bestmove", 0), 0u) << "answered before the stop";
        threeLines = line.find(" multipv 3 ") != std::string::npos;
    }
    EXPECT_TRUE(threeLines);
    EXPECT_LE(millisecondsSince(asked), 200 * SLOWDOWN);
    Clock::time_point stopped = Clock::now();
    engine.send("stop\n");
    GoOutput output = readGo(engine, stopped, 5);
    EXPECT_EQ(lineFaults(boardOf("", "e2e4"), {output.bestmove}), "");
    std::vector<std::string> after;
    ASSERT_TRUE(sendAndSync(engine, "", &after));
    for (const std::string& line : after) EXPECT_NE(line.rfind("bestmove", 0), 0u) << line;
}

// A search on the opponent's time answers only after the hit, on the clock
// from then on, or at once on "stop"; either way with one legal best move.
TEST(UciPonder, HitStartsTheClockAndStopAnswers) {
    for (const char* end : {"ponderhit", "stop"}) {
        SCOPED_TRACE(end);
        EngineProcess engine;
        ASSERT_TRUE(engine.started());
        ASSERT_TRUE(handshake(engine));
        ASSERT_TRUE(sendAndSync(engine,
                                "setoption name Ponder value true\n"
                                "position startpos moves e2e4 e7e5\n"));
        engine.send("go ponder wtime 3000 btime 3000\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::vector<std::string> meanwhile;
        ASSERT_TRUE(sendAndSync(engine, "", &meanwhile));
        for (const std::string& seen : meanwhile)
            ASSERT_NE(seen.rfind("bestmove", 0), 0u) << "answered before the hit";
        Clock::time_point hit = Clock::now();
        engine.send(std::string(end) + "\n");
        GoOutput output = readGo(engine, hit, 5);
        for (const std::string& seen : meanwhile)
            if (auto info = infoLine(seen)) output.infos.push_back(*info);
        EXPECT_EQ(goFaults(output, boardOf("", "e2e4 e7e5")), "");
        // A thirtieth of 3 s, less the overhead, from the hit; a stop at once.
        EXPECT_LE(output.milliseconds,
                  (std::string(end) == "stop" ? STOP_MS : 100 + BUDGET_SLACK_MS));
    }
}

// A "ponderhit" that comes while the engine thinks on its own time is no
// hit: the clock runs on from the go, however many stray ones come.
TEST(UciPonder, StrayHitLeavesTheClockAlone) {
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(handshake(engine));
    ASSERT_TRUE(sendAndSync(engine, "position startpos moves e2e4\n"));
    Clock::time_point start = Clock::now();
    engine.send("go movetime 500\n");
    GoOutput output;
    Clock::time_point nextHit = start + std::chrono::milliseconds(100);
    while (output.bestmove.empty() && !engine.outputEnded() && millisecondsSince(start) < 10000) {
        double wait = std::chrono::duration<double>(nextHit - Clock::now()).count();
        std::string line;
        if (wait <= 0) {
            engine.send("ponderhit\n");
            nextHit += std::chrono::milliseconds(400);
        } else if (!engine.readLine(line, wait)) {
        } else if (line.rfind("bestmove ", 0) == 0) {
            output.milliseconds = millisecondsSince(start);
            readBestMove(line, output.bestmove, output.ponder);
        } else if (auto info = infoLine(line)) {
            output.infos.push_back(*info);
        }
    }
    ASSERT_FALSE(output.bestmove.empty()) << "no best move within 10 s";
    EXPECT_LE(output.milliseconds, 500 + BUDGET_SLACK_MS);
    EXPECT_EQ(goFaults(output, boardOf("", "e2e4")), "");
}

// The table in any size the memory allows; one that it does not is refused
// and the old one kept; every size searches.
TEST(UciHash, ResizesAndRefusesWhatCannotBeHad) {
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(handshake(engine));
    for (const char* size : {"1", "64", "32768", "5"}) {
        SCOPED_TRACE(size);
        std::vector<std::string> said;
        ASSERT_TRUE(sendAndSync(
            engine,
            std::string("setoption name Hash value ") + size + "\nposition startpos moves d2d4\n",
            &said));
        // More than this machine's memory holds, where it has less than 40 GB.
        if (std::string(size) == "32768" &&
            sysconf(_SC_PHYS_PAGES) / 1024 * sysconf(_SC_PAGESIZE) < 40LL << 20) {
            ASSERT_FALSE(said.empty());
            EXPECT_EQ(said[0].rfind("info string no memory for a table of 32768 MB", 0), 0u);
        }
        EXPECT_EQ(goFaults(runGo(engine, "go depth 5"), boardOf("", "d2d4")), "");
    }
    ASSERT_TRUE(sendAndSync(engine, "setoption name Clear Hash\n"));
    EXPECT_EQ(goFaults(runGo(engine, "go depth 5"), boardOf("", "d2d4")), "");
}

// Clear Hash empties the table: after it a think searches as many nodes as
// after an earlier one, where a table that kept its entries would answer the
// repeat for a fraction of them.
TEST(UciHash, ClearHashEmptiesTheTable) {
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(handshake(engine));
    auto nodesOfThink = [&engine](const std::string& before) {
        EXPECT_TRUE(sendAndSync(engine, before + "position startpos moves e2e4\n"));
        GoOutput output = runGo(engine, "go depth 6");
        EXPECT_EQ(goFaults(output, boardOf("", "e2e4")), "");
        return output.infos.empty() ? -1 : output.infos.back().nodes;
    };
    const long long first = nodesOfThink(""), repeated = nodesOfThink("");
    const long long cleared = nodesOfThink("setoption name Clear Hash\n");
    EXPECT_LT(repeated, first / 2) << "the table saves nothing here";
    EXPECT_GT(cleared, first / 2);
    EXPECT_EQ(nodesOfThink("setoption name Clear Hash\n"), cleared);
}

// Four threads for two seconds (under ThreadSanitizer too): a legal move.
TEST(UciThreads, FourThreadsSearchTogether) {
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(handshake(engine));
    const char* const moves = "e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6";
    ASSERT_TRUE(sendAndSync(
        engine, "setoption name Threads value 4\n" + positionCommand("", moves) + "\n"));
    GoOutput output = runGo(engine, "go movetime 2000");
    EXPECT_EQ(goFaults(output, boardOf("", moves)), "");
    // Back to one thread, the search is the one it always was.
    ASSERT_TRUE(sendAndSync(engine, "setoption name Threads value 1\nucinewgame\n" +
                                        positionCommand("", moves) + "\n"));
    EXPECT_EQ(goFaults(runGo(engine, "go depth 4"), boardOf("", moves)), "");
}

// A stop that comes while the helpers are still starting reaches every one of
// them: each go gets its best move, and the engine answers at once after.
TEST(UciThreads, StopsAtAnyMomentEndTheThink) {
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(handshake(engine));
    std::string lines = "setoption name Threads value 8\n";
    const int thinks = 200;
    for (int i = 0; i < thinks; i++) lines += "go infinite\nstop\n";
    engine.send(lines + "isready\n");
    int bestMoves = 0;
    std::string line;
    while (engine.readLine(line, 10) && line != "readyok")
        bestMoves += line.rfind("bestmove ", 0) == 0;
    EXPECT_EQ(line, "readyok");
    EXPECT_EQ(bestMoves, thinks);
}

// Threads that cannot be had are said once, and the think goes on with those
// it has.
TEST(UciThreads, ThoseThatCannotBeStartedAreSaidOnce) {
    // A sanitized engine cannot start at all within so little address space.
    if (sanitizedBuild())
        GTEST_SKIP() << "sanitized engines need more address space than the test leaves";
    ProcessSetup setup;
    setup.binary = "/bin/sh";
    setup.arguments = {"-c", "ulimit -v 80000 && exec " TENBY_BINARY};
    EngineProcess engine(setup);
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(handshake(engine));
    ASSERT_TRUE(sendAndSync(engine, "setoption name Threads value 64\n"));
    int said = 0;
    for (int think = 0; think < 2; think++) {
        GoOutput output = runGo(engine, "go depth 5");
        EXPECT_FALSE(output.bestmove.empty());
        for (const std::string& line : output.others)
            said += line.find("threads could be started") != std::string::npos;
    }
    EXPECT_EQ(said, 1);
}

// ---------------------------------------------------------------------------
// Clocks that settings and ponder hits move: each best move comes within its
// window, counted from the go, or from the hit when there is one.

struct TimedCase {
    const char* name;
    const char* options;  // lines before the go
    const char* go;
    int hitAfterMs;  // a ponderhit this long after the go; 0: none
    double earliestMs, latestMs;
};

// A thirtieth of 30 s is a second.
const TimedCase TIMED_CASES[] = {
    // 500 ms less an overhead of 400.
    {"OverheadOffMovetime", "setoption name Move Overhead value 400\n", "go movetime 500", 0, 90,
     100 + BUDGET_SLACK_MS},
    // 100 ms left once the most overhead is off: a thirtieth of it, where the
    // whole clock would give 170 ms.
    {"OverheadOffTheClock", "setoption name Move Overhead value 5000\n", "go wtime 5100 btime 5100",
     0, 0, 4 + BUDGET_SLACK_MS},
    // After the hit the think goes on to half its second at least.
    {"HitThinksOnItsBudget", "", "go ponder wtime 30000 btime 30000", 300, 500,
     1000 + BUDGET_SLACK_MS},
};

void PrintTo(const TimedCase& c, std::ostream* out) { *out << c.name; }

class UciTimed : public testing::TestWithParam<TimedCase> {};

TEST_P(UciTimed, BestMoveInItsWindow) {
    const TimedCase& c = GetParam();
    const char* const moves = "e2e4 e7e5";
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(handshake(engine));
    ASSERT_TRUE(sendAndSync(engine, std::string(c.options) + positionCommand("", moves) + "\n"));
    Clock::time_point start = Clock::now();
    engine.send(std::string(c.go) + "\n");
    if (c.hitAfterMs > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(c.hitAfterMs));
        start = Clock::now();
        engine.send("ponderhit\n");
    }
    GoOutput output = readGo(engine, start);
    EXPECT_EQ(goFaults(output, boardOf("", moves)), "");
    EXPECT_GE(output.milliseconds, c.earliestMs);
    EXPECT_LE(output.milliseconds, c.latestMs);
}

INSTANTIATE_TEST_SUITE_P(Uci, UciTimed, testing::ValuesIn(TIMED_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// On the opponent's time the engine deepens past its budget: pondering for
// fifteen budgets reaches further than a think on that budget.
TEST(UciPonder, DeepensPastItsBudget) {
    const std::string position = positionCommand("", "e2e4 e7e5");
    int deepest[2] = {0, 0};
    for (int pondering = 0; pondering < 2; pondering++) {
        EngineProcess engine;
        ASSERT_TRUE(engine.started());
        ASSERT_TRUE(handshake(engine));
        ASSERT_TRUE(sendAndSync(engine, position + "\n"));
        Clock::time_point start = Clock::now();
        engine.send(std::string(pondering ? "go ponder" : "go") + " wtime 3000 btime 3000\n");
        if (pondering) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            engine.send("stop\n");
        }
        GoOutput output = readGo(engine, start);
        EXPECT_EQ(goFaults(output, boardOf("", "e2e4 e7e5")), "");
        for (const InfoLine& info : output.infos)
            deepest[pondering] = std::max(deepest[pondering], info.depth);
    }
    EXPECT_GT(deepest[1], deepest[0]);
}

// ---------------------------------------------------------------------------
// Threads as the GUI sets them, up to the most the engine runs: counted in
// the running process during an infinite think, beside those it runs idle
// (the command loop, the input reader, a sanitizer's own). A name is matched
// whole and in any case.

struct ThreadsCase {
    const char* name;
    const char* setup;  // answered last by readyok or "pong 1"
    int helpers;        // search threads beside the main one
};

const ThreadsCase THREADS_CASES[] = {
    {"UciFour", "uci\nsetoption name Threads value 4\nposition startpos\nisready\n", 3},
    {"UciAnyCase", "uci\nsetoption name threads value 3\nposition startpos\nisready\n", 2},
    {"UciMost", "uci\nsetoption name Threads value 200\nposition startpos\nisready\n", 63},
    {"UciNameWhole", "uci\nsetoption name Thread value 4\nposition startpos\nisready\n", 0},
    {"XboardCores", "xboard\nprotover 2\ncores 3\nnew\nping 1\n", 2},
    {"XboardMost", "xboard\nprotover 2\ncores 200\nnew\nping 1\n", 63},
    {"XboardOne", "xboard\nprotover 2\ncores 4\ncores 1\nnew\nping 1\n", 0},
};

void PrintTo(const ThreadsCase& c, std::ostream* out) { *out << c.name; }

class Threads : public testing::TestWithParam<ThreadsCase> {};

TEST_P(Threads, RunDuringTheThink) {
    const ThreadsCase& c = GetParam();
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    bool uci = std::string(c.setup).rfind("uci", 0) == 0;
    engine.send(c.setup);
    std::string line;
    while (engine.readLine(line, 10) && line != (uci ? "readyok" : "pong 1")) {
    }
    ASSERT_EQ(line, uci ? "readyok" : "pong 1");
    const int idle = engine.threads();
    engine.send(uci ? "go infinite\n" : "analyze\n");
    while (engine.readLine(line, 10) && line.rfind(uci ? "info depth" : "2 ", 0) != 0) {
    }
    ASSERT_TRUE(engine.readLine(line, 10)) << "no think";
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(engine.threads() - idle, c.helpers);
    engine.send(uci ? "stop\nquit\n" : "exit\nquit\n");
    std::string rest;
    EXPECT_EQ(engine.finish(rest), ENGINE_EXIT_STATUS);
}

INSTANTIATE_TEST_SUITE_P(Uci, Threads, testing::ValuesIn(THREADS_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// More lines asked than the engine reports: 64, the most, where the root has
// 218 moves; each line whole and legal.
TEST(UciMultiPv, MostLinesAtMost) {
    const char* const fen = "R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1";
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(handshake(engine));
    ASSERT_TRUE(sendAndSync(
        engine, "setoption name MultiPV value 100\n" + positionCommand(fen, "") + "\n"));
    engine.send("go depth 2\n");
    rules::Board board = boardOf(fen, "");
    std::set<std::string> firsts;
    std::string line;
    while (engine.readLine(line, 30 * SLOWDOWN) && line.rfind("bestmove", 0) != 0) {
        std::optional<MultiPvLine> info = multiPvLine(line);
        ASSERT_TRUE(info) << line;
        EXPECT_EQ(lineFaults(board, info->pv), "") << line;
        EXPECT_LE(info->rank, 64);
        firsts.insert(info->pv[0]);
    }
    EXPECT_EQ(firsts.size(), 64u);
    std::string best, ponder;
    readBestMove(line, best, ponder);
    EXPECT_EQ(lineFaults(board, {best}), "") << line;
}

// Protocol 2 the same: an analysis of 64 lines a depth, each legal.
TEST(XboardMultiPv, MostLinesAtMost) {
    const char* const fen = "R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1";
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    engine.send(std::string("xboard\nprotover 2\noption MultiPV=100\nforce\nsetboard ") + fen +
                "\nsd 2\nanalyze\n");
    static const std::regex thinking(R"((\d+) -?\d+ \d+ \d+ (.*))");
    rules::Board board = boardOf(fen, "");
    std::set<std::string> firsts;
    std::string line;
    while (firsts.size() < 64 && engine.readLine(line, 10 * SLOWDOWN)) {
        std::smatch field;
        if (!std::regex_match(line, field, thinking) || field[1] != "2") continue;
        std::vector<std::string> pv = wordsOf(field[2]);
        EXPECT_EQ(lineFaults(board, pv), "") << line;
        firsts.insert(pv[0]);
    }
    EXPECT_EQ(firsts.size(), 64u);
    engine.send("exit\nping 1\n");
    while (engine.readLine(line, 5) && line != "pong 1") {
        std::smatch field;
        if (std::regex_match(line, field, thinking) && field[1] == "2")
            firsts.insert(wordsOf(field[2])[0]);
    }
    EXPECT_EQ(line, "pong 1");
    EXPECT_EQ(firsts.size(), 64u);
}

// A name matched whole: "H" is not Hash, "MultiP" not MultiPV. The table's
// address space tells its size, touched or not; the whole name shows that it
// does.
TEST(UciOptions, NamesAreMatchedWhole) {
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(handshake(engine));
    auto settled = [&engine](const std::string& lines) {
        EXPECT_TRUE(sendAndSync(engine, lines));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a resize may finish after
        return engine.statusKilobytes("VmSize");
    };
    long long before = settled("");
    long long after = settled("setoption name H value 256\nsetoption name MultiP value 3\n");
    EXPECT_LT(after - before, 128 * 1024);  // a thread's own heap may reserve 64 MB
    // Lines without "multipv": goFaults takes no other.
    ASSERT_TRUE(sendAndSync(engine, "position startpos\n"));
    EXPECT_EQ(goFaults(runGo(engine, "go depth 4"), boardOf("", "")), "");
    EXPECT_GE(settled("setoption name Hash value 256\n") - after, 200 * 1024);
}

// ---------------------------------------------------------------------------
// The input's last line, without its line end, taken whatever its length
// against the reader's pieces of 999 bytes: a command padded with blanks.

struct LastLineCase {
    const char* name;
    const char* start;    // the session before it
    const char* command;  // the last line's words
    int length;           // of the whole line
    const char* answer;   // the line it gets begins so
    const char* skipped;  // why the case is not run yet, or nullptr
};

const LastLineCase LAST_LINE_CASES[] = {
    {"UciShorterThanAPiece", "uci\nposition startpos\n", "go depth 2", 998, "bestmove ", nullptr},
    {"UciAWholePiece", "uci\nposition startpos\n", "go depth 2", 999, "bestmove ", nullptr},
    {"UciAPieceAndAByte", "uci\nposition startpos\n", "go depth 2", 1000, "bestmove ", nullptr},
    {"UciTwoWholePieces", "uci\nposition startpos\n", "go depth 2", 1998, "bestmove ", nullptr},
    {"XboardShorterThanAPiece", "xboard\nprotover 2\n", "ping 7", 998, "pong 7", nullptr},
    {"XboardAWholePiece", "xboard\nprotover 2\n", "ping 7", 999, "pong 7", nullptr},
    {"XboardTwoWholePieces", "xboard\nprotover 2\n", "ping 7", 1998, "pong 7", nullptr},
};

void PrintTo(const LastLineCase& c, std::ostream* out) { *out << c.name; }

class LastLine : public testing::TestWithParam<LastLineCase> {};

TEST_P(LastLine, IsTaken) {
    const LastLineCase& c = GetParam();
    if (c.skipped) GTEST_SKIP() << c.skipped;
    std::string last = c.command;
    last += std::string(static_cast<size_t>(c.length) - last.size(), ' ');
    SessionResult result = runSession(std::string(c.start) + last, 20 * SLOWDOWN);
    EXPECT_EQ(result.status, ENGINE_EXIT_STATUS);
    EXPECT_NE(result.output.find("\n" + std::string(c.answer)), std::string::npos) << result.output;
}

INSTANTIATE_TEST_SUITE_P(Input, LastLine, testing::ValuesIn(LAST_LINE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
