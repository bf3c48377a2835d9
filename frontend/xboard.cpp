#include "frontend/xboard.h"

#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstring>

#include "board/fen.h"
#include "board/game.h"
#include "board/legalmove.h"
#include "frontend/input.h"
#include "frontend/log.h"
#include "frontend/output.h"
#include "frontend/version.h"
#include "frontend/words.h"
#include "search/report.h"
#include "search/search.h"
#include "search/think.h"

// Sent at once: done=1 ends the GUI's wait for more. eboard reads no
// feature of the first line an engine sends, and of the rest only myname,
// setboard, usermove and done: those four come after a first line that it
// may lose.
static const char FEATURES[] =
    "feature ping=1 playother=1 san=0 time=1 draw=0 sigint=0 reuse=1 analyze=1 colors=0"
    " variants=\"normal\" name=0 nps=0 debug=1 memory=0 smp=0 exclude=0\n"
    "feature myname=\"" ENGINE_NAME " " ENGINE_VERSION "\" setboard=1 usermove=0\n"
    "feature done=1\n";

static const int64_t MICROS_PER_SECOND = 1000000;
static const int64_t MICROS_PER_CENTISECOND = 10000;
// A GUI that gives no clock gets moves as if five minutes were left.
static const int64_t UNKNOWN_CLOCK_MICROS = 300 * MICROS_PER_SECOND;
// Scores this near MATE_SCORE are mates, MATE_SCORE less the plies to mate.
static const int MATE_RANGE = 1000;
static const int GUI_MATE = 100000;

// The clock as the GUI sets it, and the engine's own account of it between
// the GUI's "time" lines.
struct TimeControl {
    int movesPerSession;  // 0: the whole game is one session
    int64_t sessionMicros;
    int64_t incrementMicros;
    bool clockKnown;
    int64_t clockMicros;  // the engine's clock
    int movesThisSession;
    int64_t moveMicros;   // "st": this long for every move; 0 when not set
    int depthLimit;       // "sd"; 0 when not set
};

static TimeControl control;
static bool posting;
static bool analysing;

enum class Thinking { NONE, OWN_MOVE, ANALYSIS };
enum class ThinkEnd { ON_ITS_OWN, MOVE_NOW, ABANDONED };

static Thinking thinking;
static ThinkEnd thinkEnd;
// The think's root, kept apart from the game, whose side the search flips
// for its null moves while the poll may look.
static Position thinkRoot;
static int thinkRootMoves;
static int reportedDepth;

// ---------------------------------------------------------------------------
// Output.

static void sendMove(Move move) {
    char text[MOVE_TEXT];
    formatMoveIn(game, move, text);
    char line[16];
    snprintf(line, sizeof line, "move %s\n", text);
    fputs(line, stdout);
    fflush(stdout);
    appendLog("sent> ", line);
}

// Mates as the GUI counts them: 100000 + N when mating in N moves, minus
// that when being mated.
static int guiScore(int score) {
    if (score > MATE_SCORE - MATE_RANGE) return GUI_MATE + (MATE_SCORE - score + 1) / 2;
    if (score < MATE_RANGE - MATE_SCORE) return -GUI_MATE - (MATE_SCORE + score + 1) / 2;
    return score;
}

// One line an iteration, with the expected line from the table: the GUI shows
// a second line of the same depth as another variation, so a new best move
// inside an iteration is not printed.
static void thinkingLine(int depth, int score, int64_t elapsedMicros, int64_t nodes, Move move,
                         bool newBest) {
    if (newBest) return;
    reportedDepth = depth;
    if (!posting && thinking != Thinking::ANALYSIS) return;
    if (thinkEnd == ThinkEnd::ABANDONED) return;  // the GUI has moved on
    char text[LINE_BUFFER];
    int used = snprintf(text, sizeof text, "%d %d %" PRId64 " %" PRId64, depth, guiScore(score),
                        elapsedMicros / MICROS_PER_CENTISECOND, nodes);
    appendExpectedLine(text, sizeof text, used, thinkRoot, move, depth);
    sendLine(text);
}

