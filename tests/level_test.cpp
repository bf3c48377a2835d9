// Playing levels: the options as both protocols read and bound them, the
// weaker of two settings winning, analysis at full strength, a fixed-node
// game at a level replayed move for move, mates and free queens taken, and a
// level's time a move. Through the real binary, as a GUI sets it up.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine_process.h"
#include "rules_check.h"
#include "slowdown.h"
#include "search/level.h"

namespace {

const double SLOWDOWN = slowdown();
const double LONGEST_THINK = 30 * SLOWDOWN;  // seconds

using Clock = std::chrono::steady_clock;

// ---------------------------------------------------------------------------
// The levels' own rules.

struct LevelCase {
    bool limitStrength;
    int elo, skill;
    int level;  // 0: full strength
};

const LevelCase LEVEL_CASES[] = {
    {false, 1400, 20, 0},                             // the defaults
    {false, 600, 20, 0},                              // UCI_Elo alone does nothing
    {true, 1400, 20, 1400},                           // it acts with UCI_LimitStrength
    {true, 100, 20, 600},                             // held to its range
    {true, 99999, 20, 0},                             // its greatest is full strength
    {false, 1400, 0, 600},                            // a skill below 20 acts on its own
    {false, 1400, 10, 1400}, {false, 1400, -5, 600},  // held to 0-20
    {false, 1400, 25, 0},    {true, 1800, 0, 600},    // the weaker of the two wins
    {true, 700, 10, 700},
};

TEST(LevelOf, TheWeakerOfTwoSettingsWins) {
    for (const LevelCase& c : LEVEL_CASES)
        EXPECT_EQ(levelOf(c.limitStrength, c.elo, c.skill), c.level)
            << c.limitStrength << " " << c.elo << " " << c.skill;
    EXPECT_EQ(skillElo(0), LEVEL_LEAST_ELO);
    EXPECT_EQ(skillElo(SKILL_LEVELS / 2), LEVEL_DEFAULT_ELO);
    EXPECT_EQ(skillElo(SKILL_LEVELS), LEVEL_FULL_ELO);
}

// A weaker level never searches deeper or longer; every level searches two
// plies at least, and its noise stays below a queen's worth, so that no
// level leaves a free queen for a quiet move.
const int QUEEN = 952;

TEST(LevelPlay, AWeakerLevelNeverSearchesMore) {
    LevelPlay stronger = levelPlay(LEVEL_FULL_ELO - 1);
    for (int elo = LEVEL_FULL_ELO - 1; elo >= LEVEL_LEAST_ELO; elo -= 10) {
        LevelPlay play = levelPlay(elo);
        EXPECT_LE(play.lastDepth, stronger.lastDepth) << elo;
        EXPECT_LE(play.nodes, stronger.nodes) << elo;
        EXPECT_GE(play.lastDepth, 2) << elo;
        EXPECT_LE(play.lines, MAX_LEVEL_LINES) << elo;
        EXPECT_LT(play.noise, QUEEN - 200) << elo;
        stronger = play;
    }
    EXPECT_LT(levelPlay(LEVEL_LEAST_ELO).nodes, levelPlay(LEVEL_FULL_ELO - 1).nodes);
}

// ---------------------------------------------------------------------------
// A GUI's side.

bool readUntil(EngineProcess& engine, const std::string& prefix, std::vector<std::string>* seen,
               double seconds = LONGEST_THINK) {
    for (std::string line; engine.readLine(line, seconds);) {
        if (seen) seen->push_back(line);
        if (line.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

bool startUci(EngineProcess& engine, const std::string& options) {
    engine.send("uci\n" + options + "isready\n");
    return engine.started() && readUntil(engine, "readyok", nullptr, 10);
}

std::string uciOption(const std::string& name, const std::string& value) {
    return "setoption name " + name + " value " + value + "\n";
}

int field(const std::string& line, const std::string& name) {
    std::smatch found;
    std::regex form(" " + name + " (-?\\d+)");
    return std::regex_search(line, found, form) ? std::stoi(found[1]) : -1;
}

// The deepest "info depth" before the best move, and the best move.
struct UciAnswer {
    int deepest = 0;
    std::string bestmove;
    double seconds = 0;
};

UciAnswer uciGo(EngineProcess& engine, const std::string& go) {
    UciAnswer answer;
    std::vector<std::string> lines;
    Clock::time_point start = Clock::now();
    engine.send(go + "\n");
    if (!readUntil(engine, "bestmove", &lines)) return answer;
    answer.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (const std::string& line : lines)
        answer.deepest = std::max(answer.deepest, field(line, "depth"));
    std::istringstream words(lines.back());
    words >> answer.bestmove >> answer.bestmove;
    return answer;
}

// ---------------------------------------------------------------------------
// Each option read and bounded, in either protocol: a level as weak as the
// least searches two plies of a six asked for; full strength all six.

struct OptionCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> options;  // name, value
    int deepest;
};

const int ASKED_DEPTH = 6;
const int LEAST_DEPTH = 2;  // the weakest level's

const OptionCase OPTION_CASES[] = {
    {"Defaults", {}, ASKED_DEPTH},
    {"EloAloneDoesNothing", {{"UCI_Elo", "600"}}, ASKED_DEPTH},
    {"EloWithTheLimit", {{"UCI_LimitStrength", "1"}, {"UCI_Elo", "600"}}, LEAST_DEPTH},
    {"EloBelowItsLeast", {{"UCI_LimitStrength", "1"}, {"UCI_Elo", "5"}}, LEAST_DEPTH},
    {"EloAboveItsGreatest", {{"UCI_LimitStrength", "1"}, {"UCI_Elo", "9000"}}, ASKED_DEPTH},
    {"LimitOffAgain",
     {{"UCI_LimitStrength", "1"}, {"UCI_Elo", "600"}, {"UCI_LimitStrength", "0"}},
     ASKED_DEPTH},
    {"SkillAlone", {{"Skill Level", "0"}}, LEAST_DEPTH},
    {"SkillBelowItsLeast", {{"Skill Level", "-3"}}, LEAST_DEPTH},
    {"SkillAboveItsGreatest", {{"Skill Level", "40"}}, ASKED_DEPTH},
    {"WeakerSkillWins",
     {{"UCI_LimitStrength", "1"}, {"UCI_Elo", "2000"}, {"Skill Level", "0"}},
     LEAST_DEPTH},
    {"WeakerEloWins",
     {{"UCI_LimitStrength", "1"}, {"UCI_Elo", "600"}, {"Skill Level", "19"}},
     LEAST_DEPTH},
};

const char* const MIDDLE_GAME =
    "r1bq1rk1/2p1bppp/p1np1n2/1p2p3/4P3/1BP2N2/PP1P1PPP/RNBQR1K1 w - - 1 9";

class LevelOptions : public testing::TestWithParam<OptionCase> {};

// UCI's check option is true or false.
std::string uciValue(const std::string& name, const std::string& value) {
    if (name != "UCI_LimitStrength") return value;
    return value == "1" ? "true" : "false";
}

TEST_P(LevelOptions, Uci) {
    std::string options;
    for (const auto& [name, value] : GetParam().options)
        options += uciOption(name, uciValue(name, value));
    EngineProcess engine;
    ASSERT_TRUE(startUci(engine, options + "position fen " + MIDDLE_GAME + "\n"));
    UciAnswer answer = uciGo(engine, "go depth " + std::to_string(ASKED_DEPTH));
    EXPECT_FALSE(answer.bestmove.empty());
    EXPECT_EQ(answer.deepest, GetParam().deepest);
}

// Protocol 2: "option NAME=VALUE", then the engine's own move at "sd 6".
TEST_P(LevelOptions, Xboard) {
    std::string options;
    for (const auto& [name, value] : GetParam().options)
        options += std::string("option ") + name + "=" + value + "\n";
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    engine.send("xboard\nprotover 2\n" + options + "new\nforce\nsetboard " + MIDDLE_GAME +
                "\nst 1\nsd " + std::to_string(ASKED_DEPTH) + "\npost\ngo\n");
    std::vector<std::string> lines;
    ASSERT_TRUE(readUntil(engine, "move ", &lines));
    int deepest = 0;
    for (const std::string& line : lines) {
        EXPECT_EQ(line.rfind("Error", 0), std::string::npos) << line;
        int depth = 0;
        if (std::istringstream(line) >> depth) deepest = std::max(deepest, depth);
    }
    EXPECT_EQ(deepest, GetParam().deepest);
}

INSTANTIATE_TEST_SUITE_P(Level, LevelOptions, testing::ValuesIn(OPTION_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Analysis is always full strength: at the weakest level an analysis still
// goes deeper than the level ever searches, within seconds (the progress
// lines of a think that waits for its stop would come for ever).

const int ANALYSIS_DEPTH = 6;

TEST(LevelAnalysis, UciInfiniteIsFullStrength) {
    for (const char* go : {"go infinite", "go"}) {
        EngineProcess engine;
        ASSERT_TRUE(
            startUci(engine, uciOption("Skill Level", "0") + "position fen " + MIDDLE_GAME + "\n"));
        engine.send(std::string(go) + "\n");
        bool deep = false;
        const Clock::time_point end = Clock::now() + std::chrono::seconds(10);
        for (std::string line; !deep && Clock::now() < end && engine.readLine(line, 10);)
            deep = field(line, "depth") >= ANALYSIS_DEPTH;
        EXPECT_TRUE(deep) << go;
        engine.send("stop\n");
        EXPECT_TRUE(readUntil(engine, "bestmove", nullptr));
    }
}

TEST(LevelAnalysis, XboardAnalyzeIsFullStrength) {
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    engine.send(std::string("xboard\nprotover 2\noption Skill Level=0\nnew\nforce\nsetboard ") +
                MIDDLE_GAME + "\npost\nanalyze\n");
    bool deep = false;
    const Clock::time_point end = Clock::now() + std::chrono::seconds(10);
    for (std::string line; !deep && Clock::now() < end && engine.readLine(line, 10);) {
        int depth = 0;
        deep = (std::istringstream(line) >> depth) && depth >= ANALYSIS_DEPTH;
    }
    EXPECT_TRUE(deep);
    engine.send("exit\nquit\n");
}

// ---------------------------------------------------------------------------
// A game at a level, every move at a fixed node count from a new game:
// replayed in another process, it is the same game move for move; and the
// level's game is not full strength's.

const int REPLAY_PLIES = 40;
const int REPLAY_NODES = 20000;

std::vector<std::string> fixedNodeGame(const std::string& options) {
    EngineProcess engine;
    std::vector<std::string> moves;
    if (!startUci(engine, options + "ucinewgame\n")) return moves;
    std::string played;
    rules::Board board = rules::startBoard();
    for (int ply = 0; ply < REPLAY_PLIES && !rules::legalMoves(board).empty(); ply++) {
        engine.send("position startpos" + (played.empty() ? "" : " moves" + played) + "\n");
        UciAnswer answer = uciGo(engine, "go nodes " + std::to_string(REPLAY_NODES));
        rules::Move move;
        EXPECT_TRUE(rules::findMove(board, answer.bestmove, move)) << answer.bestmove;
        if (!rules::findMove(board, answer.bestmove, move)) break;
        rules::makeMove(board, move);
        moves.push_back(answer.bestmove);
        played += " " + answer.bestmove;
    }
    return moves;
}

TEST(LevelReplay, AFixedNodeGameReplaysMoveForMove) {
    const std::string level = uciOption("UCI_LimitStrength", "true") + uciOption("UCI_Elo", "1000");
    std::vector<std::string> first = fixedNodeGame(level);
    ASSERT_EQ(first.size(), static_cast<size_t>(REPLAY_PLIES));
    EXPECT_EQ(fixedNodeGame(level), first);
    EXPECT_NE(fixedNodeGame(""), first);
}

// ---------------------------------------------------------------------------
// What no level of about 1200 and up leaves unplayed: a mate in one, also
// beside a free queen; and what even the weakest takes: a queen left en
// prise. Each position a few times over, each time with the generator's
// next draws.

struct MustPlay {
    const char* fen;
    const char* move;
    int weakest;  // the weakest level that must play it
};

const MustPlay MUST_PLAY[] = {
    {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "a1a8", 1200},    // the back rank
    {"6rk/6pp/2q5/6N1/B7/8/8/K7 w - - 0 1", "g5f7", 1200},  // smothered, a queen to take instead
    {"7k/8/5K2/8/8/8/8/1q4Q1 w - - 0 1", "g1g7", 1200},  // the queen's mate, another queen to take
    {"4k3/8/8/3q4/8/2N5/8/4K3 w - - 0 1", "c3d5", LEVEL_LEAST_ELO},
    {"r1b1kbnr/pppp1ppp/2n5/4q3/3P4/8/PPP1PPPP/RNBQKBNR w KQkq - 0 1", "d4e5", LEVEL_LEAST_ELO},
};

const int TRIES = 4;

TEST(LevelMustPlay, MatesInOneAndFreeQueens) {
    for (int elo : {LEVEL_LEAST_ELO, 1000, 1200, 1400, 1600, 1800, LEVEL_FULL_ELO - 1}) {
        EngineProcess engine;
        ASSERT_TRUE(startUci(engine, uciOption("UCI_LimitStrength", "true") +
                                         uciOption("UCI_Elo", std::to_string(elo))));
        for (const MustPlay& c : MUST_PLAY) {
            if (elo < c.weakest) continue;
            for (int k = 0; k < TRIES; k++) {
                engine.send(std::string("position fen ") + c.fen + "\n");
                EXPECT_EQ(uciGo(engine, "go nodes 20000").bestmove, c.move) << elo << " " << c.fen;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// A level's move on the clock takes a share of its budget, however soon its
// search is done, and never all of it.

TEST(LevelTime, AMoveTakesAShareOfItsBudget) {
    const double clock = 6.0, overhead = 0.01;
    const double budget = (clock - overhead) / 30;
    EngineProcess engine;
    ASSERT_TRUE(
        startUci(engine, uciOption("Skill Level", "0") + "position fen " + MIDDLE_GAME + "\n"));
    UciAnswer answer = uciGo(engine, "go wtime 6000 btime 6000");
    EXPECT_FALSE(answer.bestmove.empty());
    EXPECT_GE(answer.seconds, budget * LEVEL_TIME_SHARE / 100 * 0.95);
    EXPECT_LT(answer.seconds, budget + 0.04 * SLOWDOWN);
}

}  // namespace
