#include "frontend/xboard.h"

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "board/fen.h"
#include "board/game.h"
#include "board/legalmove.h"
#include "board/notation.h"
#include "frontend/input.h"
#include "frontend/log.h"
#include "frontend/output.h"
#include "frontend/version.h"
#include "search/level.h"
#include "search/search.h"
#include "search/seams.h"
#include "search/think.h"
#include "search/timeman.h"
#include "search/transtable.h"

// Sent at once: done=1 ends the GUI's wait for more. eboard reads no
// feature of the first line an engine sends, and of the rest only myname,
// setboard, usermove and done: those four come after a first line that it
// may lose.
static const char FEATURES[] =
    "feature ping=1 playother=1 san=0 time=1 draw=0 sigint=0 reuse=1 analyze=1 colors=0"
    " variants=\"normal\" name=0 nps=0 debug=1 memory=1 smp=1 exclude=0"
    " option=\"MultiPV -spin 1 1 64\" option=\"UCI_LimitStrength -check 0\""
    " option=\"UCI_Elo -spin 1400 600 1850\" option=\"Skill Level -spin 20 0 20\"\n"
    "feature myname=\"" ENGINE_NAME " " ENGINE_VERSION
    "\" setboard=1 usermove=0\n"
    "feature done=1\n";

static_assert(LEVEL_DEFAULT_ELO == 1400 && LEVEL_LEAST_ELO == 600 && LEVEL_FULL_ELO == 1850,
              "the features name UCI_Elo's default and range");

static const int64_t MICROS_PER_SECOND = 1000000;
static const int64_t MICROS_PER_CENTISECOND = 10000;
static const int GUI_MATE = 100000;

// PONDER thinks on the reply it expects, until the opponent's move comes: the
// same move makes it the engine's own think (OWN_MOVE), any other ends it.
enum class Thinking { NONE, OWN_MOVE, ANALYSIS, PONDER };
enum class ThinkEnd { ON_ITS_OWN, MOVE_NOW, ABANDONED };

// Everything protocol 2 keeps between commands: its settings, the game
// (ahead), and the think under way.
struct XboardSession : GameSession {
    SessionClock control = {};
    int depthLimit = 0;  // "sd"; 0 when not set
    bool posting = true;
    bool analysing = false;
    bool pondering = false;  // "hard": thinks on the opponent's time
    int multiPv = 1;
    int limitStrength = 0, uciElo = LEVEL_DEFAULT_ELO, skillLevel = SKILL_LEVELS;
    Thinking thinking = Thinking::NONE;
    ThinkEnd thinkEnd = ThinkEnd::ON_ITS_OWN;
    int thinkRootMoves = 0;
    const Position* thinkRoot = &game;  // what the thinking lines' moves are played from
    bool openingThink = false;          // the unsearched first move of a standard game
    int64_t thinkStartedAt = 0;         // wall clock
    Move ponderReply = 0;
    bool ponderHitCame = false;
    int64_t ponderHitAt = 0;  // wall clock, when the expected reply came
    GameRecord pondered;      // the game with the reply expected, while pondering
};

// A hook's session: protocol 2's record of the game it shares.
static XboardSession& sessionOf(void* session) {
    return static_cast<XboardSession&>(*static_cast<GameSession*>(session));
}

// ---------------------------------------------------------------------------
// Output.

static void sendMove(const XboardSession& s, Move move) {
    char text[MOVE_TEXT];
    formatMoveIn(s.game, move, text);
    sendMoveText(text);
}

// Mates as the GUI counts them: 100000 + N when mating in N moves, minus
// that when being mated.
static int guiScore(int score) {
    if (!isMateScore(score)) return score;
    return score > 0 ? GUI_MATE + mateInMoves(score) : -GUI_MATE + mateInMoves(score);
}

// One line an iteration, with the expected line: the GUI shows a second line
// of the same depth as another variation, so a new best move inside an
// iteration is not printed.
static void thinkingLine(void* session, const ThinkReport& report) {
    const XboardSession& s = sessionOf(session);
    if (report.newBest) return;
    if (!s.posting && s.thinking != Thinking::ANALYSIS) return;
    if (s.thinkEnd == ThinkEnd::ABANDONED) return;  // the GUI has moved on
    char text[LINE_BUFFER];
    int used = snprintf(text, sizeof text, "%d %d %" PRId64 " %" PRId64, report.depth,
                        guiScore(report.score), report.elapsedMicros / MICROS_PER_CENTISECOND,
                        report.nodes);
    appendLine(text, sizeof text, used, *s.thinkRoot, report.line, report.lineLength);
    sendLine(text);
}