// ---------------------------------------------------------------------------
// Reading figures.

// A non-negative decimal figure with an optional fraction, in units of
// `unitMicros`; false when none stands at `text`.
static bool readDecimal(const char*& text, int64_t unitMicros, int64_t& micros) {
    const char* p = text;
    while (isBlank(*p)) p++;
    int64_t whole = 0, fraction = 0, scale = 1;
    bool digits = false;
    for (; *p >= '0' && *p <= '9'; p++, digits = true)
        if (whole < INT_MAX) whole = whole * 10 + (*p - '0');
    if (*p == '.') {
        for (p++; *p >= '0' && *p <= '9'; p++, digits = true)
            if (scale < MICROS_PER_SECOND) fraction = fraction * 10 + (*p - '0'), scale *= 10;
    }
    if (!digits) return false;
    micros = whole * unitMicros + fraction * unitMicros / scale;
    text = p;
    return true;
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
    fputs(FEATURES, stdout);
    fflush(stdout);
}

static void newGameCommand(const char*) {
    newGame(game);
    engineSide = BLACK;
    control.moveMicros = 0;
    control.depthLimit = 0;
    control.movesThisSession = 0;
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
    newGameFrom(game, position);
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
    int length = 0;
    while (text[length] && !isBlank(text[length])) length++;
    char reply[LINE_BUFFER + 16];
    snprintf(reply, sizeof reply, "Illegal move: %.*s", length, text);
    sendLine(reply);
}

