// Randomized sessions through the real binary, in UCI and in protocol 2, as
// impatient GUIs drive it: up to eight threads, pondering and ponder hits,
// every option and table size at random moments during searches, garbage
// lines, stops, "?" and moves early and late in a think. Each session is
// judged as it runs by the independent referee: exactly one best move per
// search, legal where the search stood, its ponder move legal after it; every
// "isready" and "ping" answered within a second; nothing after "quit", and
// exit status 1. Threads that start and stop at random moments are what
// ThreadSanitizer cannot judge: a stop lost between them hangs the engine,
// and only a session that waits for its answer sees it.
//
// TENBY_STRESS_SEED (a number, or "day" for the date's), TENBY_STRESS_SESSIONS
// (a protocol's sessions, spread over its shards), TENBY_STRESS_SECONDS (no
// session starts after this long), TENBY_STRESS_SESSION (that session alone,
// to replay a failure) and TENBY_STRESS_FAILURES (a shard stops after this
// many, 3 by default) choose what runs; every failure prints its seed, its
// session and the input it sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <deque>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine_process.h"
#include "tests/rules_check.h"
#include "tests/slowdown.h"

namespace {

const int ENGINE_EXIT_STATUS = 1;
const int SHARDS = 8;
const int DEFAULT_SESSIONS = 16;  // a protocol's, in `make test`
const uint64_t DEFAULT_SEED = 1;

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// ---------------------------------------------------------------------------
// What runs.

uint64_t baseSeed() {
    const char* text = std::getenv("TENBY_STRESS_SEED");
    if (!text || !*text) return DEFAULT_SEED;
    if (std::string(text) == "day") {
        std::time_t now = std::time(nullptr);
        std::tm day;
        gmtime_r(&now, &day);
        return (day.tm_year + 1900) * 10000ULL + (day.tm_mon + 1) * 100 + day.tm_mday;
    }
    return std::strtoull(text, nullptr, 10);
}

long environmentFigure(const char* name, long otherwise) {
    const char* text = std::getenv(name);
    return text && *text ? std::strtol(text, nullptr, 10) : otherwise;
}

// splitmix64: the same draws from the same seed on every machine.
struct Draws {
    uint64_t state;
    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
    int between(int least, int most) { return least + below(most - least + 1); }
    bool chance(int percent) { return below(100) < percent; }
    template <class T>
    const T& pick(const std::vector<T>& from) {
        return from[below(static_cast<int>(from.size()))];
    }
};

uint64_t sessionSeed(uint64_t seed, int protocol, int session) {
    Draws mix{seed * 1000003 + static_cast<uint64_t>(protocol) * 7919 +
              static_cast<uint64_t>(session)};
    return mix.next();
}

std::vector<std::string> wordsOf(const std::string& text) {
    std::istringstream stream(text);
    std::vector<std::string> words;
    for (std::string word; stream >> word;) words.push_back(word);
    return words;
}

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// ---------------------------------------------------------------------------
// Positions and moves, by the referee.

const std::vector<std::string> FENS = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r1bq1rk1/2p1bppp/p1np1n2/1p2p3/4P3/1BP2N2/PP1P1PPP/RNBQR1K1 w - - 1 9",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/P7/8/8/8/8/8/k6K w - - 0 1",
    "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1",
    "8/8/8/4k3/8/8/8/4K3 w - - 0 1",
    "7k/6Q1/6K1/8/8/8/8/8 b - - 0 60",
    "7k/5Q2/6K1/8/8/8/8/8 b - - 0 60",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    // 218 moves: more than the most lines a think reports.
    "R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1",
};

rules::Board boardOfFen(const std::string& fen) {
    rules::Board board;
    rules::fromFen(board, fen);
    return board;
}

// The move the text names exactly as the engine names it, with its
// promotion letter; false when it names none.
bool exactMove(const rules::Board& board, const std::string& text, rules::Move& move) {
    return rules::findMove(board, text, move) && rules::moveText(move) == text;
}

std::string randomMove(Draws& draws, const rules::Board& board) {
    std::vector<rules::Move> moves = rules::legalMoves(board);
    return moves.empty() ? "" : rules::moveText(moves[draws.below(static_cast<int>(moves.size()))]);
}

