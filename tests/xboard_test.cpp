// Whole sessions of version 2 of the xboard protocol through the engine
// binary, driven as a GUI drives it. The test keeps the game as the GUI sees
// it on the independent referee: every move the engine sends and every
// variation it prints must be legal there, with the promotion letter.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine_process.h"
#include "fen_fixtures.h"
#include "rules_check.h"
#include "slowdown.h"

namespace {

const int ENGINE_EXIT_STATUS = 1;  // after "quit" and at end of input alike

// eboard reads no feature of the first line: the name and the features it
// reads come after it.
const char* const FEATURE_LINES[] = {
    "feature ping=1 playother=1 san=0 time=1 draw=0 sigint=0 reuse=1 analyze=1 colors=0 "
    "variants=\"normal\" name=0 nps=0 debug=1 memory=1 smp=1 exclude=0 "
    "option=\"MultiPV -spin 1 1 64\" option=\"UCI_LimitStrength -check 0\" "
    "option=\"UCI_Elo -spin 1400 600 1850\" option=\"Skill Level -spin 20 0 20\"",
    "feature myname=\"tenby 1.0\" setboard=1 usermove=0",
    "feature done=1",
};

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::vector<std::string> wordsOf(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream stream(text);
    for (std::string word; stream >> word;) words.push_back(word);
    return words;
}

bool isMoveText(const std::string& text) {
    return text.size() >= 4 && text[0] >= 'a' && text[0] <= 'h' && text[1] >= '1' &&
           text[1] <= '8' && text[2] >= 'a' && text[2] <= 'h' && text[3] >= '1' && text[3] <= '8';
}

// The engine's move as the GUI must read it: legal, and written exactly as
// the referee writes it, the promotion letter included.
bool exactMove(const rules::Board& board, const std::string& text, rules::Move& move) {
    return rules::findMove(board, text, move) && rules::moveText(move) == text;
}

// ---------------------------------------------------------------------------
// A GUI's side of a session: the lines it sends move its board as they must
// move the engine's, and each line the engine sends is checked and turned
// into a token for the case's pattern:
//   "~D S"       a thinking line of depth D and score S, its variation legal
//   "stat01"     an analysis status line, its move count right
//   "<end>"      the engine closed its output
//   anything else, verbatim.

class GuiSession {
public:
    explicit GuiSession() { history_.push_back(rules::startBoard()); }

    EngineProcess& engine() { return engine_; }
    const rules::Board& board() const { return history_.back(); }
    const std::string& faults() const { return faults_; }
    const std::deque<std::string>& refused() const { return refused_; }

    void send(const std::string& text) {
        recent_ = {board()};
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            follow(line);
            recent_.push_back(board());
        }
        engine_.send(text);
    }

    // The next line's token; false when none comes in time.
    bool next(std::string& token, double seconds) {
        if (ended_) return false;
        std::string line;
        if (!engine_.readLine(line, seconds)) {
            if (!engine_.outputEnded()) return false;
            ended_ = true;
            token = "<end>";
            return true;
        }
        token = tokenOf(line);
        return true;
    }

private:
    void fault(const std::string& text) { faults_ += text + "\n"; }

    // What a line sent does to the GUI's board.
    void follow(const std::string& line) {
        std::vector<std::string> words = wordsOf(line);
        if (words.empty()) return;
        const std::string& word = words[0];
        if (word == "new") {
            history_ = {rules::startBoard()};
        } else if (word == "setboard") {
            // Taken back if the engine refuses it.
            beforeSetboard_ = history_;
            rules::Board board;
            size_t fen =
                words.size() > 1 ? line.find(words[1], line.find("setboard") + 8) : line.size();
            if (rules::fromFen(board, line.substr(fen))) history_ = {board};
        } else if (word == "undo" || word == "remove") {
            for (int i = word == "undo" ? 1 : 2; i > 0 && history_.size() > 1; i--)
                history_.pop_back();
        } else if (word == "usermove" && words.size() > 1) {
            play(words[1]);
        } else if (isMoveText(word)) {
            play(word);
        }
    }