static const char* skipBlanks(const char* text) {
    while (isBlank(*text)) text++;
    return text;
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
    control.depthLimit = depth > 0 ? depth : 0;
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

// "stat01: TIME NODES DEPTH MOVESLEFT MOVESTOTAL": the depth last finished,
// with all of its moves searched.
static void status(const char*) {
    if (!analysing) return;
    int64_t elapsed = thinking == Thinking::ANALYSIS ? searchClock() - searchStart : 0;
    char text[128];
    snprintf(text, sizeof text, "stat01: %" PRId64 " %" PRId64 " %d 0 %d",
             elapsed / MICROS_PER_CENTISECOND, nodeCount, reportedDepth, thinkRootMoves);
    sendLine(text);
}

static void undo(const char*) { takeBack(1); }
static void removeTwo(const char*) { takeBack(2); }
static void nothing(const char*) {}

struct Command {
    const char* word;
    void (*run)(const char* args);  // the line after the word
    bool keepsAnalysis;  // leaves position and mode alone: done at once while analysing
    bool endsOwnThink;   // ends the engine's think on its move, with no move sent
};

static const Command COMMANDS[] = {
    {"xboard", nothing, true, false},        {"protover", handshake, true, false},
    {"accepted", nothing, true, false},      {"rejected", nothing, true, false},
    {"new", newGameCommand, false, true},    {"force", forceCommand, false, true},
    {"go", goCommand, false, false},         {"playother", playOther, false, false},
    {"setboard", setBoard, false, true},     {"usermove", userMove, false, false},
    {"level", setLevel, true, false},        {"st", setMoveTime, true, false},
    {"sd", setDepth, true, false},           {"time", setClock, true, false},
    {"otim", opponentClock, true, false},    {"?", nothing, true, false},
    {"ping", ping, true, false},             {"result", result, false, true},
    {"draw", nothing, true, false},          {"post", postOn, true, false},
    {"nopost", postOff, true, false},        {"hard", nothing, true, false},
    {"easy", nothing, true, false},          {"analyze", analyze, false, false},
    {".", status, true, false},              {"exit", exitAnalysis, false, true},
    {"undo", undo, false, false},            {"remove", removeTwo, false, false},
    {"computer", nothing, true, false},      {"name", nothing, true, false},
    {"rating", nothing, true, false},        {"random", nothing, true, false},
    {"ics", nothing, true, false},           {"quit", nothing, false, true},
    // Nothing to do: with colors=0 the side comes from go and playother
    // (eboard still sends white and black); no pondering yet (Scid sends
    // "ponder off"); no book or hints; one table and one thread; no endgame
    // tables; the pieces a user touches on the GUI's board.
    {"white", nothing, true, false},         {"black", nothing, true, false},
    {"ponder", nothing, true, false},        {"hint", nothing, true, false},
    {"bk", nothing, true, false},            {"memory", nothing, true, false},
    {"cores", nothing, true, false},         {"egtpath", nothing, true, false},
    {"lift", nothing, true, false},          {"put", nothing, true, false},
    {"hover", nothing, true, false},
};

// The line's first word into `word` (LINE_BUFFER bytes); returns the rest.
static const char* splitWord(const char* line, char* word) {
    line = skipBlanks(line);
    int length = 0;
    while (*line && !isBlank(*line)) word[length++] = *line++;
    word[length] = '\0';
    return line;
}

static const Command* commandNamed(const char* word) {
    for (const Command& command : COMMANDS)
        if (!strcmp(command.word, word)) return &command;
    return nullptr;
}

static bool isMoveWord(const char* word) {
    return word[0] >= 'a' && word[0] <= 'h' && word[1] >= '1' && word[1] <= '8' &&
           word[2] >= 'a' && word[2] <= 'h' && word[3] >= '1' && word[3] <= '8';
}

static void runLine(const char* line) {
    char word[LINE_BUFFER];
    const char* args = splitWord(line, word);
    if (const Command* command = commandNamed(word)) {
        command->run(args);
    } else if (isMoveWord(word)) {
        takeMove(skipBlanks(line), line);
    } else if (word[0]) {
        char reply[LINE_BUFFER + 32];
        snprintf(reply, sizeof reply, "Error (unknown command): %s", word);
        sendLine(reply);
    }
}

// Whether a waiting line will change what the analysis looks at (a move, or
// a command that does not keep it) or end the engine's own think.
static bool stopsThink(const char* line, Thinking kind) {
    char word[LINE_BUFFER];
    splitWord(line, word);
    const Command* command = commandNamed(word);
    if (kind == Thinking::ANALYSIS) return command ? !command->keepsAnalysis : isMoveWord(word);
    return command && command->endsOwnThink;
}

// ---------------------------------------------------------------------------
// Thinking.

static void stopThink(ThinkEnd end) {
    thinkEnd = end;
    stopRequested = true;
}

// On its own move the engine looks only at the first waiting line: "?" moves
// now, a line that ends the game or the run abandons the think, and anything
// else waits for the move.
static void pollOwnMove() {
    char line[LINE_BUFFER];
    if (!peekLine(line)) {
        if (inputEnded()) stopThink(ThinkEnd::MOVE_NOW);
        return;
    }
    char word[LINE_BUFFER];
    splitWord(line, word);
    if (!strcmp(word, "?")) {
        dropLine();
        appendLog("> ", line);
        stopThink(ThinkEnd::MOVE_NOW);
    } else if (stopsThink(line, Thinking::OWN_MOVE)) {
        stopThink(ThinkEnd::ABANDONED);
    }
}

// Analysing, it answers every line that leaves the position alone at once
// and stops for the others, which the command loop then takes.
static void pollAnalysis() {
    char line[LINE_BUFFER];
    while (peekLine(line)) {
        if (stopsThink(line, Thinking::ANALYSIS)) {
            stopThink(ThinkEnd::ABANDONED);
            return;
        }
        dropLine();
        appendLog("> ", line);
        runLine(line);
    }
    if (inputEnded()) stopThink(ThinkEnd::ABANDONED);
}

static void pollInput() {
    if (stopRequested) return;
    if (thinking == Thinking::OWN_MOVE) pollOwnMove();
    if (thinking == Thinking::ANALYSIS) pollAnalysis();
}

static bool stopperWaits(Thinking kind) {
    char line[LINE_BUFFER];
    return peekLine(line) && stopsThink(line, kind);
}

static Move runThink(Thinking kind, const ThinkLimits& limits) {
    thinkRoot = game;
    thinkRootMoves = legalMoveCount(game);
    reportedDepth = 0;
    thinkEnd = ThinkEnd::ON_ITS_OWN;
    thinking = kind;
    Move move = thinkWithin(game, limits);
    thinking = Thinking::NONE;
    return move;
}

static void setBudget() {
    if (control.moveMicros > 0) {
        int64_t budget = control.moveMicros - CLOCK_RESERVE_MICROS;
        if (budget < SHORTEST_BUDGET_MICROS) budget = SHORTEST_BUDGET_MICROS;
        timeBudget = budget > INT_MAX ? INT_MAX : static_cast<int>(budget);
        return;
    }
    setSafeTimeBudget(control.clockKnown ? control.clockMicros : UNKNOWN_CLOCK_MICROS,
                      control.incrementMicros);
}

// The engine's own account of its clock after a move, until the GUI's next
// "time" line: the time used off, the increment on, and a new session's time
// once the session's moves are made.
static void chargeClock(int64_t usedMicros) {
    control.clockMicros += control.incrementMicros - usedMicros;
    if (control.movesPerSession > 0 && ++control.movesThisSession >= control.movesPerSession) {
        control.movesThisSession = 0;
        control.clockMicros += control.sessionMicros;
    }
}

static bool engineOnMove() {
    return engineSide == game.sideToMove && game.gamePly < MAX_GAME_MOVES &&
           legalMoveCount(game) > 0;
}

static void playEngineMove() {
    if (stopperWaits(Thinking::OWN_MOVE)) return;
    int lastDepth = control.depthLimit == 0 ? LAST_DEPTH
                    : control.depthLimit < FIRST_DEPTH ? FIRST_DEPTH
                    : control.depthLimit < LAST_DEPTH ? control.depthLimit : LAST_DEPTH;
    ThinkLimits limits = {lastDepth, 0, true, control.moveMicros > 0, false, true, wallClock};
    setBudget();
    int64_t started = wallClock();
    Move move = runThink(Thinking::OWN_MOVE, limits);
    if (thinkEnd == ThinkEnd::ABANDONED || move == 0) return;
    sendMove(move);
    playIntoGame(game, move);
    chargeClock(wallClock() - started);
}

// An infinite think on the game as it stands, until a line changes it.
static void analyse() {
    if (stopperWaits(Thinking::ANALYSIS)) return;
    ThinkLimits limits = {LAST_DEPTH, 0, false, false, true, false, wallClock};
    runThink(Thinking::ANALYSIS, limits);
}

// ---------------------------------------------------------------------------
// The protocol's part of the run.

static bool isQuit(const char* line) {
    char word[LINE_BUFFER];
    splitWord(line, word);
    return !strcmp(word, "quit");
}

static bool xboardLine(const char* line) {
    appendLog("> ", line);
    if (isQuit(line)) return false;
    runLine(line);
    if (analysing)
        analyse();
    else if (engineOnMove())
        playEngineMove();
    return true;
}

static bool chosenBy(const char* line, bool) {
    char word[16];
    commandWord(line, word, sizeof word);
    if (strcmp(word, "protover") != 0) return false;
    const char* figure = skipBlanks(line) + strlen("protover");
    int version;
    return readNumber(figure, version) && version >= 2;
}

static void begin(bool takingOver) {
    if (!takingOver) {
        emptyLog();
        newGame(game);
    }
    thinkHooks = {thinkingLine, writeSearchSummary, pollInput};
    control = TimeControl{};
    posting = true;
    analysing = false;
    thinking = Thinking::NONE;
}

const Protocol xboardTwo = {chosenBy, begin, xboardLine};