// A move in coordinates that is not legal on the board.
std::string illegalMove(Draws& draws, const rules::Board& board) {
    for (;;) {
        std::string text = {
            static_cast<char>('a' + draws.below(8)), static_cast<char>('1' + draws.below(8)),
            static_cast<char>('a' + draws.below(8)), static_cast<char>('1' + draws.below(8))};
        rules::Move move;
        if (!rules::findMove(board, text, move)) return text;
    }
}

// Words no command of either protocol begins with, nor any move.
std::string garbage(Draws& draws) {
    static const std::string LETTERS = "jkwxyz0123456789#$%&*+=~";
    switch (draws.below(6)) {
    case 0: return "";
    case 1: return "   ";
    case 2: return std::string(static_cast<size_t>(draws.between(990, 1010)), 'z');
    case 3: return std::string(static_cast<size_t>(draws.between(3000, 9000)), 'x');
    default: {
        std::string line;
        for (int i = draws.between(1, 60); i > 0; i--)
            line += draws.chance(15) ? ' ' : LETTERS[draws.below(static_cast<int>(LETTERS.size()))];
        return line;
    }
    }
}

// ---------------------------------------------------------------------------
// One session: the engine, what was sent and heard, the first fault found.

struct SessionRecord {
    std::string fault;
    std::string input;
    std::deque<std::string> heard;  // the last lines, for the report
    double slowestAnswerMs = 0;
    int searches = 0, bestMoves = 0, ponderMoves = 0;
};

class Session {
public:
    explicit Session(uint64_t seed) : draws{seed} {}

    SessionRecord record;

protected:
    EngineProcess engine;
    Draws draws;
    std::function<void(const std::string&)> hear;

    bool ok() const { return record.fault.empty(); }
    void fail(const std::string& why) {
        if (ok()) record.fault = why;
    }

    void send(const std::string& lines) {
        record.input += lines;
        if (!engine.send(lines)) fail("the engine's input is gone");
    }
    void sendLine(const std::string& line) { send(line + "\n"); }

    // Reads and judges lines until `done` holds; false, with the fault, when
    // the output ends or `seconds` pass first.
    bool readUntil(const std::function<bool()>& done, double seconds, const std::string& what) {
        Clock::time_point start = Clock::now();
        while (ok() && !done()) {
            double left = seconds - millisecondsSince(start) / 1000;
            std::string line;
            if (left <= 0 || !engine.readLine(line, left)) {
                fail(engine.outputEnded()
                         ? "the output ended before " + what
                         : "no " + what + " within " + std::to_string(seconds) + " s");
                return false;
            }
            heard(line);
        }
        return ok();
    }

    // Waits, judging whatever comes meanwhile.
    void pause(int milliseconds) {
        Clock::time_point start = Clock::now();
        for (double left; ok() && (left = milliseconds - millisecondsSince(start)) > 0;) {
            std::string line;
            if (!engine.readLine(line, left / 1000)) {
                if (engine.outputEnded()) fail("the output ended");
                return;
            }
            heard(line);
        }
    }

    void heard(const std::string& line) {
        record.heard.push_back(line.size() > 300 ? line.substr(0, 300) + "..." : line);
        if (record.heard.size() > 40) record.heard.pop_front();
        hear(line);
    }

    void answered(double milliseconds) {
        record.slowestAnswerMs = std::max(record.slowestAnswerMs, milliseconds);
        if (milliseconds > ANSWER_MS)
            fail("answered after " + std::to_string(milliseconds) + " ms");
    }

    // The end of the run: everything it still says is judged as it comes,
    // then its status.
    void finish() {
        engine.closeInput();
        Clock::time_point start = Clock::now();
        std::string line;
        for (double left; ok() && (left = LEAVE_SECONDS - millisecondsSince(start) / 1000) > 0 &&
                          engine.readLine(line, left);)
            heard(line);
        if (!ok()) return;
        if (!engine.outputEnded()) return fail("the engine did not leave");
        std::string rest;  // a last line without its line end
        int status = engine.finish(rest, LEAVE_SECONDS);
        if (!rest.empty()) heard(rest);
        if (status == -1000)
            fail("the engine closed its output but did not leave");
        else if (status != ENGINE_EXIT_STATUS)
            fail("exit status " + std::to_string(status));
    }