    // The letter of a promotion may come in either case.
    void play(const std::string& text) {
        std::string lower = text;
        for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        rules::Move move;
        if (!rules::findMove(board(), lower, move)) {
            refused_.push_back(text);
            return;
        }
        rules::Board after = board();
        rules::makeMove(after, move);
        history_.push_back(after);
    }

    // A variation must be legal from one of the boards the last lines sent
    // passed through: the engine may still be printing for an earlier one.
    bool legalLine(const std::vector<std::string>& moves) const {
        for (const rules::Board& root : recent_) {
            rules::Board board = root;
            bool legal = true;
            for (const std::string& text : moves) {
                rules::Move move;
                if (!exactMove(board, text, move)) {
                    legal = false;
                    break;
                }
                rules::makeMove(board, move);
            }
            if (legal) return true;
        }
        return false;
    }

    std::string thinkingToken(const std::smatch& field, const std::string& line) {
        int depth = std::stoi(field[1]), score = std::stoi(field[2]);
        std::vector<std::string> moves = wordsOf(field[5]);
        if (depth < 1 || depth > 15) fault("depth out of range: " + line);
        lastDepth_ = depth;
        if (moves.empty() || static_cast<int>(moves.size()) > 64)
            fault("variation empty or too long: " + line);
        if (std::abs(score) > 30000 && (std::abs(score) < 100001 || std::abs(score) > 100100))
            fault("score neither centipawns nor a mate: " + line);
        if (!legalLine(moves)) fault("variation not legal: " + line);
        return "~" + std::to_string(depth) + " " + std::to_string(score);
    }

    // The depth searched is one past the last thinking line, or the first;
    // the moves left no more than the root has.
    std::string statusToken(const std::smatch& field, const std::string& line) {
        size_t total = std::stoul(field[3]);
        int depth = std::stoi(field[1]);
        if (depth != 0 && depth != 2 && depth != lastDepth_ + 1 && depth != lastDepth_)
            fault("status line with a depth no thinking line leads to: " + line);
        if (std::stoul(field[2]) > total)
            fault("status line with more moves left than all: " + line);
        bool known = false;
        for (const rules::Board& board : recent_) known |= rules::legalMoves(board).size() == total;
        if (!known) fault("status line with a wrong move count: " + line);
        return "stat01";
    }

    std::string moveToken(const std::string& text, const std::string& line) {
        rules::Move move;
        if (!exactMove(board(), text, move)) {
            fault("move not legal or not written exactly: " + line);
            return line;
        }
        rules::Board after = board();
        rules::makeMove(after, move);
        history_.push_back(after);
        recent_ = {board()};
        return line;
    }

    std::string tokenOf(const std::string& line) {
        static const std::regex thinking(
            R"((\d+) (-?\d+) (\d+) (\d+)((?: [a-h][1-8][a-h][1-8][nbrq]?)+))");
        static const std::regex status(R"(stat01: \d+ \d+ (\d+) (\d+) (\d+))");
        static const std::regex move(R"(move (\S+))");
        static const std::regex illegal(R"(Illegal move: (\S+))");
        static const std::regex known(
            R"(feature .*|pong .*|Error \(.+\): .*|tellusererror Illegal position)");
        std::smatch field;
        if (std::regex_match(line, field, thinking)) return thinkingToken(field, line);
        if (std::regex_match(line, field, status)) return statusToken(field, line);
        if (std::regex_match(line, field, move)) return moveToken(field[1], line);
        if (std::regex_match(line, field, illegal)) {
            if (refused_.empty() || refused_.front() != field[1])
                fault("refused a move the referee plays: " + line);
            else
                refused_.pop_front();
            return line;
        }
        if (line == "tellusererror Illegal position") history_ = beforeSetboard_;
        if (!std::regex_match(line, known)) fault("line of no known kind: " + line);
        return line;
    }