// Minutes, or minutes:seconds.
static bool readSessionTime(const char*& text, int64_t& micros) {
    if (!readDecimal(text, 60 * MICROS_PER_SECOND, micros)) return false;
    if (*text != ':') return true;
    const char* p = text + 1;
    int64_t seconds;
    if (!readDecimal(p, MICROS_PER_SECOND, seconds)) return false;
    micros += seconds;
    text = p;
    return true;
}

static void badFigures(const char* command) {
    char text[64];
    snprintf(text, sizeof text, "Error (bad figures): %s", command);
    sendLine(text);
}

// ---------------------------------------------------------------------------
// The commands.

static void handshake(XboardSession&, const char*) {
    fputs(FEATURES, engineOutput());
    fflush(engineOutput());
}

static void newGameCommand(XboardSession& s, const char*) {
    newGame(s.game);
    s.engineSide = BLACK;
    s.control.moveMicros = 0;
    s.control.movesThisSession = 0;
    s.depthLimit = 0;
}

static void forceCommand(XboardSession& s, const char*) { s.engineSide = NO_SIDE; }

static void goCommand(XboardSession& s, const char*) {
    s.engineSide = static_cast<uint8_t>(s.game.sideToMove);
}

static void playOther(XboardSession& s, const char*) {
    s.engineSide = static_cast<uint8_t>(s.game.sideToMove ^ COLOUR_SWAP);
}

static void setBoard(XboardSession& s, const char* fen) {
    Position position;
    FenCounters counters;
    if (parseFen(position, counters, fen) != nullptr) {
        sendLine("tellusererror Illegal position");
        return;
    }
    newGameFrom(s.game, position, counters.halfmoveClock);
    writeBoardLog(s.game);
}

// A move of the opponent, or one to analyse; `text` starts with the move's
// word, `logged` is what the log records as the move received. A legal move
// that a full game record refuses is refused to the GUI as well.
static void takeMove(XboardSession& s, const char* text, const char* logged) {
    Move move = legalMoveFromText(s.game, text);
    if (move != 0) {
        appendLog("GotMove> ", logged);
        if (playIntoGame(s.game, move)) return;
    }
    Word word;
    firstWord(text, word);
    char reply[LINE_BUFFER + 16];
    snprintf(reply, sizeof reply, "Illegal move: %.*s", word.length, word.text);
    sendLine(reply);
}

static void userMove(XboardSession& s, const char* args) {
    args = skipBlanks(args);
    if (!*args) {
        sendLine("Error (no move): usermove");
        return;
    }
    takeMove(s, args, args);
}

static void setLevel(XboardSession& s, const char* args) {
    int moves;
    int64_t session, increment;
    if (!readNumber(args, moves) || !readSessionTime(args, session) ||
        !readDecimal(args, MICROS_PER_SECOND, increment)) {
        badFigures("level");
        return;
    }
    SessionClock& control = s.control;
    control.movesPerSession = moves > 0 ? moves : 0;
    control.sessionMicros = session;
    control.incrementMicros = increment;
    control.clockKnown = true;
    control.clockMicros = session;
    control.movesThisSession = 0;
    control.moveMicros = 0;
}

static void setMoveTime(XboardSession& s, const char* args) {
    int64_t micros;
    if (!readDecimal(args, MICROS_PER_SECOND, micros)) return badFigures("st");
    s.control.moveMicros = micros;
}

static void setDepth(XboardSession& s, const char* args) {
    int depth;
    if (!readNumber(args, depth)) return badFigures("sd");
    s.depthLimit = depth > 0 ? depth : 0;
}

static void setClock(XboardSession& s, const char* args) {
    int centiseconds;
    if (!readNumber(args, centiseconds)) return badFigures("time");
    s.control.clockKnown = true;
    s.control.clockMicros = static_cast<int64_t>(centiseconds) * MICROS_PER_CENTISECOND;
}

static void opponentClock(XboardSession&, const char* args) {
    int centiseconds;
    if (!readNumber(args, centiseconds)) badFigures("otim");
}