    // "isready" and "ping" within a second; a stop answered within one too.
    const double ANSWER_MS = 1000 * slowdown();
    const double STOP_SECONDS = 1 * slowdown();
    // A limited think: its budget is well under a second, its depth small.
    const double LIMITED_SECONDS = 20 * slowdown();
    const double LEAVE_SECONDS = 10 * slowdown();
};

// ---------------------------------------------------------------------------
// UCI.

class UciSession : public Session {
public:
    explicit UciSession(uint64_t seed) : Session(seed) {
        hear = [this](const std::string& line) { judge(line); };
    }

    void run() {
        sendLine("uci");
        handshaking = true;
        readUntil([this] { return !handshaking; }, STOP_SECONDS + 1, "uciok");
        for (int episodes = draws.between(2, 9); ok() && episodes > 0; episodes--) {
            if (draws.chance(30))
                idleLines();
            else
                search();
            if (!ok() || ended) return;
        }
        if (ok()) leave(false);
    }

private:
    struct Go {
        rules::Board board;
        bool mayEndAlone;  // a limited search; an infinite one or a ponder waits for its end
    };
    std::deque<Go> gos;
    // Every isready is answered at once, even during a search behind a line
    // that waits for its end.
    std::deque<Clock::time_point> readies;
    bool handshaking = false;
    bool quitSent = false;
    bool ended = false;
    std::string base = "startpos";
    std::vector<std::string> moves;
    rules::Board board = rules::startBoard();
    std::string lastBest;

    void judge(const std::string& line) {
        if (handshaking) {
            if (line == "uciok")
                handshaking = false;
            else if (!startsWith(line, "id ") && !startsWith(line, "option "))
                fail("stray line in the handshake");
            return;
        }
        if (startsWith(line, "bestmove")) return judgeBestMove(line);
        if (line == "readyok") {
            if (readies.empty()) return fail("readyok unasked");
            Clock::time_point sent = readies.front();
            readies.pop_front();
            return answered(millisecondsSince(sent));
        }
        if (startsWith(line, "info string ")) return;
        if (startsWith(line, "info ")) return judgeInfo(line);
        fail("stray line");
    }

    void judgeBestMove(const std::string& line) {
        std::vector<std::string> words = wordsOf(line);
        if (gos.empty()) return fail("a best move with no search");
        if (quitSent && !gos.front().mayEndAlone) return fail("a best move after quit");
        Go go = gos.front();
        gos.pop_front();
        record.bestMoves++;
        if (words.size() != 2 && !(words.size() == 4 && words[2] == "ponder"))
            return fail("bad best move line");
        bool anyMove = !rules::legalMoves(go.board).empty();
        rules::Move move;
        lastBest = words[1];
        if (!anyMove) {
            if (words[1] != "0000" || words.size() != 2) fail("a best move with no legal move");
            return;
        }
        if (!exactMove(go.board, words[1], move)) return fail("illegal best move");
        if (words.size() == 4) {
            record.ponderMoves++;
            rules::Board after = go.board;
            rules::makeMove(after, move);
            rules::Move reply;
            if (!exactMove(after, words[3], reply)) fail("illegal ponder move");
        }
    }

    void judgeInfo(const std::string& line) {
        if (gos.empty()) return fail("an info line with no search");
        std::vector<std::string> words = wordsOf(line);
        auto pv = std::find(words.begin(), words.end(), "pv");
        rules::Board position = gos.front().board;
        for (auto it = pv == words.end() ? pv : pv + 1; it != words.end(); ++it) {
            rules::Move move;
            if (!exactMove(position, *it, move)) return fail("illegal move " + *it + " in a line");
            rules::makeMove(position, move);
        }
    }

    // Everything waiting answered: a readyok for the "isready" sent now.
    bool sync() {
        ready();
        return readUntil([this] { return readies.empty(); }, ANSWER_MS / 1000 + LIMITED_SECONDS,
                         "readyok");
    }

    void ready() {
        readies.push_back(Clock::now());
        sendLine("isready");
    }

