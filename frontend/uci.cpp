#include "frontend/uci.h"

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstring>

#include "board/attack.h"
#include "board/eval.h"
#include "board/fen.h"
#include "board/game.h"
#include "board/legalmove.h"
#include "board/makemove.h"
#include "board/notation.h"
#include "frontend/freshengine.h"
#include "frontend/input.h"
#include "frontend/log.h"
#include "frontend/output.h"
#include "frontend/version.h"
#include "search/search.h"
#include "search/think.h"
#include "search/timeman.h"
#include "search/transtable.h"

// ---------------------------------------------------------------------------
// Lines, each whole: a position command of a long game is far longer than
// the reader's pieces. Room for "position fen", a long FEN, "moves" and a
// whole game record's moves.

static const int MAX_WORDS = GAME_RECORD_MOVES + 64;

static Word lineWords[MAX_WORDS];
static int wordCount;
static bool tooManyWords;

static void splitLine(const char* line) {
    wordCount = splitWords(line, lineWords, MAX_WORDS);
    tooManyWords = wordCount < 0;
    if (tooManyWords) wordCount = MAX_WORDS;
}

static bool wordIs(int i, const char* text) { return i < wordCount && wordIs(lineWords[i], text); }

static const char* const COMMANDS[] = {"uci",        "debug",    "isready", "setoption",
                                       "register",   "ucinewgame", "position", "go",
                                       "stop",       "ponderhit",  "quit"};

static bool isCommand(const char* word) {
    for (const char* command : COMMANDS)
        if (!strcmp(word, command)) return true;
    return false;
}