static void ping(XboardSession&, const char* args) {
    args = skipBlanks(args);
    char reply[LINE_BUFFER + 8];
    int length = snprintf(reply, sizeof reply, "pong %s", args);
    // A longer line than the reply holds is cut: its end is where the reply's is.
    length = std::min(length, static_cast<int>(sizeof reply) - 1);
    while (length > 5 && isBlank(reply[length - 1])) reply[--length] = '\0';
    sendLine(reply);
}

static void result(XboardSession& s, const char*) { s.engineSide = NO_SIDE; }
static void postOn(XboardSession& s, const char*) { s.posting = true; }
static void postOff(XboardSession& s, const char*) { s.posting = false; }

static void analyze(XboardSession& s, const char*) {
    s.analysing = true;
    s.engineSide = NO_SIDE;
}

static void exitAnalysis(XboardSession& s, const char*) { s.analysing = false; }
static void ponderOn(XboardSession& s, const char*) { s.pondering = true; }
static void ponderOff(XboardSession& s, const char*) { s.pondering = false; }

// "memory N": the table in N megabytes, never resized under a think (an
// analysis starts again for it, as for a new count of lines); "cores N":
// search threads from the next think.
static void setMemory(XboardSession&, const char* args) {
    int megabytes;
    if (!readNumber(args, megabytes) || megabytes < 1) return badFigures("memory");
    if (!resizeTransTable(megabytes)) sendLine("Error (not enough memory): memory");
}

static void setCores(XboardSession&, const char* args) {
    int cores;
    if (!readNumber(args, cores) || cores < 1) return badFigures("cores");
    setSearchThreads(cores);
}

// "option NAME=N" of the options it offers, each held within its range.
struct SpinOption {
    const char* name;  // with its "="
    int XboardSession::*value;
    int least, most;
};
static const SpinOption OPTIONS[] = {
    {"MultiPV=", &XboardSession::multiPv, 1, MAX_MULTI_PV},
    {"UCI_LimitStrength=", &XboardSession::limitStrength, 0, 1},
    {"UCI_Elo=", &XboardSession::uciElo, LEVEL_LEAST_ELO, LEVEL_FULL_ELO},
    {"Skill Level=", &XboardSession::skillLevel, 0, SKILL_LEVELS},
};

static void setOption(XboardSession& s, const char* args) {
    args = skipBlanks(args);
    for (const SpinOption& option : OPTIONS) {
        const char* figure = args + strlen(option.name);
        int value;
        if (strncmp(args, option.name, strlen(option.name)) == 0 && readNumber(figure, value)) {
            s.*option.value = std::clamp(value, option.least, option.most);
            return;
        }
    }
    sendLine("Error (unknown option): option");
}

// "stat01: TIME NODES DEPTH MOVESLEFT MOVESTOTAL": the iteration being
// searched and the root moves it has still to search.
static void status(XboardSession& s, const char*) {
    if (!s.analysing) return;
    ThinkProgress progress = {0, 0, 0, 0, s.thinkRootMoves};
    if (s.thinking == Thinking::ANALYSIS) progress = thinkProgress(s.search, s.thinkRootMoves);
    char text[128];
    snprintf(text, sizeof text, "stat01: %" PRId64 " %" PRId64 " %d %d %d",
             progress.elapsedMicros / MICROS_PER_CENTISECOND, progress.nodes, progress.depth,
             progress.rootMovesLeft, s.thinkRootMoves);
    sendLine(text);
}

static void undo(XboardSession& s, const char*) { takeBack(s.game, 1); }
static void removeTwo(XboardSession& s, const char*) { takeBack(s.game, 2); }
static void nothing(XboardSession&, const char*) {}

// What a command does when it comes during a think of each kind: STOPS (on
// the engine's own move, "?") plays the move found so far.
struct Command {
    const char* word;
    void (*run)(XboardSession& s, const char* args);  // the line after the word
    DuringThink inAnalysis;
    DuringThink onOwnMove;
};

static const DuringThink AT_ONCE = DuringThink::AT_ONCE, WAITS = DuringThink::WAITS,
                         STOPS = DuringThink::STOPS, ENDS = DuringThink::ENDS;