    std::string optionLine() {
        switch (draws.below(12)) {
        case 0: return "setoption name Hash value " + std::to_string(1 << draws.below(7));
        case 1:
        case 2: return "setoption name Threads value " + std::to_string(draws.between(1, 8));
        case 3:
            return "setoption name MultiPV value " +
                   std::to_string(draws.chance(80) ? draws.between(1, 4)
                                                   : draws.pick(std::vector<int>{8, 64, 100}));
        case 4:
            return std::string("setoption name Ponder value ") +
                   (draws.chance(50) ? "true" : "false");
        case 5:
            return "setoption name Move Overhead value " + std::to_string(draws.between(0, 100));
        case 6: return "setoption name Clear Hash";
        case 7:
            return "setoption name LogFile value " +
                   draws.pick(std::vector<std::string>{"<empty>", "outlog.txt", "other.txt"});
        case 8: return "setoption name threads value " + std::to_string(draws.between(1, 8));
        case 9: return "setoption name H value 1";
        case 10: return draws.chance(50) ? "debug on" : "debug off";
        default: return "setoption name Hash value " + std::to_string(draws.between(1, 40));
        }
    }

    // Lines between searches, then a readyok.
    void idleLines() {
        for (int n = draws.between(1, 4); n > 0; n--) {
            int kind = draws.below(10);
            if (kind < 5)
                sendLine(optionLine());
            else if (kind < 7)
                sendLine(garbage(draws));
            else if (kind < 8) {
                sendLine("ucinewgame");
                base = "startpos", moves.clear(), board = rules::startBoard();
            } else if (kind < 9) {
                // A refused position leaves the game as it was.
                sendLine(positionLine() + (moves.empty() ? " moves " : " ") +
                         illegalMove(draws, board));
            } else {
                ready();
            }
        }
        sync();
    }

    std::string positionLine() const {
        std::string line = base == "startpos" ? "position startpos" : "position fen " + base;
        if (moves.empty()) return line;
        line += " moves";
        for (const std::string& move : moves) line += " " + move;
        return line;
    }

    // The game goes on from the last best move, or starts again.
    void choosePosition() {
        if (draws.chance(15) || moves.size() > 160 || rules::legalMoves(board).empty()) {
            base = draws.chance(50) ? "startpos" : draws.pick(FENS);
            moves.clear();
            board = base == "startpos" ? rules::startBoard() : boardOfFen(base);
        }
        for (int plies = draws.below(3); plies > 0; plies--) {
            std::string move = randomMove(draws, board);
            if (move.empty()) break;
            rules::Move played;
            exactMove(board, move, played);
            rules::makeMove(board, played);
            moves.push_back(move);
        }
        sendLine(positionLine());
    }

    std::string limitedGo() {
        switch (draws.below(9)) {
        case 0: return "go movetime " + std::to_string(draws.between(5, 300));
        case 1: return "go depth " + std::to_string(draws.between(1, 4));
        case 2: return "go nodes " + std::to_string(draws.between(1, 60000));
        case 3:
            return "go wtime " + std::to_string(draws.between(50, 6000)) + " btime " +
                   std::to_string(draws.between(50, 6000));
        case 4:
            return "go wtime 900 btime 900 winc 100 binc 100 movestogo " +
                   std::to_string(draws.between(1, 20));
        case 5: return "go mate " + std::to_string(draws.between(1, 2));
        case 6: return "go depth 3 movetime " + std::to_string(draws.between(1, 200));
        case 7: return "go wtime 10 btime 10";
        default: return "go infinite depth " + std::to_string(draws.between(1, 3));
        }
    }

    // One search, lines at random moments during it, and its end.
    void search() {
        choosePosition();
        enum { INFINITE, PONDER, LIMITED } kind = static_cast<decltype(INFINITE)>(draws.below(3));
        std::string go = kind == LIMITED ? limitedGo()
                         : kind == PONDER
                             ? "go ponder wtime " + std::to_string(draws.between(300, 6000)) +
                                   " btime " + std::to_string(draws.between(300, 6000))
                             : draws.pick(std::vector<std::string>{"go infinite", "go"});
        bool infiniteDepth = startsWith(go, "go infinite depth");
        gos.push_back({board, kind == LIMITED && !infiniteDepth});
        record.searches++;
        sendLine(go);
        for (int events = draws.below(5); ok() && events > 0; events--) {
            pause(draws.below(draws.chance(30) ? 3 : 150));
            switch (draws.below(6)) {
            case 0:
            case 1: ready(); break;
            case 2: sendLine(garbage(draws)); break;
            case 3:
                if (kind != PONDER) sendLine("ponderhit");  // a stray one changes nothing
                break;
            case 4: sendLine(draws.chance(50) ? "debug on" : "debug off"); break;
            default:
                // An option waits for the search's end, and ends one that would never end.
                // (and ends an infinite one, which may then answer before a quit).
                if (kind == LIMITED) {
                    sendLine(optionLine());
                    if (!gos.empty()) gos.back().mayEndAlone = true;
                }
            }
        }
        if (!ok()) return;
        endSearch(infiniteDepth ? 3 : kind == LIMITED ? 2 : kind == PONDER ? 1 : 0);
        if (!ok() || ended) return;
        if (!lastBest.empty() && lastBest != "0000" && gos.empty()) followBestMove();
        sync();
    }