// Where the line's command begins: a GUI's unknown words before it are
// skipped. Its word goes to `word`; nullptr when the line holds none.
static const char* commandIn(const char* line, char* word, int size) {
    Word next;
    for (const char* p = firstWord(line, next); next.length > 0; p = firstWord(p, next)) {
        commandWord(next.text, word, size);
        if (isCommand(word)) return next.text;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// The log. Its file is known only once the GUI has set its options, so the
// log begins with the first command past them; the lines before it wait here.

static bool logBegun;
static char earlyLog[4096];
static int earlyLength;

static void logEntry(const char* prefix, const char* text) {
    if (logBegun) {
        appendLog(prefix, text);
        return;
    }
    int room = static_cast<int>(sizeof earlyLog) - earlyLength;
    int length = snprintf(earlyLog + earlyLength, room, "%s%s\n", prefix, text);
    if (length >= 0 && length < room) earlyLength += length;  // else left out
}

static bool waitsForOptions(const char* word) {
    return !strcmp(word, "uci") || !strcmp(word, "setoption") || !strcmp(word, "debug") ||
           !strcmp(word, "register");
}

static void beginLog() {
    logBegun = true;
    emptyLog();
    if (earlyLength == 0) return;
    earlyLog[earlyLength - 1] = '\0';  // appendLog gives the last line end back
    appendLog("", earlyLog);
    earlyLength = 0;
}

// ---------------------------------------------------------------------------
// Output.

// A line the log keeps as sent, as version 1 keeps its "move " line.
static void sendLogged(const char* text) {
    sendLine(text);
    char entry[640];
    snprintf(entry, sizeof entry, "%.600s\n", text);
    logEntry("sent> ", entry);
}

// ---------------------------------------------------------------------------
// Options. Each takes effect from the next go; a GUI sets them only between
// searches.

enum OptionKind { SPIN, CHECK, BUTTON, STRING };

struct Option {
    const char* name;
    OptionKind kind;
    int defaultValue, least, most;  // a spin's; a check's default 0 or 1
    void (*set)(int value, const char* text);
};

static const int LARGEST_TABLE_MEGABYTES = 32768;
static const int LONGEST_OVERHEAD_MILLIS = 5000;

static int multiPv = 1;
static int moveOverheadMillis = 10;

static void refuse(const char* reason);
static void chooseLogFile(const char* name);

static void setHash(int megabytes, const char*) {
    if (resizeTransTable(megabytes)) return;
    char text[160];
    snprintf(text, sizeof text, "no memory for a table of %d MB; the table keeps its %d MB",
             megabytes, transTableMegabytes());
    refuse(text);
}

static void setThreads(int threads, const char*) { setSearchThreads(threads); }
static void setMultiPv(int lines, const char*) { multiPv = lines; }
// The engine ponders whenever its GUI says "go ponder"; the option only tells
// the GUI that it may.
static void setPonder(int, const char*) {}
static void setMoveOverhead(int millis, const char*) { moveOverheadMillis = millis; }
static void clearHash(int, const char*) { clearTransTable(); }
static void setLogFileOption(int, const char* name) { chooseLogFile(name); }

static const Option OPTIONS[] = {
    {"Hash", SPIN, TT_STANDARD_MEGABYTES, 1, LARGEST_TABLE_MEGABYTES, setHash},
    {"Threads", SPIN, 1, 1, MAX_THREADS, setThreads},
    {"MultiPV", SPIN, 1, 1, MAX_MULTI_PV, setMultiPv},
    {"Ponder", CHECK, 0, 0, 1, setPonder},
    {"Move Overhead", SPIN, 10, 0, LONGEST_OVERHEAD_MILLIS, setMoveOverhead},
    {"Clear Hash", BUTTON, 0, 0, 0, clearHash},
    {"LogFile", STRING, 0, 0, 0, setLogFileOption},
};

static void sendOption(const Option& option) {
    char text[160];
    switch (option.kind) {
    case SPIN:
        snprintf(text, sizeof text, "option name %s type spin default %d min %d max %d",
                 option.name, option.defaultValue, option.least, option.most);
        break;
    case CHECK:
        snprintf(text, sizeof text, "option name %s type check default %s", option.name,
                 option.defaultValue ? "true" : "false");
        break;
    case BUTTON: snprintf(text, sizeof text, "option name %s type button", option.name); break;
    case STRING:
        snprintf(text, sizeof text, "option name %s type string default %s", option.name,
                 DEFAULT_LOG_FILE);
        break;
    }
    sendLine(text);
}

static void sendIdentity() {
    sendLine("id name " ENGINE_NAME " " ENGINE_VERSION);
    sendLine("id author the " ENGINE_NAME " developers");
    for (const Option& option : OPTIONS) sendOption(option);
    sendLine("uciok");
}

// "cp S", or "mate M" in moves, negative when the side to move is mated.
static void formatScore(int score, char* text, int size) {
    if (isMateScore(score))
        snprintf(text, size, "mate %d", mateInMoves(score));
    else
        snprintf(text, size, "cp %d", score);
}

static int infoLinesSent;
static int64_t lastInfoMicros;  // on the wall clock: when the search last said anything

// The search's progress, said while nothing else is: GUIs show it as it comes.
static const int64_t PROGRESS_MICROS = 1000000;
// A root move's number is worth saying only once a depth takes a while.
static const int64_t CURRMOVE_MICROS = 1000000;

static int64_t nodesPerSecond(int64_t nodes, int64_t elapsedMicros) {
    return elapsedMicros > 0 ? nodes * 1000000 / elapsedMicros : 0;
}

// With no line (no legal move) the info has no PV.
static void sendInfo(const ThinkReport& report) {
    char scoreText[32], line[256 + MAX_LINE * MOVE_TEXT];
    formatScore(report.score, scoreText, sizeof scoreText);
    int64_t rate = nodesPerSecond(report.nodes, report.elapsedMicros);
    int length = snprintf(line, sizeof line, "info depth %d seldepth %d", report.depth,
                          std::max(report.selDepth, report.depth));
    if (report.multiPv > 0)
        length += snprintf(line + length, sizeof line - length, " multipv %d", report.multiPv);
    length += snprintf(line + length, sizeof line - length,
                       " score %s time %" PRId64 " nodes %" PRId64 " nps %" PRId64 " hashfull %d",
                       scoreText, report.elapsedMicros / 1000, report.nodes, rate, tableFullness());
    if (report.lineLength > 0) {
        length += snprintf(line + length, sizeof line - length, " pv");
        appendLine(line, sizeof line, length, game, report.line, report.lineLength);
    }
    sendLine(line);
    infoLinesSent++;
    lastInfoMicros = wallClock();
}

static void sendProgress() {
    const ThinkProgress progress = thinkProgress(engineSearch, 0);
    char line[160];
    snprintf(line, sizeof line,
             "info depth %d seldepth %d time %" PRId64 " nodes %" PRId64 " nps %" PRId64
             " hashfull %d",
             progress.depth, std::max(progress.selDepth, progress.depth),
             progress.elapsedMicros / 1000, progress.nodes,
             nodesPerSecond(progress.nodes, progress.elapsedMicros), tableFullness());
    sendLine(line);
    lastInfoMicros = wallClock();
}

static void sendRootMove(Move move, int number) {
    const ThinkProgress progress = thinkProgress(engineSearch, 0);
    if (progress.elapsedMicros < CURRMOVE_MICROS) return;
    char text[MOVE_TEXT], line[96];
    formatMoveIn(game, move, text);
    snprintf(line, sizeof line, "info depth %d currmove %s currmovenumber %d", progress.depth,
             text, number);
    sendLine(line);
}

// Every go gets a line with a score, even a think that was cut before any
// root move was scored or that had no move to search: mated, stalemated, or
// the static score.
static void sendRootInfo(const ThinkResult& found) {
    int score = found.move != 0                       ? evaluate(game)
                : kingInCheck(game, game.sideToMove) ? -MATE_SCORE
                                                       : 0;
    sendInfo({0, score, found.elapsedMicros, found.nodes, found.move, false, found.line,
              found.lineLength, 0, 0});
}

// With the reply the engine expects, when it knows one, for a GUI that ponders.
static void sendBestMove(const ThinkResult& found) {
    char text[MOVE_TEXT] = "0000";
    if (found.move != 0) formatMoveIn(game, found.move, text);
    char line[48];
    int length = snprintf(line, sizeof line, "bestmove %s", text);
    if (found.move != 0 && found.lineLength >= 2) {
        Position after = game;
        makeMove(after, found.line[0]);
        formatMoveIn(after, found.line[1], text);
        snprintf(line + length, sizeof line - length, " ponder %s", text);
    }
    sendLogged(line);
}

static void refuse(const char* reason) {
    char line[512];
    snprintf(line, sizeof line, "info string %s", reason);
    sendLogged(line);
}

// ---------------------------------------------------------------------------
// The game. What it was set up from, as the last position command named it,
// and the moves played since, as that command wrote them: a command that
// repeats them and adds more plays and logs only what it adds, so a long
// game costs no more per move than a short one.

static const int LONGEST_FEN = 256;
static const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

static char gameBaseText[LONGEST_FEN + 8];  // "startpos" or "fen" and its fields
static char gameMoveTexts[GAME_RECORD_MOVES][MOVE_TEXT];
static int movesKnown;
// The last position command could not be taken: no go searches the game
// before it, which is not the GUI's.
static bool positionRefused;

static void startGame() {
    newGame(game);
    snprintf(gameBaseText, sizeof gameBaseText, "startpos");
    movesKnown = 0;
    positionRefused = false;
}

// A position command read: its base, the words of its moves, and how many
// of them the game has played already (-1: the game starts again).
struct PositionCommand {
    char base[LONGEST_FEN + 8];
    Position start;
    int halfmoveClock;  // the FEN's count towards the fifty-move rule
    bool standard;
    int firstMove;  // word index
    int moveCount;
    int known;
};

static char reasonText[320];

// Reads "startpos" or "fen FIELDS" at word `i`; a reason when it is neither
// or the FEN is bad.
static const char* readBase(int& i, PositionCommand& command) {
    FenCounters counters;
    command.standard = wordIs(i, "startpos");
    if (command.standard) {
        i++;
        snprintf(command.base, sizeof command.base, "startpos");
        parseFen(command.start, counters, START_FEN);
        command.halfmoveClock = 0;
        return nullptr;
    }
    if (!wordIs(i, "fen")) return "position needs startpos or fen";
    int length = snprintf(command.base, sizeof command.base, "fen");
    for (i++; i < wordCount && !wordIs(i, "moves"); i++) {
        if (length + 1 + lineWords[i].length >= LONGEST_FEN) return "bad FEN (too long)";
        command.base[length++] = ' ';
        memcpy(command.base + length, lineWords[i].text, lineWords[i].length);
        length += lineWords[i].length;
        command.base[length] = '\0';
    }
    const char* fen = command.base + (length > 3 ? 4 : 3);
    if (const char* reason = parseFen(command.start, counters, fen)) {
        snprintf(reasonText, sizeof reasonText, "bad FEN (%s)", reason);
        return reasonText;
    }
    command.halfmoveClock = counters.halfmoveClock;
    return nullptr;
}

// How many of the command's moves the game has played: all it knows when
// the command names the same base and repeats them, else -1.
static int movesAlreadyPlayed(const PositionCommand& command) {
    if (strcmp(command.base, gameBaseText) != 0 || command.moveCount < movesKnown) return -1;
    for (int k = 0; k < movesKnown; k++) {
        const Word& word = lineWords[command.firstMove + k];
        if (word.length >= MOVE_TEXT || strncmp(word.text, gameMoveTexts[k], word.length) != 0 ||
            gameMoveTexts[k][word.length] != '\0')
            return -1;
    }
    return movesKnown;
}

static const char* readPositionCommand(PositionCommand& command) {
    if (tooManyWords) return "more moves than a game holds";
    int i = 1;
    if (const char* reason = readBase(i, command)) return reason;
    if (i < wordCount && !wordIs(i, "moves")) return "position: moves expected after the position";
    command.firstMove = i < wordCount ? i + 1 : wordCount;
    command.moveCount = wordCount - command.firstMove;
    if (command.moveCount > GAME_RECORD_MOVES) return "more moves than a game holds";
    command.known = movesAlreadyPlayed(command);
    return nullptr;
}

static Move movesToPlay[GAME_RECORD_MOVES];

// Each new move judged legal where it stands, the game untouched.
static const char* judgeMoves(const PositionCommand& command) {
    Position position = command.known >= 0 ? game : command.start;
    for (int k = command.known > 0 ? command.known : 0; k < command.moveCount; k++) {
        const Word& word = lineWords[command.firstMove + k];
        Move move = legalMoveFromText(position, word.text);
        if (move == 0) {
            snprintf(reasonText, sizeof reasonText, "illegal move %.*s",
                     word.length < 16 ? word.length : 16, word.text);
            return reasonText;
        }
        movesToPlay[k] = move;
        makeMove(position, move);
    }
    return nullptr;
}

// The command as the log keeps it: the moves the game has already played
// shown as "...".
static void logPositionLine(const char* line, const PositionCommand& command) {
    if (command.known <= 0) {
        logEntry("> ", line);
        return;
    }
    static char shortened[LONGEST_LINE + 8];
    const Word& moves = lineWords[command.firstMove - 1];
    int head = static_cast<int>(moves.text + moves.length - line);
    const Word& last = lineWords[wordCount - 1];
    const char* rest = command.known < command.moveCount
                           ? lineWords[command.firstMove + command.known].text - 1
                           : last.text + last.length;
    snprintf(shortened, sizeof shortened, "%.*s ...%s", head, line, rest);
    logEntry("> ", shortened);
}

static void playCommandMoves(const PositionCommand& command) {
    if (command.known < 0) {
        if (command.standard)
            newGame(game);
        else
            newGameFrom(game, command.start, command.halfmoveClock);
        snprintf(gameBaseText, sizeof gameBaseText, "%s", command.base);
    }
    for (int k = command.known > 0 ? command.known : 0; k < command.moveCount; k++) {
        const Word& word = lineWords[command.firstMove + k];
        char text[MOVE_TEXT + 1];
        snprintf(text, sizeof text, "%.*s\n", word.length, word.text);
        logEntry("GotMove> ", text);
        playIntoGame(game, movesToPlay[k]);
        snprintf(gameMoveTexts[k], MOVE_TEXT, "%.*s", word.length, word.text);
    }
    movesKnown = command.moveCount;
}

// Said why, and the next go answers with no move.
static void refusePosition(const char* reason) {
    char refusal[400];
    snprintf(refusal, sizeof refusal, "%s; position not taken", reason);
    refuse(refusal);
    positionRefused = true;
}

// position startpos|fen FEN [moves M...]: a bad FEN or an illegal move
// leaves the game as it was, for the next command to build on.
static void setPosition(const char* line, const char* command) {
    static PositionCommand read;
    splitLine(command);
    const char* reason = readPositionCommand(read);
    if (!reason) reason = judgeMoves(read);
    if (reason) {
        logEntry("> ", line);
        refusePosition(reason);
        return;
    }
    logPositionLine(line, read);
    playCommandMoves(read);
    positionRefused = false;
}

// ---------------------------------------------------------------------------
// The search.

enum GoFigure { WTIME, BTIME, WINC, BINC, MOVESTOGO, MOVETIME, DEPTH, NODES, MATE, GO_FIGURES };
static const char* const GO_FIGURE_NAMES[GO_FIGURES] = {
    "wtime", "btime", "winc", "binc", "movestogo", "movetime", "depth", "nodes", "mate"};
static const int64_t LARGEST_FIGURE = 1000000000000LL;  // ms: microseconds still fit

struct GoCommand {
    int64_t figure[GO_FIGURES];
    bool given[GO_FIGURES];
    bool infinite;
    bool ponder;
};

// Word `i` as a whole decimal number, held within LARGEST_FIGURE.
static bool readFigure(int i, int64_t& value) {
    return i < wordCount && readFigure(lineWords[i], LARGEST_FIGURE, value);
}

static int figureOf(int i) {
    for (int f = 0; f < GO_FIGURES; f++)
        if (wordIs(i, GO_FIGURE_NAMES[f])) return f;
    return -1;
}

// Words it does not know are skipped; "searchmoves" and its moves too (every
// root move is searched).
static GoCommand readGo() {
    GoCommand go = {};
    for (int i = 1; i < wordCount; i++) {
        if (wordIs(i, "infinite")) go.infinite = true;
        if (wordIs(i, "ponder")) go.ponder = true;
        int f = figureOf(i);
        if (f >= 0 && readFigure(i + 1, go.figure[f])) {
            go.given[f] = true;
            i++;
        }
    }
    return go;
}

static int depthWithin(int64_t depth) {
    return depth < FIRST_DEPTH ? FIRST_DEPTH : depth > LAST_DEPTH ? LAST_DEPTH : static_cast<int>(depth);
}

// The side to move's clock and increment, in microseconds; the other side's
// when only that one is given.
static void clockOf(const GoCommand& go, int64_t& clock, int64_t& increment) {
    bool white = game.sideToMove == WHITE;
    int own = white ? WTIME : BTIME, other = white ? BTIME : WTIME;
    int ownIncrement = white ? WINC : BINC, otherIncrement = white ? BINC : WINC;
    clock = go.given[own] ? go.figure[own] : go.given[other] ? go.figure[other] : 0;
    increment = go.given[ownIncrement]     ? go.figure[ownIncrement]
                : go.given[otherIncrement] ? go.figure[otherIncrement]
                                           : 0;
    clock *= 1000;
    increment *= 1000;
}

static std::atomic<bool> stopFlag;
static void searchPoll();

static void sayThreadShortfall(int started, int asked) {
    char reason[96];
    snprintf(reason, sizeof reason, "only %d of %d threads could be started", started, asked);
    refuse(reason);
}

// A go without any limit searches until "stop", as "go infinite" does.
static ThinkLimits limitsOf(const GoCommand& go) {
    ThinkLimits limits = {};
    limits.lastDepth = LAST_DEPTH;
    limits.clock = wallClock;
    limits.stop = &stopFlag;
    limits.wholeLines = true;
    limits.hooks = {sendInfo, writeSearchSummary, searchPoll, sayThreadShortfall, sendRootMove};
    if (go.given[DEPTH]) limits.lastDepth = depthWithin(go.figure[DEPTH]);
    if (go.given[MATE] && depthWithin(2 * go.figure[MATE] - 1) < limits.lastDepth)
        limits.lastDepth = depthWithin(2 * go.figure[MATE] - 1);
    if (go.given[NODES]) limits.nodeLimit = go.figure[NODES] > 0 ? go.figure[NODES] : 1;
    bool clockGiven = go.given[WTIME] || go.given[BTIME] || go.given[WINC] || go.given[BINC];
    const int64_t overhead = moveOverheadMillis * 1000LL;
    if (go.given[MOVETIME]) {
        limits.timeBudget = fixedTimeBudget(go.figure[MOVETIME] * 1000, overhead);
        limits.budgeted = limits.fixedTime = true;
    } else if (clockGiven) {
        int64_t clock, increment;
        clockOf(go, clock, increment);
        limits.timeBudget = clockBudget(clock - overhead, increment);
        limits.budgeted = true;
    }
    limits.multiPv = multiPv;
    limits.pondering = go.ponder;
    bool limited = clockGiven || go.given[MOVETIME] || go.given[DEPTH] || go.given[NODES] ||
                   go.given[MATE];
    limits.infinite = go.infinite || !limited;
    return limits;
}

static bool searchingInfinitely;
static bool ponderingNow;  // on the opponent's time, until the hit
static bool restarting;    // the search starts again, with the lines newly asked for
static bool quitting;  // "quit" came during the search
static int searchBudget;  // the go's, kept for a ponder hit

// Returns false when "quit" came during the search: no move is sent then.
static bool startSearch(const char* command) {
    if (positionRefused) {
        refuse("no position to search: the last one was not taken");
        sendLogged("bestmove 0000");
        return true;
    }
    splitLine(command);
    ThinkLimits limits = limitsOf(readGo());
    searchingInfinitely = limits.infinite;
    ponderingNow = limits.pondering;
    searchBudget = limits.timeBudget;
    quitting = false;
    infoLinesSent = 0;
    lastInfoMicros = wallClock();
    ThinkResult found;
    do {
        restarting = false;
        limits.multiPv = multiPv;
        found = think(engineSearch, gameRecord, game, limits);
    } while (restarting && !quitting);
    if (quitting) return false;
    if (infoLinesSent == 0) sendRootInfo(found);
    sendBestMove(found);
    return true;
}

// What a line does when it arrives during a search.
enum class DuringSearch {
    AT_ONCE,  // answered or ignored at once, the search goes on
    WAITS,    // taken once the search is over; an infinite search ends for it,
              // as a GUI that forgot its "stop" means
    ENDS,     // taken, and the search ends
};

struct SearchRule {
    const char* word;
    DuringSearch rule;
};

static const SearchRule SEARCH_RULES[] = {
    {"isready", DuringSearch::AT_ONCE},   {"debug", DuringSearch::AT_ONCE},
    {"register", DuringSearch::AT_ONCE},  {"ponderhit", DuringSearch::AT_ONCE},
    {"stop", DuringSearch::ENDS},         {"quit", DuringSearch::ENDS},
    {"uci", DuringSearch::WAITS},         {"setoption", DuringSearch::WAITS},
    {"ucinewgame", DuringSearch::WAITS},  {"position", DuringSearch::WAITS},
    {"go", DuringSearch::WAITS},
};

// A line that names no command is ignored at once.
static DuringSearch ruleOf(const char* word, bool named) {
    for (const SearchRule& rule : SEARCH_RULES)
        if (named && !strcmp(word, rule.word)) return rule.rule;
    return DuringSearch::AT_ONCE;
}

// A search that answers only on "stop": an infinite one, or one on the
// opponent's time until the hit.
static bool waitsForStop() { return searchingInfinitely || ponderingNow; }

static const Option* optionOf(const char* command, int& i);
static void setOption(const char* command);

// A GUI's analysis with another count of lines: set at once, and the
// infinite search starts again with them; its one best move comes at the stop.
static bool restartsSearch(const char* command, const char* word) {
    if (!searchingInfinitely || strcmp(word, "setoption") != 0) return false;
    int i;
    const Option* option = optionOf(command, i);
    return option && option->set == setMultiPv;
}

// While the search runs, every waiting line in order, each whole however many
// pieces the reader cut it into: those answered at once are taken, those that
// wait are passed over. At the end of input a search that waits for "stop"
// stops, since none can come; a limited one goes on for whoever still reads
// its answer. A "ponderhit" counts only while the search ponders.
static void searchPoll() {
    leaveIfOutputGone();
    if (wallClock() - lastInfoMicros >= PROGRESS_MICROS) sendProgress();
    static char line[LONGEST_LINE];
    for (int index = 0, pieces; !stopFlag && (pieces = peekWholeLine(index, line, sizeof line));) {
        char word[16];
        const char* command = commandIn(line, word, sizeof word);
        bool named = command != nullptr;
        DuringSearch rule = ruleOf(word, named);
        if (named && restartsSearch(command, word)) {
            logEntry("> ", line);
            setOption(command);
            dropPieces(index, pieces);
            restarting = stopFlag = true;
            return;
        }
        if (rule == DuringSearch::WAITS) {
            if (waitsForStop()) stopFlag = true;
            index += pieces;
            continue;
        }
        logEntry("> ", line);
        dropPieces(index, pieces);
        if (named && !strcmp(word, "isready")) sendLine("readyok");
        if (named && !strcmp(word, "ponderhit") && ponderingNow) {
            ponderingNow = false;
            ponderHit(engineSearch, searchBudget);
        }
        if (named && !strcmp(word, "quit")) quitting = true;
        if (rule == DuringSearch::ENDS) stopFlag = true;
    }
    if (waitsForStop() && inputEnded()) stopFlag = true;
}

// ---------------------------------------------------------------------------
// Commands.

// A later change starts the new file afresh; the old one keeps what it has.
static void chooseLogFile(const char* name) {
    if (!strcmp(name, "<empty>")) name = "";
    if (!strcmp(name, logFile())) return;
    setLogFile(name);
    if (logBegun) emptyLog();
}

static const Option* optionNamed(const char* name) {
    for (const Option& option : OPTIONS)
        if (sameNameIgnoringCase(name, option.name)) return &option;
    return nullptr;
}

// A spin's figure held within its range, a check's true or false; false when
// the value is neither.
static bool optionValue(const Option& option, const char* text, int& value) {
    if (option.kind == CHECK) {
        value = sameNameIgnoringCase(text, "true");
        return value || sameNameIgnoringCase(text, "false");
    }
    if (option.kind != SPIN) return true;
    Word word;
    firstWord(text, word);
    int64_t figure;
    if (!readFigure(word, LARGEST_FIGURE, figure)) return false;
    value = static_cast<int>(std::clamp<int64_t>(figure, option.least, option.most));
    return true;
}

// The option a setoption line names, all its words up to "value"; null for
// none. `i` ends at the word "value" or the line's end.
static const Option* optionOf(const char* command, int& i) {
    splitLine(command);
    if (!wordIs(1, "name")) return nullptr;
    char name[64] = "";
    int length = 0;
    for (i = 2; i < wordCount && !wordIs(i, "value"); i++)
        if (length < static_cast<int>(sizeof name))  // a longer name is no option's
            length += snprintf(name + length, sizeof name - length, "%s%.*s", length ? " " : "",
                               lineWords[i].length, lineWords[i].text);
    return length < static_cast<int>(sizeof name) ? optionNamed(name) : nullptr;
}

// setoption name NAME [value VALUE]; the name is all the words up to "value",
// the value the rest of the line. An unknown name is ignored.
static void setOption(const char* command) {
    int i;
    const Option* option = optionOf(command, i);
    if (!option) return;
    static char value[LONGEST_LINE];
    value[0] = '\0';
    if (i < wordCount) {
        const char* start = skipBlanks(lineWords[i].text + lineWords[i].length);
        int end = static_cast<int>(strlen(start));
        while (end > 0 && isBlank(start[end - 1])) end--;
        snprintf(value, sizeof value, "%.*s", end, start);
    }
    int figure = 0;
    if (optionValue(*option, value, figure)) option->set(figure, value);
}

static void newUciGame() {
    startFreshGame();
    startGame();
}

// One whole line. Returns false when the run is to end.
static bool uciCommand(const char* line) {
    char word[16] = "";
    const char* command = commandIn(line, word, sizeof word);
    if (!logBegun && command && !waitsForOptions(word)) beginLog();
    if (command && !strcmp(word, "position")) {
        setPosition(line, command);
        return true;
    }
    logEntry("> ", line);
    if (!command) return true;  // nothing the protocol knows: ignored
    if (!strcmp(word, "uci")) sendIdentity();
    if (!strcmp(word, "isready")) sendLine("readyok");
    if (!strcmp(word, "setoption")) setOption(command);
    if (!strcmp(word, "ucinewgame")) newUciGame();
    if (!strcmp(word, "go")) return startSearch(command);
    return strcmp(word, "quit") != 0;
}

static bool uciLine(const char* line, bool cut) {
    if (!cut) return uciCommand(line);
    logEntry("> ", line);
    char word[16] = "";
    if (commandIn(line, word, sizeof word) && !strcmp(word, "position"))
        refusePosition("line too long");
    else
        refuse("line too long; ignored");
    return true;
}

static bool uciChosen(const char* line, bool firstLine) {
    char word[16];
    commandWord(line, word, sizeof word);
    return firstLine && !strcmp(word, "uci");
}

// Every setting as a freshly started engine has it.
static void beginUci(bool) {
    multiPv = 1;
    moveOverheadMillis = 10;
    logTrouble = refuse;
    setLogFile(DEFAULT_LOG_FILE);
    logBegun = false;
    earlyLength = 0;
    startGame();
}

const Protocol uciProtocol = {uciChosen, beginUci, uciLine, true};
