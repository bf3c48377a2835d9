// Input no GUI should send but some will: moves that break every rule,
// games longer than the record, absurd clock figures, odd bytes and line
// ends, and a log that cannot be written. The engine trusts every move; none
// of this may lead it out of its tables or stop it answering.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/fen.h"
#include "board/game.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "frontend/commandloop.h"
#include "frontend/log.h"
#include "frontend/output.h"
#include "engine_process.h"
#include "rules_check.h"
#include "board/keys.h"
#include "search/search.h"
#include "search/seams.h"
#include "search/think.h"
#include "search/transtable.h"
#include "frontend/freshengine.h"
#include "search_fixtures.h"

namespace {

// The state a freshly started engine has, so that each case stands alone
// whatever ran before it in this process.
void freshEngine() {
    startFreshEngine();
    logEnabled = false;
}

// What `run` sends, thinking lines and "move " lines, caught through the
// engine's output seam.
template <class Action>
std::string standardOutputOf(Action run) {
    FILE* captured = tmpfile();
    EngineSeams seams = engineSeams();
    EngineSeams catching = seams;
    catching.output = captured;
    setEngineSeams(catching);
    run();
    setEngineSeams(seams);
    std::string output;
    rewind(captured);
    for (int c; (c = fgetc(captured)) != EOF;) output += static_cast<char>(c);
    fclose(captured);
    return output;
}

// How the last run of the loop left its game.
RunEnd lastRun;

// Runs the command loop on `input` exactly as the engine runs it on its
// standard input, and returns what it wrote to standard output.
std::string runLoop(const std::string& input) {
    std::string bytes = input;
    return standardOutputOf([&] {
        FILE* stream = fmemopen(bytes.data(), bytes.size(), "r");
        lastRun = commandLoop(stream);
        fclose(stream);
    });
}

std::vector<std::string> sentMoves(const std::string& output) {
    std::vector<std::string> moves;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("move ", 0) == 0) moves.push_back(line.substr(5));
    return moves;
}

Move moveOf(const std::string& text) {
    Move move = 0;
    EXPECT_TRUE(parseMove(text.c_str(), move)) << text;
    return move;
}

bool borderIntact(const Position& position) {
    for (int square = 0; square < BOARD_SIZE; square++) {
        bool playable = square >= 21 && square <= 98 && square % 10 >= 1 && square % 10 <= 8;
        if (!playable && position.board[square] != OFFBOARD) return false;
    }
    return true;
}

// The game stands where its record says, and the key history holds its key.
void expectGameConsistent(const char* name) {
    Position replayed;
    replayGame(replayed, lastRun.game.gamePly);
    EXPECT_EQ(memcmp(&replayed, &lastRun.game, sizeof replayed), 0) << name;
    if (lastRun.game.gamePly > 0) {
        EXPECT_EQ(hashHistory[lastRun.game.gamePly], positionKey(lastRun.game)) << name;
    }
    EXPECT_TRUE(borderIntact(lastRun.game)) << name;
}

// --- More moves than a move list holds ---------------------------------------

TEST(BadInput, MoveListNeverOverflows) {
    freshEngine();
    // 29 queens round the rim: 279 pseudo-legal moves, more than a list holds.
    // No game gets there, since a move never adds a man, but the list's bound
    // must not rest on that. Black's king stands attacked, which only an
    // illegal black move leaves: set up with black to move, then white is
    // given the move.
    const char* fen = "QQQQQQQk/Q6Q/Q6Q/Q3Q2Q/Q6Q/Q6Q/Q6Q/KQQQQQQQ b - - 0 1";
    Position position;
    resetGame(position);
    FenCounters counters;
    ASSERT_EQ(parseFen(position, counters, fen), nullptr);
    position.sideToMove = WHITE;
    rules::Board board;
    ASSERT_TRUE(rules::fromFen(board, fen));
    board.whiteToMove = true;
    std::set<std::string> real;
    for (const rules::Move& m : rules::legalMoves(board)) real.insert(rules::moveText(m));
    ASSERT_GT(real.size(), static_cast<size_t>(MAX_MOVES));

    struct Guarded {
        MoveList list;
        Move after[64];
    } guarded;
    memset(&guarded, 0x5a, sizeof guarded);
    generateMoves(guarded.list, position, 0);
    EXPECT_EQ(guarded.list.count, MAX_MOVES);
    for (Move m : guarded.after) EXPECT_EQ(static_cast<uint32_t>(m), 0x5a5a5a5au);
    std::set<std::string> seen;
    for (int i = 0; i < guarded.list.count; i++) {
        char text[5];
        formatMove(guarded.list.moves[i], text);
        EXPECT_TRUE(real.count(text)) << text;
        EXPECT_TRUE(seen.insert(text).second) << "twice: " << text;
    }

    // And the search over such lists plays one of the real moves.
    position.gamePly = 2;
    Move chosen = 0;
    standardOutputOf([&] { chosen = searchtests::thinkToDepth(position, 3).move; });
    char text[5];
    formatMove(chosen, text);
    EXPECT_TRUE(real.count(text)) << text;
}