    // 0: infinite, 1: ponder, 2: limited, 3: infinite with a depth.
    void endSearch(int kind) {
        int end = draws.below(100);
        if (end < 4) return leave(true);
        if (end < 8) return leaveByEndOfInput();
        if (kind == 2) {
            if (end < 30) {
                sendLine("stop");
                readUntil([this] { return gos.empty(); }, STOP_SECONDS + LIMITED_SECONDS,
                          "best move after stop");
                return;
            }
            readUntil([this] { return gos.empty(); }, LIMITED_SECONDS,
                      "best move of a limited search");
            return;
        }
        if (kind == 1 && end < 55) {
            sendLine("ponderhit");
            readUntil([this] { return gos.empty(); }, LIMITED_SECONDS, "best move after ponderhit");
            return;
        }
        if (kind != 1 && end < 30) {
            // A GUI that forgot its stop: the next position and go end the
            // search, which answers first, for its own position.
            choosePosition();
            std::string go = limitedGo();
            gos.push_back({board, !startsWith(go, "go infinite")});
            record.searches++;
            sendLine(go);
            if (gos.back().mayEndAlone) {
                readUntil([this] { return gos.empty(); }, STOP_SECONDS + LIMITED_SECONDS,
                          "two best moves");
                return;
            }
        }
        if (kind != 1 && end < 40) {
            std::string option;
            while (!startsWith(option = optionLine(), "setoption")) {
            }
            sendLine(option);
            // A new count of lines may start the analysis again instead.
            if (startsWith(option, "setoption name MultiPV")) sendLine("stop");
        } else {
            sendLine("stop");
        }
        readUntil([this] { return gos.empty(); }, STOP_SECONDS, "best move after stop");
    }

    // The GUI plays the engine's move, and sometimes the reply it expects.
    void followBestMove() {
        rules::Move move;
        if (!exactMove(board, lastBest, move)) return;  // a search of another position
        rules::makeMove(board, move);
        moves.push_back(lastBest);
        lastBest.clear();
    }

    // "quit", with or without a search running; or the input closed, after
    // which every search still answers.
    void leave(bool duringSearch) {
        if (!duringSearch && !sync()) return;
        quitSent = true;
        sendLine("quit");
        ended = true;
        finish();
    }

    void leaveByEndOfInput() {
        ended = true;
        finish();
        if (ok() && !gos.empty()) fail("a search unanswered at the end of input");
        if (ok() && !readies.empty()) fail("an isready unanswered at the end of input");
    }
};

// ---------------------------------------------------------------------------
// Protocol 2.

class XboardSession : public Session {
public:
    explicit XboardSession(uint64_t seed) : Session(seed) {
        hear = [this](const std::string& line) { judge(line); };
    }

    void run() {
        send("xboard\nprotover 2\n");
        readUntil([this] { return featuresDone; }, STOP_SECONDS + 1, "feature done=1");
        // A short clock for every think; st and sd come and go.
        sendLine("level 0 0:" + std::to_string(draws.between(2, 9)) + " 0");
        for (int steps = draws.between(4, 20); ok() && steps > 0; steps--) {
            if (thinking)
                duringOwnThink();
            else if (analysing)
                duringAnalysis();
            else
                idleStep();
            if (!ok() || ended) return;
        }
        if (!ok()) return;
        if (draws.chance(70)) return leave();
        if (sync()) leaveByEndOfInput();
    }

private:
    // The game as the GUI sees it: from its base, the boards of its plies.
    std::vector<rules::Board> boards = {rules::startBoard()};
    int engineSide = 1;  // 0 white, 1 black, -1 neither
    bool analysing = false;
    bool thinking = false;  // the engine thinks on its own move
    bool featuresDone = false;
    bool ended = false;
    struct Ping {
        int number;
        Clock::time_point sent;
        bool behindThink;  // waits for the engine's move
    };
    std::deque<Ping> pings;
    int nextPing = 1;
    Clock::time_point lastMove = Clock::now();
    std::vector<std::string> lastLine;  // the last thinking line of the own think
    bool quitSent = false;