static const Command COMMANDS[] = {
    {"xboard", nothing, AT_ONCE, WAITS},
    {"protover", handshake, AT_ONCE, WAITS},
    {"accepted", nothing, AT_ONCE, WAITS},
    {"rejected", nothing, AT_ONCE, WAITS},
    {"new", newGameCommand, ENDS, ENDS},
    {"force", forceCommand, ENDS, ENDS},
    {"go", goCommand, ENDS, WAITS},
    {"playother", playOther, ENDS, WAITS},
    {"setboard", setBoard, ENDS, ENDS},
    {"usermove", userMove, ENDS, WAITS},
    {"level", setLevel, AT_ONCE, WAITS},
    {"st", setMoveTime, AT_ONCE, WAITS},
    {"sd", setDepth, AT_ONCE, WAITS},
    {"time", setClock, AT_ONCE, WAITS},
    {"otim", opponentClock, AT_ONCE, WAITS},
    {"?", nothing, AT_ONCE, STOPS},
    {"ping", ping, AT_ONCE, WAITS},
    {"result", result, ENDS, ENDS},
    {"draw", nothing, AT_ONCE, WAITS},
    {"post", postOn, AT_ONCE, WAITS},
    {"nopost", postOff, AT_ONCE, WAITS},
    {"hard", ponderOn, AT_ONCE, WAITS},
    {"easy", ponderOff, AT_ONCE, WAITS},
    {"analyze", analyze, ENDS, WAITS},
    {".", status, AT_ONCE, WAITS},
    {"exit", exitAnalysis, ENDS, ENDS},
    {"undo", undo, ENDS, WAITS},
    {"remove", removeTwo, ENDS, WAITS},
    {"computer", nothing, AT_ONCE, WAITS},
    {"name", nothing, AT_ONCE, WAITS},
    {"rating", nothing, AT_ONCE, WAITS},
    {"random", nothing, AT_ONCE, WAITS},
    {"ics", nothing, AT_ONCE, WAITS},
    {"quit", nothing, ENDS, ENDS},
    // Nothing to do: with colors=0 the side comes from go and playother
    // (eboard still sends white and black); no book or hints; no endgame
    // tables; the pieces a user touches on the GUI's board.
    {"white", nothing, AT_ONCE, WAITS},
    {"black", nothing, AT_ONCE, WAITS},
    {"ponder", nothing, AT_ONCE, WAITS},
    {"hint", nothing, AT_ONCE, WAITS},
    {"bk", nothing, AT_ONCE, WAITS},
    {"memory", setMemory, ENDS, WAITS},
    {"cores", setCores, AT_ONCE, WAITS},
    {"egtpath", nothing, AT_ONCE, WAITS},
    {"option", setOption, ENDS, WAITS},
    {"lift", nothing, AT_ONCE, WAITS},
    {"put", nothing, AT_ONCE, WAITS},
    {"hover", nothing, AT_ONCE, WAITS},
};

static const Command* commandNamed(const Word& word) {
    for (const Command& command : COMMANDS)
        if (wordIs(word, command.word)) return &command;
    return nullptr;
}

static void runLine(XboardSession& s, const char* line) {
    Word word;
    const char* args = firstWord(line, word);
    if (const Command* command = commandNamed(word)) {
        command->run(s, args);
    } else if (word.length >= 4 && startsWithMove(word.text)) {
        takeMove(s, word.text, line);
    } else if (word.length > 0) {
        char reply[LINE_BUFFER + 32];
        snprintf(reply, sizeof reply, "Error (unknown command): %.*s", word.length, word.text);
        sendLine(reply);
    }
}

// ---------------------------------------------------------------------------
// Thinking.

// The opponent's move in a line that came while the engine pondered: its
// move word when the line is a move, else 0.
static Move opponentMoveIn(const XboardSession& s, const char* line) {
    Word word;
    const char* rest = firstWord(line, word);
    if (wordIs(word, "usermove")) firstWord(rest, word);
    if (word.length < 4 || !startsWithMove(word.text)) return 0;
    return legalMoveFromText(s.game, word.text);
}

static bool isPonderHit(const XboardSession& s, const char* line) {
    return s.thinking == Thinking::PONDER && s.ponderReply != 0 &&
           opponentMoveIn(s, line) == s.ponderReply;
}

