#include "frontend/xboard.h"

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
    " option=\"MultiPV -spin 1 1 64\"\n"
    "feature myname=\"" ENGINE_NAME " " ENGINE_VERSION "\" setboard=1 usermove=0\n"
    "feature done=1\n";

static const int64_t MICROS_PER_SECOND = 1000000;
static const int64_t MICROS_PER_CENTISECOND = 10000;
static const int GUI_MATE = 100000;

static SessionClock control;
static int depthLimit;  // "sd"; 0 when not set
static bool posting;
static bool analysing;
static bool pondering;  // "hard": thinks on the opponent's time
static int multiPv = 1;

// PONDER thinks on the reply it expects, until the opponent's move comes: the
// same move makes it the engine's own think (OWN_MOVE), any other ends it.
enum class Thinking { NONE, OWN_MOVE, ANALYSIS, PONDER };
enum class ThinkEnd { ON_ITS_OWN, MOVE_NOW, ABANDONED };

static Thinking thinking;
static ThinkEnd thinkEnd;
static std::atomic<bool> stopFlag;
static int thinkRootMoves;
static const Position* thinkRoot = &game;  // what the thinking lines' moves are played from
static bool openingThink;  // the unsearched first move of a standard game
static int64_t thinkStartedAt;  // wall clock
static Move ponderReply;
static bool ponderHitCame;
static int64_t ponderHitAt;  // wall clock, when the expected reply came

// ---------------------------------------------------------------------------
// Output.