    const rules::Board& board() const { return boards.back(); }
    int sideToMove() const { return board().whiteToMove ? 0 : 1; }
    bool gameOver() const { return rules::legalMoves(board()).empty(); }

    void judge(const std::string& line) {
        if (startsWith(line, "feature ")) {
            if (line.find("done=1") != std::string::npos) featuresDone = true;
            return;
        }
        if (startsWith(line, "move ")) return judgeMove(line.substr(5));
        if (startsWith(line, "pong ")) {
            if (pings.empty() || line != "pong " + std::to_string(pings.front().number))
                return fail("pong out of order");
            Ping ping = pings.front();
            pings.pop_front();
            return answered(
                millisecondsSince(ping.behindThink ? std::max(ping.sent, lastMove) : ping.sent));
        }
        if (startsWith(line, "Error (") || startsWith(line, "Illegal move: ") ||
            startsWith(line, "stat01: "))
            return;
        std::vector<std::string> words = wordsOf(line);
        if (words.size() >= 4 && std::all_of(words[0].begin(), words[0].end(), ::isdigit)) {
            if (thinking) lastLine.assign(words.begin() + 4, words.end());
            return;
        }
        fail("stray line");
    }

    void judgeMove(const std::string& text) {
        // A think may still move before it reads the quit that ends it.
        if (!thinking) return fail(quitSent ? "a move after quit" : "a move out of turn");
        rules::Move move;
        if (!exactMove(board(), text, move)) return fail("illegal move");
        record.bestMoves++;
        play(move);
        thinking = false;
        lastMove = Clock::now();
    }

    void play(const rules::Move& move) {
        rules::Board after = board();
        rules::makeMove(after, move);
        boards.push_back(after);
    }

    bool engineOnMove() const {
        return !analysing && engineSide == sideToMove() && boards.size() < 900 && !gameOver();
    }

    // After a line the engine has taken: a think of its own begins when it is
    // on move.
    void afterLine() {
        if (!thinking && engineOnMove()) {
            thinking = true;
            record.searches++;
            lastLine.clear();
        }
    }

    void ping(bool behindThink) {
        pings.push_back({nextPing, Clock::now(), behindThink});
        sendLine("ping " + std::to_string(nextPing++));
    }

    bool sync() {
        ping(thinking);
        return readUntil([this] { return pings.empty(); }, ANSWER_MS / 1000 + LIMITED_SECONDS,
                         "pong");
    }

    std::string settingLine() {
        switch (draws.below(14)) {
        case 0:
        case 1: return "cores " + std::to_string(draws.between(1, 8));
        case 2: return "memory " + std::to_string(draws.between(1, 64));
        case 3:
            return "option MultiPV=" +
                   std::to_string(draws.chance(80) ? draws.between(1, 4)
                                                   : draws.pick(std::vector<int>{8, 64, 100}));
        case 4: return draws.chance(60) ? "hard" : "easy";
        case 5: return draws.chance(70) ? "post" : "nopost";
        case 6: return "st " + draws.pick(std::vector<std::string>{"0.05", "0.1", "0.2", "1"});
        case 7: return "sd " + std::to_string(draws.between(1, 5));
        case 8:
            return "level " + draws.pick(std::vector<std::string>{"40 0:05 0", "0 0:03 1",
                                                                  "0 0:02 0", "5 0:04 0"});
        case 9:
            return "time " + std::to_string(draws.between(10, 1500)) + "\notim " +
                   std::to_string(draws.between(10, 1500));
        case 10:
            return draws.pick(std::vector<std::string>{
                "computer", "name someone", "rating 2000 1900", "random", "ics -", "draw", "hint",
                "bk", "accepted ping", "rejected usermove", "egtpath x y"});
        case 11: return ".";
        default: return garbage(draws);
        }
    }

