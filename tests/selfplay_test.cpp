// Whole games of the engine against itself through the real binary, every
// move it sends checked by the independent referee, and that referee checked
// in turn against well-known move-tree counts.
#include <chrono>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine_process.h"
#include "fen_fixtures.h"
#include "rules_check.h"

namespace {

// Move-tree sizes of the full laws (under-promotions included), as every
// careful generator finds them.
struct PerftCase {
    const char* fen;
    int depth;
    uint64_t nodes;
};

const PerftCase refereeCases[] = {
    {fens::START, 4, 197281},
    {fens::PERFT_POSITION_2, 3, 97862},
    {fens::PERFT_POSITION_3, 5, 674624},
    {fens::PERFT_POSITION_4, 3, 9467},
    {fens::PERFT_POSITION_5, 3, 62379},
    {fens::PERFT_POSITION_6, 3, 89890},
};

TEST(Referee, CountsTheKnownMoveTrees) {
    for (const PerftCase& c : refereeCases) {
        rules::Board board;
        ASSERT_TRUE(rules::fromFen(board, c.fen)) << c.fen;
        EXPECT_EQ(rules::perft(board, c.depth), c.nodes) << c.fen;
    }
}

// How the referee reads move text: four characters reaching the last rank
// are a queen promotion, as the engine sends them.
TEST(Referee, ReadsMoveTextAsTheEngineSendsIt) {
    const struct {
        const char* fen;
        const char* move;
        bool legal;
    } cases[] = {
        {"8/4P3/8/8/8/8/8/K6k w - - 0 1", "e7e8", true},
        {"8/4P3/8/8/8/8/8/K6k w - - 0 1", "e7e8n", true},
        {"8/4P3/8/8/8/8/8/K6k w - - 0 1", "e7e8k", false},
        {"5r2/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1", false},
        {"1r6/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", true},
        {"8/8/8/K2pP2r/8/8/8/7k w - d6 0 1", "e5d6", false},
        {"8/8/8/3pP3/8/8/8/K6k w - d6 0 1", "e5d6", true},
    };
    for (const auto& c : cases) {
        rules::Board board;
        ASSERT_TRUE(rules::fromFen(board, c.fen));
        rules::Move m;
        EXPECT_EQ(rules::findMove(board, c.move, m), c.legal) << c.fen << " " << c.move;
    }
}

// An engine process on pipes, in a scratch folder of its own for its log.
using Engine = EngineProcess;

void send(Engine& engine, const std::string& line) { engine.send(line + "\n"); }

enum Answer { MOVED, SILENT, GONE };

// Reads output up to the next "move " line: the move, or silence for
// `seconds`, or the end of the output.
Answer awaitMove(Engine& engine, std::string& move, double seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::string line;
    for (;;) {
        double left =
            std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return SILENT;
        if (!engine.readLine(line, left)) return engine.outputEnded() ? GONE : SILENT;
        if (line.rfind("move ", 0) == 0) {
            move = line.substr(5);
            return MOVED;
        }
    }
}

// Ends the session: the exit status, negative when the engine died of a signal.
int quit(Engine& engine) {
    send(engine, "quit");
    std::string rest;
    return engine.finish(rest);
}

enum Ending { MATE, STALEMATE, REPETITION, RECORD_FULL, ILLEGAL, CRASH, STALL, ENDINGS };
const char* const endingNames[ENDINGS] = {"mate",    "stalemate", "repetition", "record full",
                                          "illegal", "crash",     "stall"};

constexpr int RECORD_PLIES = 1000;  // the engine's game record

struct Tally {
    int games = 0;
    long movesChecked = 0;
    int endings[ENDINGS] = {};
};

// How the game stands for the side to move, or -1 while it goes on.
int finished(const rules::Board& board, std::map<std::string, int>& seen, int ply) {
    if (rules::legalMoves(board).empty()) return rules::inCheck(board) ? MATE : STALEMATE;
    if (++seen[rules::repetitionKey(board)] >= 3) return REPETITION;
    if (ply >= RECORD_PLIES) return RECORD_FULL;
    return -1;
}

// One game from a seeded random opening of a few legal moves. Odd games run one
// engine process playing both sides through "go"; even games run two engines,
// each told its colour, with every move passed on as a GUI would.
void playGame(int seed, Tally& tally) {
    std::mt19937 random(static_cast<unsigned>(seed) * 2654435761u + 17);
    // "time" figures: mostly a budget of 0 (one iteration a move), now and then 1 centisecond.
    int clock = random() % 30 == 0 ? 30 : 1;
    bool twoEngines = seed % 2 == 0;

    Engine first, second;
    Engine* engines[2] = {&first, twoEngines ? &second : &first};  // [white, black]
    std::vector<std::string> opening;
    rules::Board board = rules::startBoard();
    std::map<std::string, int> seen;
    int ply = 0, state = -1;
    for (int n = 2 + random() % 7; n > 0 && state < 0; n--) {
        std::vector<rules::Move> moves = rules::legalMoves(board);
        rules::Move m = moves[random() % moves.size()];
        opening.push_back(rules::moveText(m));
        rules::makeMove(board, m);
        state = finished(board, seen, ++ply);
    }
    for (Engine* e : {&first, &second}) {
        if (e == &second && !twoEngines) break;
        send(*e, "new");
        send(*e, "time " + std::to_string(clock));
        send(*e, "force");
        for (const std::string& m : opening) send(*e, m);
    }
    if (twoEngines)
        send(*engines[board.whiteToMove ? 1 : 0], board.whiteToMove ? "black" : "white");

    bool goNeeded = true;
    while (state < 0) {
        Engine* mover = engines[board.whiteToMove ? 0 : 1];
        if (goNeeded) send(*mover, "go");
        goNeeded = !twoEngines;
        std::string text;
        Answer answer = awaitMove(*mover, text, 30);
        rules::Move m;
        if (answer == GONE) {
            state = CRASH;
        } else if (answer == SILENT) {
            state = STALL;
        } else if (!rules::findMove(board, text, m)) {
            ADD_FAILURE() << "game " << seed << " ply " << ply << ": illegal " << text;
            state = ILLEGAL;
        } else {
            tally.movesChecked++;
            rules::makeMove(board, m);
            if (twoEngines) send(*engines[board.whiteToMove ? 0 : 1], text);
            state = finished(board, seen, ++ply);
        }
    }
    for (Engine* e : {&first, &second}) {
        if (e == &second && !twoEngines) break;
        int status = quit(*e);
        if (status != 1 && state != CRASH && state != STALL) {
            ADD_FAILURE() << "game " << seed << ": exit status " << status;
            state = CRASH;
        }
    }
    EXPECT_NE(state, CRASH) << "game " << seed << " ply " << ply;
    EXPECT_NE(state, STALL) << "game " << seed << " ply " << ply;
    tally.games++;
    tally.endings[state]++;
}

// TENBY_SELFPLAY_GAMES sets the number of games over all shards (a slower
// sanitizer build plays fewer, a long run by hand more).
int totalGames() {
    const char* figure = getenv("TENBY_SELFPLAY_GAMES");
    int games = figure ? atoi(figure) : 0;
    return games > 0 ? games : 300;
}

constexpr int SHARDS = 8;

class SelfPlayGames : public testing::TestWithParam<int> {};

TEST_P(SelfPlayGames, WholeGamesOnlyLegalMovesNoStall) {
    Tally tally;
    for (int game = GetParam(); game < totalGames(); game += SHARDS) playGame(game, tally);
    std::string summary = "games " + std::to_string(tally.games) + ", moves checked " +
                          std::to_string(tally.movesChecked);
    for (int e = 0; e < ENDINGS; e++)
        summary += std::string(", ") + endingNames[e] + " " + std::to_string(tally.endings[e]);
    printf("%s\n", summary.c_str());
    RecordProperty("summary", summary);
}

INSTANTIATE_TEST_SUITE_P(Shards, SelfPlayGames, testing::Range(0, SHARDS));

}  // namespace