    EngineProcess engine_;
    std::vector<rules::Board> history_;
    std::vector<rules::Board> beforeSetboard_;
    std::vector<rules::Board> recent_;
    int lastDepth_ = 0;  // of the last thinking line
    std::deque<std::string>
        refused_;  // moves the referee found illegal, awaiting the engine's word
    std::string faults_;
    bool ended_ = false;
};

// ---------------------------------------------------------------------------
// Sessions as a table: each step sends its lines, then reads until the
// tokens read form its pattern, one token a line.

struct Step {
    std::string send;  // "<close>" ends the engine's input
    std::string shape;
    double within = 20;  // seconds for the shape to be reached
    double atLeast = 0;
};

struct SessionCase {
    const char* name;
    std::vector<Step> steps;
};

const std::string THINKING = R"((~\d+ -?\d+\n)*)";
const std::string A_LINE = R"(~\d+ -?\d+\n)";
const std::string MOVE = R"(move \S+\n)";
const std::string DEPTH_TWO = R"(~2 -?\d+\n)";
const Step HANDSHAKE = {"xboard\nprotover 2\n", "(feature .*\n)+feature done=1\n"};

// The engine thinks on its own move for long, its first line is out.
const Step LONG_THINK = {"new\nst 30\ne2e4\n", A_LINE};

// Mate in two for White (1.Kb6 Kb8 2.Rh8# or 1.Kc7 Ka7 2.Ra1#); after
// 1.Kb6 Black's only move meets mate at once.
const char* const MATE_IN_TWO = "k7/8/2K5/8/8/8/8/7R w - - 0 1";
const char* const MATED_IN_ONE = "k7/8/1K6/8/8/8/8/7R b - - 0 1";
// Black's a-pawn promotes beside White's king: a knight checks it, a queen
// or a rook do not.
const char* const PAWN_TO_PROMOTE = "4k3/8/8/8/8/8/p7/2K5 b - - 0 1";
const char* const EN_PASSANT_ONLY_HERE = "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1";
// Castling through f1, which the rook on f8 sees, is illegal; to the queen side it is not.
const char* const CASTLING_THROUGH_ATTACK = "4kr2/8/8/8/8/8/8/R3K2R w KQ - 0 1";