// What `line` does during a think of `kind`: a move changes what the
// analysis looks at and waits for the engine's own move; any other word is
// answered at once (an unknown one with its error). On the opponent's time
// the engine thinks as if analysing, and "easy" ends it; the expected reply
// is taken at once, as the hit.
static DuringThink duringThink(const XboardSession& s, const char* line, Thinking kind) {
    if (kind == Thinking::PONDER && isPonderHit(s, line)) return AT_ONCE;
    Word word;
    firstWord(line, word);
    const Command* command = commandNamed(word);
    const bool ownMove = kind == Thinking::OWN_MOVE;
    if (kind == Thinking::PONDER && command && command->run == ponderOff) return ENDS;
    if (command) return ownMove ? command->onOwnMove : command->inAnalysis;
    if (word.length >= 4 && startsWithMove(word.text)) return ownMove ? WAITS : ENDS;
    return ownMove ? WAITS : AT_ONCE;
}

static DuringThink ruleDuringThink(GameSession& session, const char* line) {
    XboardSession& s = static_cast<XboardSession&>(session);
    return duringThink(s, line, s.thinking);
}

// The expected reply came: it is played as any move of the opponent's, and
// the think goes on as the engine's own, on its clock from now.
static void ponderHitBy(XboardSession& s, const char* line) {
    appendLog("> ", line);
    appendLog("GotMove> ", skipBlanks(line));
    playIntoGame(s.game, s.ponderReply);
    s.thinkRoot = &s.game;
    s.thinking = Thinking::OWN_MOVE;
    s.ponderHitCame = true;
    s.ponderHitAt = wallClock();
    ponderHit(s.search, sessionBudget(s.control));
}

// A line that ends the think stays for the command loop; "?" plays the move
// found so far.
static void takeDuringThink(GameSession& session, const char* line, DuringThink rule) {
    XboardSession& s = static_cast<XboardSession&>(session);
    if (rule == ENDS) {
        s.thinkEnd = ThinkEnd::ABANDONED;
        return;
    }
    if (isPonderHit(s, line)) return ponderHitBy(s, line);
    appendLog("> ", line);
    if (rule == STOPS)
        s.thinkEnd = ThinkEnd::MOVE_NOW;
    else
        runLine(s, line);
}

// No GUI is left to move on: the own move is played, an analysis ends.
static void inputOver(GameSession& session) {
    XboardSession& s = static_cast<XboardSession&>(session);
    s.thinkEnd = s.thinking == Thinking::OWN_MOVE ? ThinkEnd::MOVE_NOW : ThinkEnd::ABANDONED;
    s.stop = true;
}

static const ThinkInput THINK_INPUT = {ruleDuringThink, takeDuringThink, inputOver};

static void pollInput(void* session) {
    pollDuringThink(*static_cast<GameSession*>(session), THINK_INPUT);
}

// Whether a line that ends a think of `kind` waits already.
static bool stopperWaits(const XboardSession& s, Thinking kind) {
    char line[LINE_BUFFER];
    for (int index = 0, pieces; (pieces = peekWholeLine(index, line, sizeof line)) > 0;
         index += pieces)
        if (duringThink(s, line, kind) == ENDS) return true;
    return false;
}

// Said on the standard error: protocol 2 has no line for it that a GUI would not take amiss.
static void sayThreadShortfall(void*, int started, int asked) {
    fprintf(stderr, "tenby: only %d of %d threads could be started\n", started, asked);
}

// The log's summary of a think; the opening move searched nothing, in the
// time it took to choose it.
static void thinkSummary(void* session, int score, int64_t nodes, int64_t elapsedMicros) {
    const XboardSession& s = sessionOf(session);
    if (s.openingThink) {
        nodes = 0;
        elapsedMicros = wallClock() - s.thinkStartedAt;
    }
    writeSearchSummary(score, nodes, elapsedMicros);
}

static const ThinkHooks HOOKS = {nullptr,   thinkingLine,       thinkSummary,
                                 pollInput, sayThreadShortfall, nullptr};

static ThinkResult runThink(XboardSession& s, Thinking kind, const GameRecord& record,
                            const Position& root, const ThinkLimits& limits) {
    s.thinkRoot = &root;
    s.thinkRootMoves = legalMoveCount(root);
    s.thinkEnd = ThinkEnd::ON_ITS_OWN;
    s.thinking = kind;
    s.openingThink = limits.randomOpening && isStandardStart(root);
    s.thinkStartedAt = wallClock();
    ThinkResult found = think(s.search, record, root, limits);
    s.thinking = Thinking::NONE;
    s.thinkRoot = &s.game;
    return found;
}