static void sendMove(Move move) {
    char text[MOVE_TEXT];
    formatMoveIn(game, move, text);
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
static void thinkingLine(const ThinkReport& report) {
    if (report.newBest) return;
    if (!posting && thinking != Thinking::ANALYSIS) return;
    if (thinkEnd == ThinkEnd::ABANDONED) return;  // the GUI has moved on
    char text[LINE_BUFFER];
    int used = snprintf(text, sizeof text, "%d %d %" PRId64 " %" PRId64, report.depth,
                        guiScore(report.score), report.elapsedMicros / MICROS_PER_CENTISECOND,
                        report.nodes);
    appendLine(text, sizeof text, used, *thinkRoot, report.line, report.lineLength);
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

static void takeBack(int moves) { replayGame(game, game.gamePly - moves); }

static void handshake(const char*) {
    fputs(FEATURES, engineOutput());
    fflush(engineOutput());
}

static void newGameCommand(const char*) {
    newGame(game);
    engineSide = BLACK;
    control.moveMicros = 0;
    control.movesThisSession = 0;
    depthLimit = 0;
}

static void forceCommand(const char*) { engineSide = NO_SIDE; }
static void goCommand(const char*) { engineSide = static_cast<uint8_t>(game.sideToMove); }

static void playOther(const char*) {
    engineSide = static_cast<uint8_t>(game.sideToMove ^ COLOUR_SWAP);
}

static void setBoard(const char* fen) {
    Position position;
    FenCounters counters;
    if (parseFen(position, counters, fen) != nullptr) {
        sendLine("tellusererror Illegal position");
        return;
    }
    newGameFrom(game, position, counters.halfmoveClock);
    writeBoardLog(game);
}

// A move of the opponent, or one to analyse; `text` starts with the move's
// word, `logged` is what the log records as the move received. A legal move
// that a full game record refuses is refused to the GUI as well.
static void takeMove(const char* text, const char* logged) {
    Move move = legalMoveFromText(game, text);
    if (move != 0) {
        appendLog("GotMove> ", logged);
        if (playIntoGame(game, move)) return;
    }
    Word word;
    firstWord(text, word);
    char reply[LINE_BUFFER + 16];
    snprintf(reply, sizeof reply, "Illegal move: %.*s", word.length, word.text);
    sendLine(reply);
}

static void userMove(const char* args) {
    args = skipBlanks(args);
    if (!*args) {
        sendLine("Error (no move): usermove");
        return;
    }
    takeMove(args, args);
}

static void setLevel(const char* args) {
    int moves;
    int64_t session, increment;
    if (!readNumber(args, moves) || !readSessionTime(args, session) ||
        !readDecimal(args, MICROS_PER_SECOND, increment)) {
        badFigures("level");
        return;
    }
    control.movesPerSession = moves > 0 ? moves : 0;
    control.sessionMicros = session;
    control.incrementMicros = increment;
    control.clockKnown = true;
    control.clockMicros = session;
    control.movesThisSession = 0;
    control.moveMicros = 0;
}

static void setMoveTime(const char* args) {
    int64_t micros;
    if (!readDecimal(args, MICROS_PER_SECOND, micros)) return badFigures("st");
    control.moveMicros = micros;
}

static void setDepth(const char* args) {
    int depth;
    if (!readNumber(args, depth)) return badFigures("sd");
    depthLimit = depth > 0 ? depth : 0;
}

static void setClock(const char* args) {
    int centiseconds;
    if (!readNumber(args, centiseconds)) return badFigures("time");
    control.clockKnown = true;
    control.clockMicros = static_cast<int64_t>(centiseconds) * MICROS_PER_CENTISECOND;
}

static void opponentClock(const char* args) {
    int centiseconds;
    if (!readNumber(args, centiseconds)) badFigures("otim");
}

static void ping(const char* args) {
    args = skipBlanks(args);
    char reply[LINE_BUFFER + 8];
    int length = snprintf(reply, sizeof reply, "pong %s", args);
    while (length > 5 && isBlank(reply[length - 1])) reply[--length] = '\0';
    sendLine(reply);
}

static void result(const char*) { engineSide = NO_SIDE; }
static void postOn(const char*) { posting = true; }
static void postOff(const char*) { posting = false; }

static void analyze(const char*) {
    analysing = true;
    engineSide = NO_SIDE;
}

static void exitAnalysis(const char*) { analysing = false; }
static void ponderOn(const char*) { pondering = true; }
static void ponderOff(const char*) { pondering = false; }

// "memory N": the table in N megabytes, never resized under a think (an
// analysis starts again for it, as for a new count of lines); "cores N":
// search threads from the next think.
static void setMemory(const char* args) {
    int megabytes;
    if (!readNumber(args, megabytes) || megabytes < 1) return badFigures("memory");
    if (!resizeTransTable(megabytes)) sendLine("Error (not enough memory): memory");
}

static void setCores(const char* args) {
    int cores;
    if (!readNumber(args, cores) || cores < 1) return badFigures("cores");
    setSearchThreads(cores);
}

// "option MultiPV=N", the one option it offers.
static void setOption(const char* args) {
    args = skipBlanks(args);
    int lines;
    const char* figure = args + strlen("MultiPV=");
    if (strncmp(args, "MultiPV=", strlen("MultiPV=")) != 0 || !readNumber(figure, lines))
        return sendLine("Error (unknown option): option");
    multiPv = lines < 1 ? 1 : lines > MAX_MULTI_PV ? MAX_MULTI_PV : lines;
}

// "stat01: TIME NODES DEPTH MOVESLEFT MOVESTOTAL": the iteration being
// searched and the root moves it has still to search.
static void status(const char*) {
    if (!analysing) return;
    ThinkProgress progress = {0, 0, 0, 0, thinkRootMoves};
    if (thinking == Thinking::ANALYSIS) progress = thinkProgress(engineSearch, thinkRootMoves);
    char text[128];
    snprintf(text, sizeof text, "stat01: %" PRId64 " %" PRId64 " %d %d %d",
             progress.elapsedMicros / MICROS_PER_CENTISECOND, progress.nodes, progress.depth,
             progress.rootMovesLeft, thinkRootMoves);
    sendLine(text);
}

static void undo(const char*) { takeBack(1); }
static void removeTwo(const char*) { takeBack(2); }
static void nothing(const char*) {}

// What a line does when it arrives while the engine thinks.
enum class DuringThink {
    AT_ONCE,   // answered at once; the think goes on
    WAITS,     // taken once the think is over
    MOVE_NOW,  // the think ends and its move is played
    ENDS,      // the think ends, no move sent; the line is taken then
};

struct Command {
    const char* word;
    void (*run)(const char* args);  // the line after the word
    DuringThink inAnalysis;
    DuringThink onOwnMove;
};

static const DuringThink AT_ONCE = DuringThink::AT_ONCE, WAITS = DuringThink::WAITS,
                         MOVE_NOW = DuringThink::MOVE_NOW, ENDS = DuringThink::ENDS;

static const Command COMMANDS[] = {
    {"xboard", nothing, AT_ONCE, WAITS},         {"protover", handshake, AT_ONCE, WAITS},
    {"accepted", nothing, AT_ONCE, WAITS},       {"rejected", nothing, AT_ONCE, WAITS},
    {"new", newGameCommand, ENDS, ENDS},         {"force", forceCommand, ENDS, ENDS},
    {"go", goCommand, ENDS, WAITS},              {"playother", playOther, ENDS, WAITS},
    {"setboard", setBoard, ENDS, ENDS},          {"usermove", userMove, ENDS, WAITS},
    {"level", setLevel, AT_ONCE, WAITS},         {"st", setMoveTime, AT_ONCE, WAITS},
    {"sd", setDepth, AT_ONCE, WAITS},            {"time", setClock, AT_ONCE, WAITS},
    {"otim", opponentClock, AT_ONCE, WAITS},     {"?", nothing, AT_ONCE, MOVE_NOW},
    {"ping", ping, AT_ONCE, WAITS},              {"result", result, ENDS, ENDS},
    {"draw", nothing, AT_ONCE, WAITS},           {"post", postOn, AT_ONCE, WAITS},
    {"nopost", postOff, AT_ONCE, WAITS},         {"hard", ponderOn, AT_ONCE, WAITS},
    {"easy", ponderOff, AT_ONCE, WAITS},         {"analyze", analyze, ENDS, WAITS},
    {".", status, AT_ONCE, WAITS},               {"exit", exitAnalysis, ENDS, ENDS},
    {"undo", undo, ENDS, WAITS},                 {"remove", removeTwo, ENDS, WAITS},
    {"computer", nothing, AT_ONCE, WAITS},       {"name", nothing, AT_ONCE, WAITS},
    {"rating", nothing, AT_ONCE, WAITS},         {"random", nothing, AT_ONCE, WAITS},
    {"ics", nothing, AT_ONCE, WAITS},            {"quit", nothing, ENDS, ENDS},
    // Nothing to do: with colors=0 the side comes from go and playother
    // (eboard still sends white and black); no book or hints; no endgame
    // tables; the pieces a user touches on the GUI's board.
    {"white", nothing, AT_ONCE, WAITS},          {"black", nothing, AT_ONCE, WAITS},
    {"ponder", nothing, AT_ONCE, WAITS},         {"hint", nothing, AT_ONCE, WAITS},
    {"bk", nothing, AT_ONCE, WAITS},             {"memory", setMemory, ENDS, WAITS},
    {"cores", setCores, AT_ONCE, WAITS},         {"egtpath", nothing, AT_ONCE, WAITS},
    {"option", setOption, ENDS, WAITS},
    {"lift", nothing, AT_ONCE, WAITS},           {"put", nothing, AT_ONCE, WAITS},
    {"hover", nothing, AT_ONCE, WAITS},
};

static const Command* commandNamed(const Word& word) {
    for (const Command& command : COMMANDS)
        if (wordIs(word, command.word)) return &command;
    return nullptr;
}

static void runLine(const char* line) {
    Word word;
    const char* args = firstWord(line, word);
    if (const Command* command = commandNamed(word)) {
        command->run(args);
    } else if (word.length >= 4 && startsWithMove(word.text)) {
        takeMove(word.text, line);
    } else if (word.length > 0) {
        char reply[LINE_BUFFER + 32];
        snprintf(reply, sizeof reply, "Error (unknown command): %.*s", word.length, word.text);
        sendLine(reply);
    }
}

// What `line` does during a think of `kind`: a move changes what the
// analysis looks at and waits for the engine's own move; any other word is
// answered at once (an unknown one with its error). On the opponent's time
// the engine thinks as if analysing, and "easy" ends it; the opponent's move
// is taken apart (ponderMove).
static DuringThink duringThink(const char* line, Thinking kind) {
    Word word;
    firstWord(line, word);
    const Command* command = commandNamed(word);
    const bool ownMove = kind == Thinking::OWN_MOVE;
    if (kind == Thinking::PONDER && command && command->run == ponderOff) return ENDS;
    if (command) return ownMove ? command->onOwnMove : command->inAnalysis;
    if (word.length >= 4 && startsWithMove(word.text)) return ownMove ? WAITS : ENDS;
    return ownMove ? WAITS : AT_ONCE;
}

// The opponent's move in a line that came while the engine pondered: its
// move word when the line is a move, else 0.
static Move opponentMoveIn(const char* line) {
    Word word;
    const char* rest = firstWord(line, word);
    if (wordIs(word, "usermove")) firstWord(rest, word);
    if (word.length < 4 || !startsWithMove(word.text)) return 0;
    return legalMoveFromText(game, word.text);
}

// The expected reply came: it is played as any move of the opponent's, and
// the think goes on as the engine's own, on its clock from now.
static void ponderHitBy(const char* line) {
    appendLog("> ", line);
    appendLog("GotMove> ", skipBlanks(line));
    playIntoGame(game, ponderReply);
    thinkRoot = &game;
    thinking = Thinking::OWN_MOVE;
    ponderHitCame = true;
    ponderHitAt = wallClock();
    ponderHit(engineSearch, sessionBudget(control));
}

// ---------------------------------------------------------------------------
// Thinking.

static void stopThink(ThinkEnd end) {
    thinkEnd = end;
    stopFlag = true;
}

// Every waiting line, in order, by the rules of the think: those answered
// at once are taken, those that wait are passed over, and the first that
// ends the think stays for the command loop (a "?" is taken).
static void pollInput() {
    leaveIfOutputGone();
    if (stopFlag) return;
    char line[LINE_BUFFER];
    for (int index = 0, pieces; (pieces = peekWholeLine(index, line, sizeof line)) > 0;) {
        if (thinking == Thinking::PONDER && ponderReply != 0 &&
            opponentMoveIn(line) == ponderReply) {
            dropPieces(index, pieces);
            ponderHitBy(line);
            continue;
        }
        DuringThink rule = duringThink(line, thinking);
        if (rule == WAITS) {
            index += pieces;
            continue;
        }
        if (rule == ENDS) return stopThink(ThinkEnd::ABANDONED);
        dropPieces(index, pieces);
        appendLog("> ", line);
        if (rule == MOVE_NOW) return stopThink(ThinkEnd::MOVE_NOW);
        runLine(line);
    }
    // No GUI is left to move on: the own move is played, an analysis ends.
    if (inputClosed())
        stopThink(thinking == Thinking::OWN_MOVE ? ThinkEnd::MOVE_NOW : ThinkEnd::ABANDONED);
}

// Whether a line that ends a think of `kind` waits already.
static bool stopperWaits(Thinking kind) {
    char line[LINE_BUFFER];
    for (int index = 0, pieces; (pieces = peekWholeLine(index, line, sizeof line)) > 0;
         index += pieces)
        if (duringThink(line, kind) == ENDS) return true;
    return false;
}

// Said on the standard error: protocol 2 has no line for it that a GUI would not take amiss.
static void sayThreadShortfall(int started, int asked) {
    fprintf(stderr, "tenby: only %d of %d threads could be started\n", started, asked);
}

// The log's summary of a think; the opening move searched nothing, in the
// time it took to choose it.
static void thinkSummary(int score, int64_t nodes, int64_t elapsedMicros) {
    if (openingThink) {
        nodes = 0;
        elapsedMicros = wallClock() - thinkStartedAt;
    }
    writeSearchSummary(score, nodes, elapsedMicros);
}

static ThinkLimits thinkLimits() {
    ThinkLimits limits = {};
    limits.lastDepth = LAST_DEPTH;
    limits.clock = wallClock;
    limits.stop = &stopFlag;
    limits.wholeLines = true;
    limits.hooks = {thinkingLine, thinkSummary, pollInput, sayThreadShortfall, nullptr};
    return limits;
}

static ThinkResult runThink(Thinking kind, const GameRecord& record, const Position& root,
                            const ThinkLimits& limits) {
    thinkRoot = &root;
    thinkRootMoves = legalMoveCount(root);
    thinkEnd = ThinkEnd::ON_ITS_OWN;
    thinking = kind;
    openingThink = limits.randomOpening && isStandardStart(root);
    thinkStartedAt = wallClock();
    ThinkResult found = think(engineSearch, record, root, limits);
    thinking = Thinking::NONE;
    thinkRoot = &game;
    return found;
}

static bool engineOnMove() {
    return engineSide == game.sideToMove && game.gamePly < GAME_RECORD_MOVES &&
           legalMoveCount(game) > 0;
}

static int lastDepthWithin(int depth) {
    return depth == 0 ? LAST_DEPTH : depth < FIRST_DEPTH ? FIRST_DEPTH
                                   : depth < LAST_DEPTH  ? depth
                                                         : LAST_DEPTH;
}

static ThinkLimits ownMoveLimits() {
    ThinkLimits limits = thinkLimits();
    limits.lastDepth = lastDepthWithin(depthLimit);
    limits.timeBudget = sessionBudget(control);
    limits.budgeted = true;
    limits.fixedTime = control.moveMicros > 0;
    limits.multiPv = multiPv;
    return limits;
}

static void sendOwnMove(Move move, int64_t startedAt) {
    sendMove(move);
    playIntoGame(game, move);
    chargeSessionClock(control, wallClock() - startedAt);
}

// With pondering on, the engine thinks on the reply it expects after its
// move for as long as the opponent does. When that reply comes, the think
// goes on as its own and its move is sent; any other line that changes the
// game ends it, and the command loop takes that line. Returns the move sent,
// with its line, for the next ponder; a null move when none was.
static ThinkResult ponderAfter(const ThinkResult& found) {
    ThinkResult none = {};
    if (!pondering || analysing || found.lineLength < 2 || game.gamePly + 1 >= GAME_RECORD_MOVES)
        return none;
    // The game with the reply expected, in a record of its own: the game's
    // stays as it is.
    GameRecord pondered = gameRecord;
    Position root = game;
    ponderReply = found.line[1];
    if (!recordMove(pondered, root, ponderReply) || legalMoveCount(root) == 0) return none;
    ThinkLimits limits = ownMoveLimits();
    limits.pondering = true;
    ponderHitCame = false;
    ThinkResult reply = runThink(Thinking::PONDER, pondered, root, limits);
    ponderReply = 0;
    if (!ponderHitCame || thinkEnd == ThinkEnd::ABANDONED || reply.move == 0) return none;
    sendOwnMove(reply.move, ponderHitAt);
    return reply;
}

static void playEngineMove() {
    if (stopperWaits(Thinking::OWN_MOVE)) return;
    ThinkLimits limits = ownMoveLimits();
    limits.randomOpening = true;
    int64_t started = wallClock();
    ThinkResult found = runThink(Thinking::OWN_MOVE, gameRecord, game, limits);
    if (thinkEnd == ThinkEnd::ABANDONED || found.move == 0) return;
    sendOwnMove(found.move, started);
    while (found.move != 0) found = ponderAfter(found);
}

// An infinite think on the game as it stands, until a line changes it.
static void analyse() {
    if (stopperWaits(Thinking::ANALYSIS)) return;
    ThinkLimits limits = thinkLimits();
    limits.infinite = true;
    limits.multiPv = multiPv;
    runThink(Thinking::ANALYSIS, gameRecord, game, limits);
}

// ---------------------------------------------------------------------------
// The protocol's part of the run.

static bool xboardLine(const char* line, bool) {
    appendLog("> ", line);
    Word word;
    firstWord(line, word);
    if (wordIs(word, "quit")) return false;
    runLine(line);
    if (analysing)
        analyse();
    else if (engineOnMove())
        playEngineMove();
    return true;
}

static bool chosenBy(const char* line, bool) {
    Word word;
    const char* figure = firstWord(line, word);
    int version;
    return wordIs(word, "protover") && readNumber(figure, version) && version >= 2;
}

static void begin(bool takingOver) {
    if (!takingOver) {
        emptyLog();
        newGame(game);
    }
    control = SessionClock{};
    depthLimit = 0;
    pondering = false;
    posting = true;
    analysing = false;
    multiPv = 1;
    thinking = Thinking::NONE;
}

const Protocol xboardTwo = {chosenBy, begin, xboardLine, true};