const SessionCase SESSION_CASES[] = {
    {"PingAtOnceWhenIdle",
     {HANDSHAKE, {"ping 1\n", "pong 1\n"}, {"new\nforce\nping 2\n", "pong 2\n"}}},
    {"PingAfterTheAnswerToAMove",
     {HANDSHAKE, {"new\nst 0.3\ne2e4\nping 7\n", THINKING + MOVE + "pong 7\n"}}},
    {"PingAfterTheMoveOfGo",
     {HANDSHAKE, {"new\nforce\ne2e4\nst 0.3\ngo\nping 8\n", THINKING + MOVE + "pong 8\n"}}},
    {"PlayotherWaitsForTheOpponent",
     {HANDSHAKE,
      {"new\nforce\nplayother\nping 1\n", "pong 1\n"},
      {"st 0.2\nd2d4\n", THINKING + MOVE}}},
    {"RandomOpeningAtTheStart", {HANDSHAKE, {"new\ngo\n", "move (d2d4|e2e4)\n"}}},
    {"SetboardThenGo",
     {HANDSHAKE,
      {std::string("force\nsetboard ") + fens::PERFT_POSITION_2 + "\nst 0.3\ngo\n",
       THINKING + MOVE}}},
    {"SetboardPlaysMovesLegalOnlyThere",
     {HANDSHAKE,
      {std::string("force\nsetboard ") + EN_PASSANT_ONLY_HERE + "\ne5d6\nping 1\n", "pong 1\n"},
      {"st 0.2\ngo\n", THINKING + MOVE}}},
    {"SetboardBadLeavesThePosition",
     {HANDSHAKE,
      {"new\nforce\nsetboard 8/8/8/8/8/8/8/8 w - - 0 1\n", "tellusererror Illegal position\n"},
      {"setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1\n",
       "tellusererror Illegal position\n"},
      {"setboard\n", "tellusererror Illegal position\n"},
      {"e2e4\nping 1\n", "pong 1\n"},
      {std::string("setboard ") + EN_PASSANT_ONLY_HERE + "\nping 2\n", "pong 2\n"},
      {"setboard 4k3/8/8/3pP3/8/8/8/4K2K w - - 0 1\n", "tellusererror Illegal position\n"},
      {"setboard 4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1 and more\n", "tellusererror Illegal position\n"},
      {"e5d6\nping 3\n", "pong 3\n"}}},
    {"IllegalMovesRefused",
     {HANDSHAKE,
      {"new\nforce\ne2e5\ne7e5\ne1g1\ne2e4q\ne2e4\ne7e5\ng1g3\nping 1\n",
       "Illegal move: e2e5\nIllegal move: e7e5\nIllegal move: e1g1\nIllegal move: e2e4q\n"
       "Illegal move: g1g3\npong 1\n"},
      {"st 0.2\ngo\n", THINKING + MOVE}}},
    {"IllegalMoveStartsNoThink",
     {HANDSHAKE, {"new\ne2e5\nping 1\n", "Illegal move: e2e5\npong 1\n"}}},
    {"CastlingThroughAttackRefused",
     {HANDSHAKE,
      {std::string("force\nsetboard ") + CASTLING_THROUGH_ATTACK + "\ne1g1\ne1f1\ne1c1\nping 1\n",
       "Illegal move: e1g1\nIllegal move: e1f1\npong 1\n"},
      {"st 0.2\ngo\n", THINKING + MOVE}}},
    {"UnknownCommands",
     {HANDSHAKE,
      {"foo\nedit\nping 1\n",
       "Error \\(unknown command\\): foo\nError \\(unknown command\\): edit\npong 1\n"}}},
    // However many pieces the reader cuts a long line into, it is one line.
    {"LongUnknownLineAnsweredOnce",
     {HANDSHAKE,
      {std::string(100000, 'x') + "\nping 1\n", "Error \\(unknown command\\): x+\npong 1\n"}}},
    // Every command of the protocol that asks nothing of tenby, as GUIs send them.
    {"InformationGetsNoReply",
     {HANDSHAKE,
      {"accepted ping\nrejected san\ncomputer\nname Fairy-Max 5.0b\nrating 2000 1800\nrandom\n"
       "ics -\nhard\neasy\nponder off\npost\nnopost\ndraw\notim 100\ntime 100\nlevel 40 5 0\n?\n"
       ".\nexit\nresult 1/2-1/2 {agreed}\nwhite\nblack\nhint\nbk\nmemory 64\ncores 2\n"
       "egtpath syzygy /usr/share/syzygy\nlift e2\nput e4\nhover e4\n\nping 1\n",
       "pong 1\n"}}},
    // eboard's start of a game with the engine as White, colors=0 or not.
    {"WhiteThenGoPlaysWhite",
     {HANDSHAKE,
      {"nopost\nhard\nnew\nst 20\nwhite\ngo\n", "move (d2d4|e2e4)\n"},
      {"st 0.2\nblack\ne7e5\nping 1\n", THINKING + MOVE + "pong 1\n"}}},
    // Scid's opening lines before it analyses.
    {"ScidPonderOffThenAnalysis",
     {HANDSHAKE,
      {"ponder off\npost\nforce\nxboard\nprotover 2\nponder off\npost\n",
       "(feature .*\n)+feature done=1\n"},
      {std::string("setboard ") + fens::PERFT_POSITION_2 + "\nanalyze\n", DEPTH_TWO},
      {"exit\nping 1\n", THINKING + "pong 1\n"}}},
    {"UsermoveIsAMove",
     {HANDSHAKE,
      {"new\nforce\nusermove e2e4\nusermove e7e5\nusermove e7e5\nping 1\n",
       "Illegal move: e7e5\npong 1\n"},
      {"st 0.2\ngo\n", THINKING + MOVE}}},
    {"EnginePromotesWithTheLetter",
     {HANDSHAKE,
      {"force\nsetboard 8/4P3/8/8/8/k7/8/4K3 w - - 0 1\nsd 4\ngo\n", THINKING + "move e7e8q\n"}}},
    {"OpponentsKnightPromotionChecks",
     {HANDSHAKE,
      {std::string("force\nsetboard ") + PAWN_TO_PROMOTE + "\na2a1n\nst 0.2\ngo\n",
       THINKING + MOVE}}},
    {"OpponentsUpperCaseLetter",
     {HANDSHAKE,
      {std::string("force\nsetboard ") + PAWN_TO_PROMOTE + "\na2a1N\nst 0.2\ngo\n",
       THINKING + MOVE}}},
    {"OpponentsRookPromotion",
     {HANDSHAKE,
      {std::string("force\nsetboard ") + PAWN_TO_PROMOTE + "\na2a1r\nst 0.2\ngo\n",
       THINKING + MOVE}}},
    {"PromotionWithoutLetterQueens",
     {HANDSHAKE,
      {std::string("force\nsetboard ") + PAWN_TO_PROMOTE + "\na2a1\nst 0.2\ngo\n",
       THINKING + MOVE}}},
    {"PromotionToAKingRefused",
     {HANDSHAKE,
      {std::string("force\nsetboard ") + PAWN_TO_PROMOTE + "\na2a1k\nping 1\n",
       "Illegal move: a2a1k\npong 1\n"}}},
    {"MoveNow", {HANDSHAKE, LONG_THINK, {"?\n", THINKING + MOVE, 1}}},
    {"QuestionMarkWhenIdleIsIgnored", {HANDSHAKE, {"?\nping 1\n", "pong 1\n"}}},
    {"ResultEndsTheThinkWithNoMove",
     {HANDSHAKE,
      LONG_THINK,
      {"result 1-0 {adjudicated}\nping 2\n", THINKING + "pong 2\n", 1},
      {"ping 3\n", "pong 3\n"}}},
    {"ForceEndsTheThinkWithNoMove",
     {HANDSHAKE,
      LONG_THINK,
      {"force\nping 2\n", THINKING + "pong 2\n", 1},
      {"ping 3\n", "pong 3\n"}}},
    {"NewEndsTheThinkWithNoMove",
     {HANDSHAKE,
      LONG_THINK,
      {"new\nping 2\n", THINKING + "pong 2\n", 1},
      {"ping 3\n", "pong 3\n"},
      {"st 0.2\nd2d4\n", THINKING + MOVE}}},
    {"SetboardEndsTheThinkWithNoMove",
     {HANDSHAKE,
      LONG_THINK,
      {std::string("setboard ") + fens::PERFT_POSITION_2 + "\nping 2\n", THINKING + "pong 2\n", 1},
      {"ping 3\n", "pong 3\n"},
      {"st 0.2\ngo\n", THINKING + MOVE}}},
    // ThreadSanitizer holds an exit with a thread still reading for a second.
    {"QuitDuringAThink", {HANDSHAKE, LONG_THINK, {"quit\n", THINKING + "<end>\n", 3}}},
    {"EndOfInputDuringAThinkMovesNow",
     {HANDSHAKE, LONG_THINK, {"<close>", THINKING + MOVE + "<end>\n", 1}}},
    {"DepthLimit", {HANDSHAKE, {"new\nforce\ne2e4\nsd 3\ngo\n", "~2 -?\\d+\n~3 -?\\d+\n" + MOVE}}},
    {"DepthLimitOfOneSearchesTwoPlies",
     {HANDSHAKE, {"new\nforce\ne2e4\nsd 1\ngo\n", "~2 -?\\d+\n" + MOVE}}},
    {"NewClearsTheDepthLimit",
     {HANDSHAKE,
      {"sd 3\nnew\nforce\ne2e4\nlevel 40 0:30 0\ngo\n",
       THINKING + "~4 -?\\d+\n" + THINKING + MOVE}}},
    {"NewClearsTheMoveTime",
     {HANDSHAKE, {"level 40 0:03 0\nst 30\nnew\nforce\ne2e4\ngo\n", THINKING + MOVE, 1}}},
    {"FixedTimeAMove", {HANDSHAKE, {"new\nforce\ne2e4\nst 0.5\ngo\n", THINKING + MOVE, 1, 0.3}}},
    {"ThirtiethOfTheClock",
     {HANDSHAKE, {"new\nforce\ne2e4\nlevel 40 5 0\ntime 300\ngo\n", THINKING + MOVE, 0.4, 0.04}}},
    {"LevelInMinutesAndSeconds",
     {HANDSHAKE, {"new\nforce\ne2e4\nlevel 40 0:06 0\ngo\n", THINKING + MOVE, 0.6, 0.09}}},
    {"LevelWithAFractionalIncrement",
     {HANDSHAKE, {"new\nforce\ne2e4\nlevel 0 0:03 0.2\ngo\n", THINKING + MOVE, 0.8, 0.14}}},
    {"AnalysisWithStatusMovesAndExit",
     {HANDSHAKE,
      {"new\nforce\ne2e4\nanalyze\n", DEPTH_TWO},
      {".\n", THINKING + "stat01\n"},
      {"e7e5\n", THINKING + DEPTH_TWO},
      {".\n", THINKING + "stat01\n"},
      {"undo\n", THINKING + DEPTH_TWO},
      {"ping 4\n", THINKING + "pong 4\n"},
      {std::string("setboard ") + fens::PERFT_POSITION_2 + "\n", THINKING + DEPTH_TWO},
      {"new\n", THINKING + DEPTH_TWO},
      {"exit\nping 5\n", THINKING + "pong 5\n"},
      {"ping 6\n", "pong 6\n"}}},
    {"AnalysisUndoesMovesMadeInIt",
     {HANDSHAKE,
      {"new\nforce\nanalyze\n", DEPTH_TWO},
      {"e2e4\ne7e5\ng1f3\nundo\nundo\n", THINKING + DEPTH_TWO},
      {"exit\nping 1\n", THINKING + "pong 1\n"}}},
    {"MateInTwo",
     {HANDSHAKE,
      {std::string("force\nsetboard ") + MATE_IN_TWO + "\nsd 8\ngo\n",
       THINKING + "~\\d+ 100002\n" + MOVE}}},
    {"MatedInOne",
     {HANDSHAKE,
      {std::string("force\nsetboard ") + MATED_IN_ONE + "\nsd 8\ngo\n",
       THINKING + "~\\d+ -100001\nmove a8b8\n"}}},
    {"MateInTwoAnalysed",
     {HANDSHAKE,
      {std::string("force\nsetboard ") + MATE_IN_TWO + "\nanalyze\n", THINKING + "~\\d+ 100002\n"},
      {"exit\nping 1\n", THINKING + "pong 1\n"}}},
    {"ProtoverOneStaysVersionOne",
     {{"xboard\nprotover 1\nnew\ngo\n", "move (d2d4|e2e4)\n"},
      {"ping 1\nfoo\n", ""},
      {"<close>", "<end>\n"}}},
};