static bool engineOnMove(const XboardSession& s) {
    return s.engineSide == s.game.sideToMove && s.game.gamePly < GAME_RECORD_MOVES &&
           legalMoveCount(s.game) > 0;
}

static ThinkLimits ownMoveLimits(XboardSession& s) {
    ThinkLimits limits = sessionLimits(s, HOOKS);
    limits.lastDepth = s.depthLimit == 0 ? LAST_DEPTH : depthWithin(s.depthLimit);
    limits.timeBudget = sessionBudget(s.control);
    limits.budgeted = true;
    limits.fixedTime = s.control.moveMicros > 0;
    limits.multiPv = s.multiPv;
    limits.level = levelOf(s.limitStrength, s.uciElo, s.skillLevel);
    return limits;
}

static void sendOwnMove(XboardSession& s, Move move, int64_t startedAt) {
    sendMove(s, move);
    playIntoGame(s.game, move);
    chargeSessionClock(s.control, wallClock() - startedAt);
}

// With pondering on, the engine thinks on the reply it expects after its
// move for as long as the opponent does. When that reply comes, the think
// goes on as its own and its move is sent; any other line that changes the
// game ends it, and the command loop takes that line. Returns the move sent,
// with its line, for the next ponder; a null move when none was.
static ThinkResult ponderAfter(XboardSession& s, const ThinkResult& found) {
    ThinkResult none = {};
    if (!s.pondering || s.analysing || found.lineLength < 2 ||
        s.game.gamePly + 1 >= GAME_RECORD_MOVES)
        return none;
    // The game with the reply expected, in a record of its own: the game's
    // stays as it is.
    GameRecord& pondered = s.pondered;
    pondered = gameRecord;
    Position root = s.game;
    s.ponderReply = found.line[1];
    if (!recordMove(pondered, root, s.ponderReply) || legalMoveCount(root) == 0) return none;
    ThinkLimits limits = ownMoveLimits(s);
    limits.pondering = true;
    s.ponderHitCame = false;
    ThinkResult reply = runThink(s, Thinking::PONDER, pondered, root, limits);
    s.ponderReply = 0;
    if (!s.ponderHitCame || s.thinkEnd == ThinkEnd::ABANDONED || reply.move == 0) return none;
    sendOwnMove(s, reply.move, s.ponderHitAt);
    return reply;
}

static void playEngineMove(XboardSession& s) {
    if (stopperWaits(s, Thinking::OWN_MOVE)) return;
    ThinkLimits limits = ownMoveLimits(s);
    limits.randomOpening = true;
    int64_t started = wallClock();
    ThinkResult found = runThink(s, Thinking::OWN_MOVE, gameRecord, s.game, limits);
    if (s.thinkEnd == ThinkEnd::ABANDONED || found.move == 0) return;
    sendOwnMove(s, found.move, started);
    while (found.move != 0) found = ponderAfter(s, found);
}

// An infinite think on the game as it stands, until a line changes it.
static void analyse(XboardSession& s) {
    if (stopperWaits(s, Thinking::ANALYSIS)) return;
    ThinkLimits limits = sessionLimits(s, HOOKS);
    limits.infinite = true;
    limits.multiPv = s.multiPv;
    runThink(s, Thinking::ANALYSIS, gameRecord, s.game, limits);
}

// ---------------------------------------------------------------------------
// The protocol's part of the run.

static bool xboardLine(GameSession& session, const char* line, bool) {
    XboardSession& s = static_cast<XboardSession&>(session);
    appendLog("> ", line);
    Word word;
    firstWord(line, word);
    if (wordIs(word, "quit")) return false;
    runLine(s, line);
    if (s.analysing)
        analyse(s);
    else if (engineOnMove(s))
        playEngineMove(s);
    return true;
}

static bool chosenBy(const char* line, bool) {
    Word word;
    const char* figure = firstWord(line, word);
    int version;
    return wordIs(word, "protover") && readNumber(figure, version) && version >= 2;
}

// Every setting as a freshly started engine has it; the game a version-1
// run had, when it moves over.
static GameSession* begin(const GameSession* from) {
    XboardSession* s = new XboardSession;
    if (!from) emptyLog();
    startSession(*s, from);
    return s;
}

static void end(GameSession* s) { delete static_cast<XboardSession*>(s); }

const Protocol xboardTwo = {chosenBy, begin, xboardLine, end, true};