    void idleStep() {
        int kind = draws.below(100);
        if (kind < 25) {
            for (int n = draws.between(1, 3); n > 0; n--) sendLine(settingLine());
        } else if (kind < 55 && engineSide != -1 && engineSide != sideToMove() && !gameOver()) {
            opponentMove();
        } else if (kind < 62) {
            sendLine("new");
            boards = {rules::startBoard()};
            engineSide = 1;
            if (draws.chance(70))
                sendLine("st " + draws.pick(std::vector<std::string>{"0.05", "0.1", "0.3"}));
        } else if (kind < 68) {
            sendLine("force");
            engineSide = -1;
        } else if (kind < 74) {
            // Moves in force mode, or a refused one.
            if (draws.chance(80)) sendLine("force"), engineSide = -1;
            if (draws.chance(20)) sendLine(illegalMove(draws, board()));
            for (int n = draws.between(1, 4); n > 0 && !gameOver(); n--) {
                std::string move = randomMove(draws, board());
                sendLine(draws.chance(20) ? "usermove " + move : move);
                rules::Move played;
                exactMove(board(), move, played);
                play(played);
                afterLine();
                if (thinking) break;
            }
        } else if (kind < 80) {
            sendLine("go");
            engineSide = sideToMove();
        } else if (kind < 83) {
            sendLine("playother");
            engineSide = 1 - sideToMove();
        } else if (kind < 87) {
            if (draws.chance(70)) sendLine("force"), engineSide = -1;
            std::string fen = draws.pick(FENS);
            sendLine("setboard " + fen);
            boards = {boardOfFen(fen)};
        } else if (kind < 91) {
            bool two = draws.chance(40);
            sendLine(two ? "remove" : "undo");
            for (int n = two ? 2 : 1; n > 0; n--)
                if (boards.size() > 1)
                    boards.pop_back();
                else
                    boards = {boards.front()};
        } else if (kind < 96) {
            sendLine("analyze");
            analysing = true;
            engineSide = -1;
        } else {
            sendLine("result 1/2-1/2 {whatever}");
            engineSide = -1;
        }
        afterLine();
        if (!thinking && draws.chance(50)) {
            ping(false);
            pause(draws.below(100));
        }
    }

    // The opponent's move, as a GUI sends it: its clocks first. The reply the
    // engine expects, from its last line, half of the time: a ponder hit.
    void opponentMove() {
        if (draws.chance(50))
            sendLine("time " + std::to_string(draws.between(20, 1200)) + "\notim 500");
        std::string move;
        rules::Move played;
        if (draws.chance(50) && lastLine.size() >= 2 && boards.size() >= 2) move = lastLine[1];
        if (move.empty() || !exactMove(board(), move, played)) {
            move = randomMove(draws, board());
            exactMove(board(), move, played);
        } else {
            record.ponderMoves++;  // the expected reply: a hit when the engine pondered
        }
        pause(draws.below(draws.chance(30) ? 3 : 200));
        sendLine(move);
        play(played);
    }

    void duringOwnThink() {
        for (int n = draws.below(3); ok() && n > 0; n--) {
            pause(draws.below(draws.chance(40) ? 3 : 120));
            int kind = draws.below(4);
            if (kind == 0)
                ping(true);
            else if (kind == 1)
                sendLine(settingLine());
            else if (kind == 2)
                sendLine(garbage(draws));
        }
        if (!ok()) return;
        int end = draws.below(100);
        if (end < 5) return leave(true);
        if (end < 9) return leaveByEndOfInput();
        if (end < 55) {
            sendLine("?");
            readUntil([this] { return !thinking; }, STOP_SECONDS, "move after ?");
        } else if (end < 70) {
            // A line that abandons the think: a move may still come before it is read.
            std::string line = draws.pick(std::vector<std::string>{"force", "new", "result 1-0"});
            sendLine(line);
            ping(false);
            readUntil([this] { return pings.empty(); }, ANSWER_MS / 1000, "pong after " + line);
            thinking = false;
            if (line == "force" || startsWith(line, "result")) engineSide = -1;
            if (line == "new") boards = {rules::startBoard()}, engineSide = 1;
            afterLine();
        } else {
            readUntil([this] { return !thinking; }, LIMITED_SECONDS,
                      "move of a think on the clock");
        }
    }