void PrintTo(const SessionCase& session, std::ostream* out) { *out << session.name; }

class Session : public testing::TestWithParam<SessionCase> {};

TEST_P(Session, Runs) {
    GuiSession session;
    ASSERT_TRUE(session.engine().started());
    int number = 0;
    for (const Step& step : GetParam().steps) {
        SCOPED_TRACE("step " + std::to_string(++number) + ": " + step.send);
        auto start = std::chrono::steady_clock::now();
        if (step.send == "<close>")
            session.engine().closeInput();
        else
            session.send(step.send);
        std::regex shape(step.shape);
        std::string tokens, token;
        while (!std::regex_match(tokens, shape)) {
            double left = step.within - secondsSince(start);
            if (left <= 0 || !session.next(token, left)) break;
            tokens += token + "\n";
        }
        double taken = secondsSince(start);
        ASSERT_TRUE(std::regex_match(tokens, shape)) << "read in " << taken << " s:\n" << tokens;
        EXPECT_GE(taken, step.atLeast);
    }
    std::string rest;
    EXPECT_EQ(session.engine().finish(rest), ENGINE_EXIT_STATUS);
    EXPECT_EQ(session.faults(), "");
    EXPECT_TRUE(session.refused().empty())
        << "an illegal move got no answer: " << session.refused().front();
}