// --- The game record's bound ------------------------------------------------

// Knights out and back: a line of any length that never touches a pawn.
std::string shuffles(int count) {
    const char* cycle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    std::string lines;
    for (int i = 0; i < count; i++) lines += std::string(cycle[i % 4]) + "\n";
    return lines;
}

struct RecordCase {
    const char* name;
    std::string input;
    int plies;  // where the game must stand after the session
    int engineMoves;
};

TEST(BadInput, GameRecordBoundHoldsUnderForceAndTakeBack) {
    const std::string force = "new\nforce\n";
    const RecordCase cases[] = {
        {"force play past the record", force + shuffles(1200), VERSION_ONE_GAME_MOVES, 0},
        {"go with the record full", force + shuffles(1000) + "go\n\n\n", VERSION_ONE_GAME_MOVES, 0},
        {"engine fills the last slot, then stops", force + shuffles(998) + "go\nf6g8\n\n",
         VERSION_ONE_GAME_MOVES, 1},
        {"undo below the bound, the engine plays on", force + shuffles(1004) + "undo\ngo\n",
         VERSION_ONE_GAME_MOVES, 1},
        {"take-backs at the bound, then more moves",
         force + shuffles(1000) + "remove\nremove\nundo\n" + shuffles(40), VERSION_ONE_GAME_MOVES,
         0},
        {"a new game after a full one", force + shuffles(1000) + "new\ne2e4\n", 2, 1},
        {"undo and remove far beyond the start",
         force + shuffles(3) + "remove\nremove\nundo\nundo\n", 0, 0},
    };
    for (const RecordCase& c : cases) {
        freshEngine();
        std::string output = runLoop(c.input);
        EXPECT_EQ(lastRun.game.gamePly, c.plies) << c.name;
        EXPECT_EQ(static_cast<int>(sentMoves(output).size()), c.engineMoves) << c.name;
        expectGameConsistent(c.name);
    }
}

// --- Kings captured or displaced by moves nobody checks ---------------------

struct KingCase {
    const char* name;
    const char* moves;  // played in force mode, one a line
};

const KingCase kingCases[] = {
    {"the white queen takes the black king", "e2e4 e7e5 d1h5 b8c6 h5f7 g8f6 f7e8"},
    {"the black queen takes the white king", "e2e4 e7e5 f2f3 d8h4 g2g3 h4e1"},
    {"both kings taken", "e1e8 d8e8"},
    {"a king takes its own queen", "e1d1 e8d8"},
    {"a king leaps into the enemy camp", "e1e7 e8e2"},
    {"kings side by side", "e1e4 e8e5"},
    {"a man from an empty square lands on the king", "e4e8 e5e1"},
    {"a castling king takes its own men", "e1g1 e8c8"},
    {"a castling king aims its rook off the board", "e1c1 a7a6 c1a1 b7b6"},
    {"a king castles from a foreign square", "e1c3 e8c6 c3e3 c6e6"},
    {"an en-passant capture from an empty square removes the king", "f1b5 a7a6 e2e4 f1e3"},
    {"the same square twice", "e1e1 e8e8 d1d1"},
};