    void duringAnalysis() {
        pause(draws.below(draws.chance(30) ? 3 : 150));
        int kind = draws.below(100);
        if (kind < 5) return leave(true);
        if (kind < 8) return leaveByEndOfInput();
        if (kind < 35 && !gameOver()) {
            std::string move = randomMove(draws, board());
            rules::Move played;
            exactMove(board(), move, played);
            sendLine(move);
            play(played);
        } else if (kind < 45) {
            sendLine("undo");
            if (boards.size() > 1) boards.pop_back();
        } else if (kind < 55) {
            sendLine(".");
        } else if (kind < 70) {
            sendLine(draws.pick(
                std::vector<std::string>{"memory " + std::to_string(draws.between(1, 32)),
                                         "cores " + std::to_string(draws.between(1, 8)),
                                         "option MultiPV=" + std::to_string(draws.between(1, 5))}));
        } else if (kind < 78) {
            sendLine(garbage(draws));
        } else if (kind < 85) {
            std::string fen = draws.pick(FENS);
            sendLine("setboard " + fen);
            boards = {boardOfFen(fen)};
        } else {
            sendLine("exit");
            analysing = false;
        }
        if (draws.chance(60)) ping(false);
        afterLine();
    }

    void leave(bool duringThink = false) {
        if (!duringThink && !sync()) return;
        quitSent = true;
        sendLine("quit");
        ended = true;
        finish();
    }

    // With its input gone the engine plays the move it thinks on, then leaves.
    void leaveByEndOfInput() {
        ended = true;
        finish();
        if (ok() && !pings.empty()) fail("a ping unanswered at the end of input");
        if (ok() && thinking) fail("no move at the end of input");
    }
};

// ---------------------------------------------------------------------------
// The runs: each protocol's sessions in shards, judged one by one.

template <class S>
void runShard(int protocol, const char* name, int shard) {
    const uint64_t seed = baseSeed();
    const long sessions = environmentFigure("TENBY_STRESS_SESSIONS", DEFAULT_SESSIONS);
    const long only = environmentFigure("TENBY_STRESS_SESSION", -1);
    const long seconds = environmentFigure("TENBY_STRESS_SECONDS", 0);
    const long mostFailures = environmentFigure("TENBY_STRESS_FAILURES", 3);
    Clock::time_point start = Clock::now();
    int run = 0, failed = 0, searches = 0, bestMoves = 0, ponderMoves = 0;
    double slowest = 0;
    for (long index = shard; index < sessions; index += SHARDS) {
        if (only >= 0 && index != only) continue;
        if (seconds > 0 && millisecondsSince(start) > seconds * 1000.0) break;
        S session(sessionSeed(seed, protocol, static_cast<int>(index)));
        session.run();
        const SessionRecord& r = session.record;
        run++;
        searches += r.searches, bestMoves += r.bestMoves, ponderMoves += r.ponderMoves;
        slowest = std::max(slowest, r.slowestAnswerMs);
        if (r.fault.empty()) continue;
        failed++;
        std::string heard;
        for (const std::string& line : r.heard) heard += "  " + line + "\n";
        ADD_FAILURE() << name << " session " << index << " of seed " << seed << ": " << r.fault
                      << "\nreplay: TENBY_STRESS_SEED=" << seed << " TENBY_STRESS_SESSION=" << index
                      << "\nits input:\n"
                      << r.input << "the last lines heard:\n"
                      << heard;
        if (failed >= mostFailures) break;
    }
    std::printf(
        "%s shard %d, seed %llu: %d sessions, %d failed, %d searches, %d best moves, "
        "%d ponder moves, slowest answer %.1f ms\n",
        name, shard, static_cast<unsigned long long>(seed), run, failed, searches, bestMoves,
        ponderMoves, slowest);
}

class UciSessions : public testing::TestWithParam<int> {};
TEST_P(UciSessions, Judged) { runShard<UciSession>(1, "UCI", GetParam()); }
INSTANTIATE_TEST_SUITE_P(Stress, UciSessions, testing::Range(0, SHARDS));

class XboardSessions : public testing::TestWithParam<int> {};
TEST_P(XboardSessions, Judged) { runShard<XboardSession>(2, "protocol 2", GetParam()); }
INSTANTIATE_TEST_SUITE_P(Stress, XboardSessions, testing::Range(0, SHARDS));

}  // namespace