INSTANTIATE_TEST_SUITE_P(Xboard, Session, testing::ValuesIn(SESSION_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------

TEST(XboardHandshake, FeaturesAtOnceEndingWithDone) {
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    auto start = std::chrono::steady_clock::now();
    engine.send("xboard\nprotover 2\n");
    for (const char* expected : FEATURE_LINES) {
        std::string line;
        ASSERT_TRUE(engine.readLine(line, 1));
        EXPECT_EQ(line, expected);
    }
    EXPECT_LT(secondsSince(start), 0.1 * slowdown());
    std::string rest;
    EXPECT_EQ(engine.finish(rest), ENGINE_EXIT_STATUS);
    EXPECT_EQ(rest, "");
}

// The log keeps the entries of version 1: every line read, each move taken
// with the board after it, each think's summary, each move sent.
TEST(XboardLog, KeepsEveryLineMoveBoardAndSummary) {
    GuiSession session;
    ASSERT_TRUE(session.engine().started());
    std::string token;
    session.send("xboard\nprotover 2\nnew\nst 30\ne2e4\n");
    do {
        ASSERT_TRUE(session.next(token, 20));
    } while (token[0] != '~');
    session.send("?\n");
    do {
        ASSERT_TRUE(session.next(token, 20));
    } while (token.rfind("move ", 0) != 0);
    session.send("force\nanalyze\n");
    do {
        ASSERT_TRUE(session.next(token, 20));
    } while (token[0] != '~');
    session.send(".\n");
    do {
        ASSERT_TRUE(session.next(token, 20));
    } while (token != "stat01");
    session.send("exit\nquit\n");
    std::string rest;
    EXPECT_EQ(session.engine().finish(rest), ENGINE_EXIT_STATUS);
    EXPECT_EQ(session.faults(), "");

    const std::string board = R"((( [.pnbrqkPNBRQK] ){8}\n){8}\d+, \d+ : PCSq: -?\d+\n\n)";
    const std::string summary = R"(Eval: -?\d+  Nodes \d+  Time \d+  NPS \d+\n)";
    std::regex expected(
        "> xboard\n\n> protover 2\n\n> new\n\n> st 30\n\n> e2e4\n\nGotMove> e2e4\n\n" + board +
        "> \\?\n\n" + summary + "sent> move [a-h][1-8][a-h][1-8]\n\n" + board +
        "> force\n\n> analyze\n\n> \\.\n\n" + summary + "> exit\n\n> quit\n\n");
    std::string log = session.engine().log();
    EXPECT_TRUE(std::regex_match(log, expected)) << log;
}

// The unsearched first move of a game: its summary tells no nodes, in about
// no time.
TEST(XboardLog, OpeningMoveSummaryTellsItsOwnTime) {
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    engine.send("xboard\nprotover 2\nnew\ngo\n");
    std::string line;
    while (engine.readLine(line, 10) && line.rfind("move ", 0) != 0) {
    }
    ASSERT_EQ(line.rfind("move ", 0), 0u) << line;
    engine.send("quit\n");
    std::string rest;
    EXPECT_EQ(engine.finish(rest), ENGINE_EXIT_STATUS);
    std::smatch field;
    std::string log = engine.log();
    ASSERT_TRUE(std::regex_search(log, field,
                                  std::regex(R"(Eval: -?\d+  Nodes (\d+)  Time (\d+)  NPS \d+)")))
        << log;
    EXPECT_EQ(field[1], "0");
    EXPECT_LT(std::stoll(field[2]), 100000) << "microseconds";
}

// ---------------------------------------------------------------------------
// Whole games at fast time controls against a second engine that answers at
// a shallow fixed depth, the test keeping the first engine's clock as a GUI
// does, from the moment a move is sent until the answer is read: it must
// never run out.

struct ClockCase {
    const char* name;
    const char* level;
    double sessionSeconds;
    int movesPerSession;  // 0: the whole game
    double incrementSeconds;
    int plies;  // the game is cut off here
};

const ClockCase CLOCK_CASES[] = {
    {"FortyMovesInFourSeconds", "level 40 0:04 0", 4, 40, 0, 100},
    {"OneSecondAndATenthAMove", "level 0 0:01 0.1", 1, 0, 0.1, 60},
};

void PrintTo(const ClockCase& clock, std::ostream* out) { *out << clock.name; }

bool readMove(EngineProcess& engine, std::string& move) {
    for (std::string line; engine.readLine(line, 20);) {
        if (line.rfind("move ", 0) == 0) {
            move = line.substr(5);
            return true;
        }
    }
    return false;
}

class Clock : public testing::TestWithParam<ClockCase> {};

TEST_P(Clock, NeverOut) {
    const ClockCase& c = GetParam();
    GuiSession session;      // Black, on the clock
    EngineProcess opponent;  // White
    ASSERT_TRUE(session.engine().started() && opponent.started());
    session.send(std::string("xboard\nprotover 2\nnew\n") + c.level + "\npost\n");
    opponent.send("xboard\nprotover 2\nnew\nsd 2\nnopost\ngo\n");
    double clock = c.sessionSeconds, lowest = clock;
    int engineMoves = 0;
    std::string move, token;
    for (int ply = 0; ply < c.plies; ply += 2) {
        ASSERT_TRUE(readMove(opponent, move)) << "the opponent gave no move";
        long centiseconds = static_cast<long>(clock * 100);
        session.send("time " + std::to_string(centiseconds) + "\notim 1000\n" + move + "\n");
        ASSERT_TRUE(session.refused().empty()) << "the opponent's move is not legal: " << move;
        if (rules::legalMoves(session.board()).empty()) break;
        auto start = std::chrono::steady_clock::now();
        do {
            ASSERT_TRUE(session.next(token, clock + 1)) << "no move after " << ply + 1 << " plies";
        } while (token.rfind("move ", 0) != 0);
        clock -= secondsSince(start);
        lowest = std::min(lowest, clock);
        ASSERT_GT(clock, 0) << "out of time at move " << engineMoves + 1;
        clock += c.incrementSeconds;
        if (c.movesPerSession > 0 && ++engineMoves % c.movesPerSession == 0)
            clock += c.sessionSeconds;
        if (rules::legalMoves(session.board()).empty()) break;
        opponent.send(token.substr(5) + "\n");
    }
    session.send("result * {cut off}\nforce\nquit\n");
    std::string rest;
    EXPECT_EQ(session.engine().finish(rest), ENGINE_EXIT_STATUS);
    EXPECT_EQ(session.faults(), "");
    RecordProperty("lowest_clock_ms", static_cast<int>(lowest * 1000));
}

INSTANTIATE_TEST_SUITE_P(Xboard, Clock, testing::ValuesIn(CLOCK_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Protocol 2 on several cores: a move asked for with "?" right after the think
// starts is sent, every helper having stopped, and a ping after it answered.
TEST(XboardCores, MoveNowAtOnceEndsEveryThread) {
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    engine.send("xboard\nprotover 2\ncores 8\nnew\nforce\ne2e4\nst 5\n");
    for (int i = 0; i < 100; i++) {
        engine.send("go\n?\n");
        std::string move;
        ASSERT_TRUE(readMove(engine, move)) << "no move in think " << i + 1;
        engine.send("force\nundo\n");
    }
    engine.send("ping 9\n");
    std::string line;
    while (engine.readLine(line, 1) && line != "pong 9") {
    }
    EXPECT_EQ(line, "pong 9");
}

}  // namespace