// The engine then plays on for either side, four thinks in all.
TEST(BadInput, KingGoneOrDisplacedThenGo) {
    for (const KingCase& c : kingCases) {
        for (const char* budget : {"time 3", "time 30"}) {
            freshEngine();
            std::string input = std::string("new\n") + budget + "\nforce\n";
            std::istringstream moves(c.moves);
            for (std::string m; moves >> m;) input += m + "\n";
            runLoop(input);
            const int plies = lastRun.game.gamePly;
            freshEngine();
            std::vector<std::string> sent = sentMoves(runLoop(input + "go\ngo\ngo\ngo\n"));
            ASSERT_LE(sent.size(), 4u) << c.name;
            EXPECT_EQ(lastRun.game.gamePly, plies + static_cast<int>(sent.size())) << c.name;
            EXPECT_TRUE(borderIntact(lastRun.game)) << c.name;
            // Each move sent is one of the engine's own in the position it met.
            for (size_t k = 0; k < sent.size(); k++) {
                Position before;
                replayGame(before, plies + static_cast<int>(k));
                MoveList list;
                generateMoves(list, before, 0);
                bool found = false;
                for (int i = 0; i < list.count; i++) {
                    char text[5];
                    formatMove(list.moves[i], text);
                    found |= sent[k] == text;
                }
                EXPECT_TRUE(found) << c.name << ": " << sent[k];
            }
        }
    }
}

// --- Clock figures of any size ----------------------------------------------

struct ClockCase {
    const char* lines;
    int clock, increment, budget;
};

TEST(BadInput, ClockFiguresSaturateAndTheBudgetClamps) {
    const ClockCase cases[] = {
        {"time 99999999999999999999999\n", INT_MAX, 0, INT_MAX},
        {"time -99999999999999999999999\n", INT_MIN, 0, INT_MIN},
        {"time 2147483647\n", INT_MAX, 0, INT_MAX},
        {"time -2147483648\n", INT_MIN, 0, INT_MIN},
        {"time 000000000000000000000000000000036000\n", 36000, 0, 12000000},
        {"time +600\n", 600, 0, 200000},
        {"time 90x\n", 90, 0, 30000},
        {"time 900\ntime x\n", 900, 0, 300000},
        {"level 40 5 2147483647\ntime 3000\n", 3000, INT_MAX, INT_MAX},
        {"level 40 5 -99999999999\ntime 3000\n", 3000, INT_MIN, INT_MIN},
        {"level 0 0 2147\ntime 0\n", 0, 2147, 2147000000},
        {"level 0 0 2147\ntime 14490\n", 14490, 2147, INT_MAX},
        {"level 0 0 -2147\ntime -14490\n", -14490, -2147, INT_MIN},
        {"level 40 0:30 7\ntime 600\n", 600, 0, 200000},
        {" time 600\n", 0, 0, 0},
    };
    for (const ClockCase& c : cases) {
        freshEngine();
        runLoop(std::string("new\nforce\n") + c.lines);
        EXPECT_EQ(lastRun.clock.clockTime, c.clock) << c.lines;
        EXPECT_EQ(lastRun.clock.timeIncrement, c.increment) << c.lines;
        EXPECT_EQ(lastRun.clock.moveBudget, c.budget) << c.lines;
    }
}

TEST(BadInput, ANegativeBudgetStillGivesAMove) {
    freshEngine();
    std::string output = runLoop("new\ntime -99999999999\nlevel 1 1 -99999999999\ntime 5\ne2e4\n");
    std::vector<std::string> sent = sentMoves(output);
    ASSERT_EQ(sent.size(), 1u);
    rules::Board board = rules::startBoard();
    rules::Move m;
    ASSERT_TRUE(rules::findMove(board, "e2e4", m));
    rules::makeMove(board, m);
    EXPECT_TRUE(rules::findMove(board, sent[0], m)) << sent[0];
}

// --- Odd bytes, line ends and lengths ---------------------------------------

struct LineCase {
    const char* name;
    std::string input;
    std::vector<std::string> played;  // the moves the game must hold, as parsed
    int side;                         // engineSide afterwards
};

std::string text(const char* bytes, size_t size) { return std::string(bytes, size); }

TEST(BadInput, OddBytesAndLinesReadAsTheLoopDefines) {
    const std::string x998(998, 'x'), x999(999, 'x'), blanks999(999, ' '), blanks998(998, ' ');
    const LineCase cases[] = {
        {"CR LF line ends", "force\r\ne2e4\r\nd7d5\r\n", {"e2e4", "d7d5"}, NO_SIDE},
        {"a lone CR ends no line", "force\re2e4\r", {}, NO_SIDE},
        {"CR as the fifth character gives a queen", "force\ne7e8\r\n", {"e7e8q"}, NO_SIDE},
        {"a knight letter before CR", "force\ne2e4\ne7e8n\r\n", {"e2e4", "e7e8n"}, NO_SIDE},
        {"new with CR", "force\ne2e4\nnew\r\nforce\r\nd2d4\r\n", {"d2d4"}, NO_SIDE},
        {"white with CR", "force\r\nwhite\r\n", {}, WHITE},
        {"undo with CR", "force\ne2e4\ne7e5\nundo\r\n", {"e2e4"}, NO_SIDE},
        {"a NUL hides the rest of the line", text("force\ne2e4\0d2d4\n", 16), {"e2e4"}, NO_SIDE},
        {"a NUL first: no move", text("force\n\0e2e4\n", 12), {}, NO_SIDE},
        {"a NUL inside the squares", text("force\ne2\0e4\n", 12), {}, NO_SIDE},
        {"a NUL as the fifth character", text("force\ne7e8\0n\n", 13), {"e7e8q"}, NO_SIDE},
        {"a NUL ends the input", text("force\ne2e4\0", 11), {"e2e4"}, NO_SIDE},
        {"NULs only", text("\0\0\0\n\0\n", 6), {}, BLACK},
        {"high bytes", "force\n\xff\xfe\xfd\ne2e4\xff\n\x80", {"e2e4"}, NO_SIDE},
        {"a move after 999 characters starts a piece",
         "force\n" + x999 + "e2e4\n",
         {"e2e4"},
         NO_SIDE},
        {"a move split across two pieces", "force\n" + x998 + "e2e4\n", {}, NO_SIDE},
        {"a command word after 999 blanks", "force\n" + blanks999 + "white\n", {}, WHITE},
        {"a command word split across two pieces", "force\n" + blanks998 + "white\n", {}, NO_SIDE},
        {"end of input inside a move", "force\ne2e4\ne7e", {"e2e4"}, NO_SIDE},
        {"end of input right after a move", "force\ne2e4", {"e2e4"}, NO_SIDE},
        {"quit without a line end", "force\ne2e4\nquit", {"e2e4"}, NO_SIDE},
        {"nothing after quit counts", "force\ne2e4\nquit\nd7d5\nwhite\n", {"e2e4"}, NO_SIDE},
        {"a command word longer than any", "force\nforceforceforceforce\nwhite\n", {}, WHITE},
    };
    for (const LineCase& c : cases) {
        freshEngine();
        std::string output = runLoop(c.input);
        EXPECT_EQ(output, "") << c.name;
        Position expected;
        resetGame(expected);
        for (const std::string& m : c.played) makeMove(expected, moveOf(m));
        EXPECT_EQ(memcmp(&expected, &lastRun.game, sizeof expected), 0) << c.name;
        for (size_t i = 0; i < c.played.size(); i++)
            EXPECT_EQ(gameMoves[i], moveOf(c.played[i])) << c.name;
        EXPECT_EQ(lastRun.engineSide, c.side) << c.name;
    }
}

TEST(BadInput, LongLineOfDigitsSaturatesTheClock) {
    freshEngine();
    runLoop("force\ntime " + std::string(1200, '9') + "\n");
    EXPECT_EQ(lastRun.clock.clockTime, INT_MAX);
    EXPECT_EQ(lastRun.clock.moveBudget, INT_MAX);
}

// --- A log that cannot be written, through the real binary ------------------

// Runs `binary` in the prepared `folder` on the whole `input`; with
// `asNobody` it gives up root first, so that a read-only folder really is
// read-only to it.
SessionResult runBinary(const std::string& binary, const std::string& folder,
                        const std::string& input, bool asNobody) {
    ProcessSetup setup;
    setup.binary = binary;
    setup.folder = folder;
    setup.asNobody = asNobody;
    return runSession(setup, input, 30);
}

// Thinking lines without their clock field, the one thing that varies.
std::string withoutTimes(const std::string& output) {
    std::istringstream lines(output);
    std::string result;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string depth, score, time, rest;
        if (line.rfind("move ", 0) != 0 && fields >> depth >> score >> time &&
            std::getline(fields, rest))
            line = depth + " " + score + rest;
        result += line + "\n";
    }
    return result;
}

std::string scratchFolder() {
    char pattern[] = "/tmp/tenby-badinput-XXXXXX";
    return mkdtemp(pattern) ? pattern : "";
}

TEST(BadInput, UnwritableLogLosesNothingElse) {
    // Two mates in one, found and stopped by the mate rule at the first
    // iteration, so every line but the clock field is the same in every run.
    const std::string session =
        "new\ntime 100000\nforce\ne2e4\ne7e5\nf1c4\nb8c6\nd1h5\ng8f6\ngo\n"
        "new\nforce\nf2f3\ne7e5\ng2g4\ngo\nquit\n";
    SessionResult reference = runSession(session, 30);
    EXPECT_EQ(reference.status, 1);
    EXPECT_EQ(sentMoves(reference.output), (std::vector<std::string>{"h5f7", "d8h4"}));
    EXPECT_NE(reference.log.find("sent> move d8h4"), std::string::npos);

    // A read-only folder must be read-only to the engine, so a root run drops
    // to an unprivileged user, with a copy of the engine inside the folder in
    // case the build is out of that user's reach.
    const bool dropRoot = geteuid() == 0;
    struct Blocked {
        const char* name;
        void (*prepare)(const std::string& folder);
        bool readOnly;
    };
    const Blocked blocked[] = {
        {"a folder named outlog.txt",
         [](const std::string& f) { mkdir((f + "/outlog.txt").c_str(), 0755); }, false},
        {"outlog.txt pointing into a missing folder",
         [](const std::string& f) {
             (void)!symlink("missing/outlog.txt", (f + "/outlog.txt").c_str());
         },
         false},
        {"a read-only folder",
         [](const std::string& f) {
             std::filesystem::copy_file(TENBY_BINARY, f + "/tenby");
             chmod(f.c_str(), 0555);
         },
         true},
    };
    for (const Blocked& b : blocked) {
        std::string folder = scratchFolder();
        ASSERT_FALSE(folder.empty());
        b.prepare(folder);
        std::string binary = b.readOnly ? folder + "/tenby" : TENBY_BINARY;
        SessionResult run = runBinary(binary, folder, session, b.readOnly && dropRoot);
        EXPECT_EQ(run.status, 1) << b.name;
        EXPECT_EQ(withoutTimes(run.output), withoutTimes(reference.output)) << b.name;
        struct stat info;
        bool fileWritten =
            stat((folder + "/outlog.txt").c_str(), &info) == 0 && S_ISREG(info.st_mode);
        EXPECT_FALSE(fileWritten) << b.name;
        chmod(folder.c_str(), 0755);
        std::filesystem::remove_all(folder);
    }
}

}  // namespace

// --- A fresh engine ------------------------------------------------------------

namespace {

// The output with every time it tells left out: what the searches did.
std::string whatSearchesDid(const std::string& output) {
    static const std::regex uciTimes(" (time|nps) \\d+");
    static const std::regex thinkingTime("^(\\d+ -?\\d+) \\d+ ");
    std::istringstream lines(output);
    std::string kept;
    for (std::string line; std::getline(lines, line);)
        kept +=
            std::regex_replace(std::regex_replace(line, uciTimes, ""), thinkingTime, "$1 ") + "\n";
    return kept;
}

// After a fresh engine the loop runs as a freshly started process: no setting
// of the run before it stays, so that a fuzz input replays alone.
TEST(FreshEngine, ForgetsTheSettingsOfTheRunBefore) {
    const struct {
        const char* name;
        const char* settings;
        const char* run;
    } cases[] = {
        {"uci", "uci\nsetoption name MultiPV value 3\n",
         "uci\nposition startpos moves e2e4\ngo depth 3\n"},
        {"protocol 2", "xboard\nprotover 2\noption MultiPV=3\n",
         "xboard\nprotover 2\nnew\nforce\ne2e4\nsd 3\ngo\n"},
    };
    for (const auto& c : cases) {
        freshEngine();
        std::string alone = whatSearchesDid(runLoop(c.run));
        freshEngine();
        runLoop(c.settings);
        freshEngine();
        EXPECT_EQ(whatSearchesDid(runLoop(c.run)), alone) << c.name;
    }
}

}  // namespace
