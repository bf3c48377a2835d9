#include "frontend/uci.h"

#include <algorithm>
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
#include "search/level.h"
#include "search/search.h"
#include "search/think.h"
#include "search/timeman.h"
#include "search/transtable.h"

// Room for "position fen", a long FEN, "moves" and a whole game record's moves.
static const int MAX_WORDS = GAME_RECORD_MOVES + 64;
static const int LONGEST_FEN = 256;
static const int EARLY_LOG_BYTES = 4096;
static const int MOVE_OVERHEAD_MILLIS = 10;

// The words of the line being read.
struct LineWords {
    Word words[MAX_WORDS];
    int count;
    bool tooMany;
};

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

// Everything UCI keeps between commands: the GUI's settings, the log held
// back until they are set, the game as the last position command named it,
// and the search under way. The buffers are written before they are read,
// and a new session leaves them as they come.
struct UciSession : GameSession {
    LineWords line;
    // The log. Its file is known only once the GUI has set its options, so
    // the log begins with the first command past them; the lines before it
    // wait here.
    bool logBegun = false;
    char earlyLog[EARLY_LOG_BYTES];
    int earlyLength = 0;
    // Options.
    int multiPv = 1;
    int moveOverheadMillis = MOVE_OVERHEAD_MILLIS;
    int limitStrength = 0, uciElo = LEVEL_DEFAULT_ELO, skillLevel = SKILL_LEVELS;
    // The game: what it was set up from, as the last position command named
    // it, and the moves played since, as that command wrote them, so that a
    // command that repeats them and adds more plays and logs only what it
    // adds, and a long game costs no more per move than a short one.
    char gameBaseText[LONGEST_FEN + 8] = "startpos";  // or "fen" and its fields
    char gameMoveTexts[GAME_RECORD_MOVES][MOVE_TEXT];
    int movesKnown = 0;
    // The last position command could not be taken: no go searches the game
    // before it, which is not the GUI's.
    bool positionRefused = false;
    PositionCommand read;
    Move movesToPlay[GAME_RECORD_MOVES];
    char reasonText[320];
    char scratch[LONGEST_LINE + 8];  // a shortened log line, an option's value
    // The search.
    int infoLinesSent = 0;
    int64_t lastInfoMicros = 0;  // on the wall clock: when the search last said anything
    bool searchingInfinitely = false;
    bool ponderingNow = false;  // on the opponent's time, until the hit
    bool restarting = false;    // the search starts again, with the lines newly asked for
    bool quitting = false;      // "quit" came during the search
    int searchBudget = 0;       // the go's, kept for a ponder hit
};

// A hook's session: the UCI session's record of the game it shares.
static UciSession& sessionOf(void* session) {
    return static_cast<UciSession&>(*static_cast<GameSession*>(session));
}

// ---------------------------------------------------------------------------
// Lines, each whole: a position command of a long game is far longer than
// the reader's pieces.

static void splitLine(LineWords& line, const char* text) {
    line.count = splitWords(text, line.words, MAX_WORDS);
    line.tooMany = line.count < 0;
    if (line.tooMany) line.count = MAX_WORDS;
}

static bool wordIs(const LineWords& line, int i, const char* text) {
    return i < line.count && wordIs(line.words[i], text);
}

// ---------------------------------------------------------------------------
// The log.

static void logEntry(UciSession& s, const char* prefix, const char* text) {
    if (s.logBegun) {
        appendLog(prefix, text);
        return;
    }
    int room = EARLY_LOG_BYTES - s.earlyLength;
    int length = snprintf(s.earlyLog + s.earlyLength, room, "%s%s\n", prefix, text);
    if (length >= 0 && length < room) s.earlyLength += length;  // else left out
}

static void beginLog(UciSession& s) {
    s.logBegun = true;
    emptyLog();
    if (s.earlyLength == 0) return;
    s.earlyLog[s.earlyLength - 1] = '\0';  // appendLog gives the last line end back
    appendLog("", s.earlyLog);
    s.earlyLength = 0;
}

// ---------------------------------------------------------------------------
// Output.

// A line the log keeps as sent, as version 1 keeps its "move " line.
static void sendLogged(UciSession& s, const char* text) {
    sendLine(text);
    char entry[640];
    snprintf(entry, sizeof entry, "%.600s\n", text);
    logEntry(s, "sent> ", entry);
}

static void refuse(UciSession& s, const char* reason) {
    char line[512];
    snprintf(line, sizeof line, "info string %s", reason);
    sendLogged(s, line);
}

static void tellLogTrouble(void* session, const char* message) {
    refuse(sessionOf(session), message);
}

// ---------------------------------------------------------------------------
// Options. Each takes effect from the next go; a GUI sets them only between
// searches, but for the count of lines, which starts an analysis again.

enum OptionKind { SPIN, CHECK, BUTTON, STRING };

struct Option {
    const char* name;
    OptionKind kind;
    int defaultValue, least, most;  // a spin's; a check's default 0 or 1
    void (*set)(UciSession& s, int value, const char* text);
};

static const int LARGEST_TABLE_MEGABYTES = 32768;
static const int LONGEST_OVERHEAD_MILLIS = 5000;

static void setHash(UciSession& s, int megabytes, const char*) {
    if (resizeTransTable(megabytes)) return;
    char text[160];
    snprintf(text, sizeof text, "no memory for a table of %d MB; the table keeps its %d MB",
             megabytes, transTableMegabytes());
    refuse(s, text);
}

static void setThreads(UciSession&, int threads, const char*) { setSearchThreads(threads); }
static void setMultiPv(UciSession& s, int lines, const char*) { s.multiPv = lines; }
// The engine ponders whenever its GUI says "go ponder"; the option only tells
// the GUI that it may.
static void setPonder(UciSession&, int, const char*) {}
static void setMoveOverhead(UciSession& s, int millis, const char*) {
    s.moveOverheadMillis = millis;
}
static void clearHash(UciSession&, int, const char*) { clearTransTable(); }
static void setLimitStrength(UciSession& s, int on, const char*) { s.limitStrength = on; }
static void setElo(UciSession& s, int elo, const char*) { s.uciElo = elo; }
static void setSkill(UciSession& s, int skill, const char*) { s.skillLevel = skill; }

// A later change starts the new file afresh; the old one keeps what it has.
static void setLogFileOption(UciSession& s, int, const char* name) {
    if (!strcmp(name, "<empty>")) name = "";
    if (!strcmp(name, logFile())) return;
    setLogFile(name);
    if (s.logBegun) emptyLog();
}

static const Option OPTIONS[] = {
    {"Hash", SPIN, TT_STANDARD_MEGABYTES, 1, LARGEST_TABLE_MEGABYTES, setHash},
    {"Threads", SPIN, 1, 1, MAX_THREADS, setThreads},
    {"MultiPV", SPIN, 1, 1, MAX_MULTI_PV, setMultiPv},
    {"Ponder", CHECK, 0, 0, 1, setPonder},
    {"Move Overhead", SPIN, MOVE_OVERHEAD_MILLIS, 0, LONGEST_OVERHEAD_MILLIS, setMoveOverhead},
    {"Clear Hash", BUTTON, 0, 0, 0, clearHash},
    {"LogFile", STRING, 0, 0, 0, setLogFileOption},
    {"UCI_LimitStrength", CHECK, 0, 0, 1, setLimitStrength},
    {"UCI_Elo", SPIN, LEVEL_DEFAULT_ELO, LEVEL_LEAST_ELO, LEVEL_FULL_ELO, setElo},
    {"Skill Level", SPIN, SKILL_LEVELS, 0, SKILL_LEVELS, setSkill},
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

static const Option* optionNamed(const char* name) {
    for (const Option& option : OPTIONS)
        if (sameNameIgnoringCase(name, option.name)) return &option;
    return nullptr;
}

static const int64_t LARGEST_FIGURE = 1000000000000LL;  // ms: microseconds still fit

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
static const Option* optionOf(LineWords& line, const char* command, int& i) {
    splitLine(line, command);
    if (!wordIs(line, 1, "name")) return nullptr;
    char name[64] = "";
    int length = 0;
    for (i = 2; i < line.count && !wordIs(line, i, "value"); i++)
        if (length < static_cast<int>(sizeof name))  // a longer name is no option's
            length += snprintf(name + length, sizeof name - length, "%s%.*s", length ? " " : "",
                               line.words[i].length, line.words[i].text);
    return length < static_cast<int>(sizeof name) ? optionNamed(name) : nullptr;
}

// setoption name NAME [value VALUE]; the name is all the words up to "value",
// the value the rest of the line. An unknown name is ignored.
static bool setOption(UciSession& s, const char*, const char* command) {
    int i;
    const Option* option = optionOf(s.line, command, i);
    if (!option) return true;
    char* value = s.scratch;
    value[0] = '\0';
    if (i < s.line.count) {
        const Word& word = s.line.words[i];
        const char* start = skipBlanks(word.text + word.length);
        int end = static_cast<int>(strlen(start));
        while (end > 0 && isBlank(start[end - 1])) end--;
        snprintf(value, sizeof s.scratch, "%.*s", end, start);
    }
    int figure = 0;
    if (optionValue(*option, value, figure)) option->set(s, figure, value);
    return true;
}

static bool identify(UciSession&, const char*, const char*) {
    sendLine("id name " ENGINE_NAME " " ENGINE_VERSION);
    sendLine("id author the " ENGINE_NAME " developers");
    for (const Option& option : OPTIONS) sendOption(option);
    sendLine("uciok");
    return true;
}

// ---------------------------------------------------------------------------
// What the search says.

// The search's progress, said while nothing else is: GUIs show it as it comes.
static const int64_t PROGRESS_MICROS = 1000000;
// A root move's number is worth saying only once a depth takes a while.
static const int64_t CURRMOVE_MICROS = 1000000;

// "cp S", or "mate M" in moves, negative when the side to move is mated.
static void formatScore(int score, char* text, int size) {
    if (isMateScore(score))
        snprintf(text, size, "mate %d", mateInMoves(score));
    else
        snprintf(text, size, "cp %d", score);
}

static int64_t nodesPerSecond(int64_t nodes, int64_t elapsedMicros) {
    return elapsedMicros > 0 ? nodes * 1000000 / elapsedMicros : 0;
}

// With no line (no legal move) the info has no PV.
static void sendInfo(void* session, const ThinkReport& report) {
    UciSession& s = sessionOf(session);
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
        appendLine(line, sizeof line, length, s.game, report.line, report.lineLength);
    }
    sendLine(line);
    s.infoLinesSent++;
    s.lastInfoMicros = wallClock();
}

static void sendProgress(UciSession& s) {
    const ThinkProgress progress = thinkProgress(s.search, 0);
    char line[160];
    snprintf(
        line, sizeof line,
        "info depth %d seldepth %d time %" PRId64 " nodes %" PRId64 " nps %" PRId64 " hashfull %d",
        progress.depth, std::max(progress.selDepth, progress.depth), progress.elapsedMicros / 1000,
        progress.nodes, nodesPerSecond(progress.nodes, progress.elapsedMicros), tableFullness());
    sendLine(line);
    s.lastInfoMicros = wallClock();
}

static void sendRootMove(void* session, Move move, int number) {
    const UciSession& s = sessionOf(session);
    const ThinkProgress progress = thinkProgress(s.search, 0);
    if (progress.elapsedMicros < CURRMOVE_MICROS) return;
    char text[MOVE_TEXT], line[96];
    formatMoveIn(s.game, move, text);
    snprintf(line, sizeof line, "info depth %d currmove %s currmovenumber %d", progress.depth, text,
             number);
    sendLine(line);
}

static void sendSummary(void*, int score, int64_t nodes, int64_t elapsedMicros) {
    writeSearchSummary(score, nodes, elapsedMicros);
}

static void sayThreadShortfall(void* session, int started, int asked) {
    char reason[96];
    snprintf(reason, sizeof reason, "only %d of %d threads could be started", started, asked);
    refuse(sessionOf(session), reason);
}

// Every go gets a line with a score, even a think that was cut before any
// root move was scored or that had no move to search: mated, stalemated, or
// the static score.
static void sendRootInfo(UciSession& s, const ThinkResult& found) {
    const Position& game = s.game;
    int score = found.move != 0                      ? evaluate(game)
                : kingInCheck(game, game.sideToMove) ? -MATE_SCORE
                                                     : 0;
    sendInfo(&s, {0, score, found.elapsedMicros, found.nodes, found.move, false, found.line,
                  found.lineLength, 0, 0});
}

// With the reply the engine expects, when it knows one, for a GUI that ponders.
static void sendBestMove(UciSession& s, const ThinkResult& found) {
    char text[MOVE_TEXT] = "0000";
    if (found.move != 0) formatMoveIn(s.game, found.move, text);
    char line[48];
    int length = snprintf(line, sizeof line, "bestmove %s", text);
    if (found.move != 0 && found.lineLength >= 2) {
        Position after = s.game;
        makeMove(after, found.line[0]);
        formatMoveIn(after, found.line[1], text);
        snprintf(line + length, sizeof line - length, " ponder %s", text);
    }
    sendLogged(s, line);
}

// ---------------------------------------------------------------------------
// The game.

static const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

static void startGame(UciSession& s) {
    newGame(s.game);
    snprintf(s.gameBaseText, sizeof s.gameBaseText, "startpos");
    s.movesKnown = 0;
    s.positionRefused = false;
}

// The FEN's fields from word `i` up to "moves", after "fen", into the
// command's base; false when they are too long.
static bool readFenWords(const LineWords& line, int& i, PositionCommand& command) {
    int length = snprintf(command.base, sizeof command.base, "fen");
    for (i++; i < line.count && !wordIs(line, i, "moves"); i++) {
        const Word& word = line.words[i];
        if (length + 1 + word.length >= LONGEST_FEN) return false;
        command.base[length++] = ' ';
        memcpy(command.base + length, word.text, word.length);
        length += word.length;
        command.base[length] = '\0';
    }
    return true;
}

// Reads "startpos" or "fen FIELDS" at word `i`; a reason when it is neither
// or the FEN is bad.
static const char* readBase(UciSession& s, int& i, PositionCommand& command) {
    FenCounters counters;
    command.standard = wordIs(s.line, i, "startpos");
    if (command.standard) {
        i++;
        snprintf(command.base, sizeof command.base, "startpos");
        parseFen(command.start, counters, START_FEN);
        command.halfmoveClock = 0;
        return nullptr;
    }
    if (!wordIs(s.line, i, "fen")) return "position needs startpos or fen";
    if (!readFenWords(s.line, i, command)) return "bad FEN (too long)";
    const char* fen = command.base + (command.base[3] ? 4 : 3);
    if (const char* reason = parseFen(command.start, counters, fen)) {
        snprintf(s.reasonText, sizeof s.reasonText, "bad FEN (%s)", reason);
        return s.reasonText;
    }
    command.halfmoveClock = counters.halfmoveClock;
    return nullptr;
}

// How many of the command's moves the game has played: all it knows when
// the command names the same base and repeats them, else -1.
static int movesAlreadyPlayed(const UciSession& s, const PositionCommand& command) {
    if (strcmp(command.base, s.gameBaseText) != 0 || command.moveCount < s.movesKnown) return -1;
    for (int k = 0; k < s.movesKnown; k++) {
        const Word& word = s.line.words[command.firstMove + k];
        const char* known = s.gameMoveTexts[k];
        if (word.length >= MOVE_TEXT || strncmp(word.text, known, word.length) != 0 ||
            known[word.length] != '\0')
            return -1;
    }
    return s.movesKnown;
}

static const char* readPositionCommand(UciSession& s, PositionCommand& command) {
    const LineWords& line = s.line;
    if (line.tooMany) return "more moves than a game holds";
    int i = 1;
    if (const char* reason = readBase(s, i, command)) return reason;
    if (i < line.count && !wordIs(line, i, "moves"))
        return "position: moves expected after the position";
    command.firstMove = i < line.count ? i + 1 : line.count;
    command.moveCount = line.count - command.firstMove;
    if (command.moveCount > GAME_RECORD_MOVES) return "more moves than a game holds";
    command.known = movesAlreadyPlayed(s, command);
    return nullptr;
}

// Each new move judged legal where it stands, the game untouched.
static const char* judgeMoves(UciSession& s, const PositionCommand& command) {
    Position position = command.known >= 0 ? s.game : command.start;
    for (int k = command.known > 0 ? command.known : 0; k < command.moveCount; k++) {
        const Word& word = s.line.words[command.firstMove + k];
        Move move = legalMoveFromText(position, word.text);
        if (move == 0) {
            snprintf(s.reasonText, sizeof s.reasonText, "illegal move %.*s",
                     word.length < 16 ? word.length : 16, word.text);
            return s.reasonText;
        }
        s.movesToPlay[k] = move;
        makeMove(position, move);
    }
    return nullptr;
}

// The command as the log keeps it: the moves the game has already played
// shown as "...".
static void logPositionLine(UciSession& s, const char* line, const PositionCommand& command) {
    if (command.known <= 0) {
        logEntry(s, "> ", line);
        return;
    }
    const Word* words = s.line.words;
    const Word& moves = words[command.firstMove - 1];
    int head = static_cast<int>(moves.text + moves.length - line);
    const Word& last = words[s.line.count - 1];
    const char* rest = command.known < command.moveCount
                           ? words[command.firstMove + command.known].text - 1
                           : last.text + last.length;
    snprintf(s.scratch, sizeof s.scratch, "%.*s ...%s", head, line, rest);
    logEntry(s, "> ", s.scratch);
}

static void playCommandMoves(UciSession& s, const PositionCommand& command) {
    if (command.known < 0) {
        if (command.standard)
            newGame(s.game);
        else
            newGameFrom(s.game, command.start, command.halfmoveClock);
        snprintf(s.gameBaseText, sizeof s.gameBaseText, "%s", command.base);
    }
    for (int k = command.known > 0 ? command.known : 0; k < command.moveCount; k++) {
        const Word& word = s.line.words[command.firstMove + k];
        char text[MOVE_TEXT + 1];
        snprintf(text, sizeof text, "%.*s\n", word.length, word.text);
        logEntry(s, "GotMove> ", text);
        playIntoGame(s.game, s.movesToPlay[k]);
        snprintf(s.gameMoveTexts[k], MOVE_TEXT, "%.*s", word.length, word.text);
    }
    s.movesKnown = command.moveCount;
}

// Said why, and the next go answers with no move.
static void refusePosition(UciSession& s, const char* reason) {
    char refusal[400];
    snprintf(refusal, sizeof refusal, "%s; position not taken", reason);
    refuse(s, refusal);
    s.positionRefused = true;
}

// position startpos|fen FEN [moves M...]: a bad FEN or an illegal move
// leaves the game as it was, for the next command to build on.
static bool setPosition(UciSession& s, const char* line, const char* command) {
    splitLine(s.line, command);
    const char* reason = readPositionCommand(s, s.read);
    if (!reason) reason = judgeMoves(s, s.read);
    if (reason) {
        logEntry(s, "> ", line);
        refusePosition(s, reason);
        return true;
    }
    logPositionLine(s, line, s.read);
    playCommandMoves(s, s.read);
    s.positionRefused = false;
    return true;
}

// A fresh start for the table and the search; the GUI's settings stay.
static bool newUciGame(UciSession& s, const char*, const char*) {
    startFreshGame();
    clearSearchContext(s.search);
    startGame(s);
    return true;
}

// ---------------------------------------------------------------------------
// The search.

enum GoFigure { WTIME, BTIME, WINC, BINC, MOVESTOGO, MOVETIME, DEPTH, NODES, MATE, GO_FIGURES };
static const char* const GO_FIGURE_NAMES[GO_FIGURES] = {
    "wtime", "btime", "winc", "binc", "movestogo", "movetime", "depth", "nodes", "mate"};

struct GoCommand {
    int64_t figure[GO_FIGURES];
    bool given[GO_FIGURES];
    bool infinite;
    bool ponder;
};

static int figureOf(const LineWords& line, int i) {
    for (int f = 0; f < GO_FIGURES; f++)
        if (wordIs(line, i, GO_FIGURE_NAMES[f])) return f;
    return -1;
}

// Words it does not know are skipped; "searchmoves" and its moves too (every
// root move is searched). A figure is a whole decimal number, held within
// LARGEST_FIGURE.
static GoCommand readGo(const LineWords& line) {
    GoCommand go = {};
    for (int i = 1; i < line.count; i++) {
        if (wordIs(line, i, "infinite")) go.infinite = true;
        if (wordIs(line, i, "ponder")) go.ponder = true;
        int f = figureOf(line, i);
        if (f >= 0 && i + 1 < line.count &&
            readFigure(line.words[i + 1], LARGEST_FIGURE, go.figure[f])) {
            go.given[f] = true;
            i++;
        }
    }
    return go;
}

// The first given of two figures, in microseconds; 0 when neither is.
static int64_t eitherFigure(const GoCommand& go, int first, int second) {
    return (go.given[first] ? go.figure[first] : go.given[second] ? go.figure[second] : 0) * 1000;
}

static void searchPoll(void* session);

static const ThinkHooks HOOKS = {nullptr,    sendInfo,           sendSummary,
                                 searchPoll, sayThreadShortfall, sendRootMove};

// The go's time: a fixed time for the move, or a share of the side to move's
// clock (the other side's when only that one is given).
static void timeLimits(const UciSession& s, const GoCommand& go, ThinkLimits& limits) {
    const int64_t overhead = s.moveOverheadMillis * 1000LL;
    bool white = s.game.sideToMove == WHITE;
    if (go.given[MOVETIME]) {
        limits.timeBudget = fixedTimeBudget(go.figure[MOVETIME] * 1000, overhead);
        limits.budgeted = limits.fixedTime = true;
    } else if (go.given[WTIME] || go.given[BTIME] || go.given[WINC] || go.given[BINC]) {
        int64_t clock = white ? eitherFigure(go, WTIME, BTIME) : eitherFigure(go, BTIME, WTIME);
        int64_t increment = white ? eitherFigure(go, WINC, BINC) : eitherFigure(go, BINC, WINC);
        limits.timeBudget = clockBudget(clock - overhead, increment);
        limits.budgeted = true;
    }
}

// A go without any limit searches until "stop", as "go infinite" does.
static ThinkLimits limitsOf(UciSession& s, const GoCommand& go) {
    ThinkLimits limits = sessionLimits(s, HOOKS);
    if (go.given[DEPTH]) limits.lastDepth = depthWithin(go.figure[DEPTH]);
    if (go.given[MATE] && depthWithin(2 * go.figure[MATE] - 1) < limits.lastDepth)
        limits.lastDepth = depthWithin(2 * go.figure[MATE] - 1);
    if (go.given[NODES]) limits.nodeLimit = go.figure[NODES] > 0 ? go.figure[NODES] : 1;
    timeLimits(s, go, limits);
    limits.multiPv = s.multiPv;
    limits.level = levelOf(s.limitStrength, s.uciElo, s.skillLevel);
    limits.pondering = go.ponder;
    bool limited = limits.budgeted || go.given[DEPTH] || go.given[NODES] || go.given[MATE];
    limits.infinite = go.infinite || !limited;
    return limits;
}

// The search, until its limits or "stop"; then its best move. Returns false
// when "quit" came during the search: no move is sent then.
static bool startSearch(UciSession& s, const char*, const char* command) {
    if (s.positionRefused) {
        refuse(s, "no position to search: the last one was not taken");
        sendLogged(s, "bestmove 0000");
        return true;
    }
    splitLine(s.line, command);
    ThinkLimits limits = limitsOf(s, readGo(s.line));
    s.searchingInfinitely = limits.infinite;
    s.ponderingNow = limits.pondering;
    s.searchBudget = limits.timeBudget;
    s.quitting = false;
    s.infoLinesSent = 0;
    s.lastInfoMicros = wallClock();
    ThinkResult found;
    do {
        s.restarting = false;
        limits.multiPv = s.multiPv;
        found = think(s.search, gameRecord, s.game, limits);
    } while (s.restarting && !s.quitting);
    s.searchingInfinitely = s.ponderingNow = false;
    if (s.quitting) return false;
    if (s.infoLinesSent == 0) sendRootInfo(s, found);
    sendBestMove(s, found);
    return true;
}

// A hit counts only while the search ponders: the clock runs from now.
static bool ponderHitCommand(UciSession& s, const char*, const char*) {
    if (!s.ponderingNow) return true;
    s.ponderingNow = false;
    ponderHit(s.search, s.searchBudget);
    return true;
}

static bool ready(UciSession&, const char*, const char*) {
    sendLine("readyok");
    return true;
}

static bool quit(UciSession& s, const char*, const char*) {
    s.quitting = true;
    return false;
}

static bool nothingToDo(UciSession&, const char*, const char*) { return true; }

// ---------------------------------------------------------------------------
// Commands.

// A command, and what it does when it comes during a search: AT_ONCE is
// taken at once and the search goes on; STOPS is taken and ends it; WAITS is
// taken once the search is over, and a search that waits for its stop ends
// for it, as a GUI that forgot its "stop" means.
struct UciCommand {
    const char* word;
    bool (*run)(UciSession& s, const char* line, const char* command);  // false: the run ends
    DuringThink duringSearch;
    bool beforeOptionsSet;  // sent while the GUI still sets options: the log waits
};

static const UciCommand COMMANDS[] = {
    {"uci", identify, DuringThink::WAITS, true},
    {"debug", nothingToDo, DuringThink::AT_ONCE, true},
    {"isready", ready, DuringThink::AT_ONCE, false},
    {"setoption", setOption, DuringThink::WAITS, true},
    {"register", nothingToDo, DuringThink::AT_ONCE, true},
    {"ucinewgame", newUciGame, DuringThink::WAITS, false},
    {"position", setPosition, DuringThink::WAITS, false},
    {"go", startSearch, DuringThink::WAITS, false},
    {"stop", nothingToDo, DuringThink::STOPS, false},
    {"ponderhit", ponderHitCommand, DuringThink::AT_ONCE, false},
    {"quit", quit, DuringThink::STOPS, false},
};

static const UciCommand* commandNamed(const char* word) {
    for (const UciCommand& command : COMMANDS)
        if (!strcmp(word, command.word)) return &command;
    return nullptr;
}

// Where the line's command begins: a GUI's unknown words before it are
// skipped. Its row goes to `row`; nullptr when the line holds none.
static const char* commandIn(const char* line, const UciCommand*& row) {
    Word next;
    for (const char* p = firstWord(line, next); next.length > 0; p = firstWord(p, next)) {
        char word[16];
        commandWord(next.text, word, sizeof word);
        if ((row = commandNamed(word))) return next.text;
    }
    row = nullptr;
    return nullptr;
}

// A search that answers only on "stop": an infinite one, or one on the
// opponent's time until the hit.
static bool waitsForStop(const UciSession& s) { return s.searchingInfinitely || s.ponderingNow; }

// A GUI's analysis with another count of lines: set at once, and the
// infinite search starts again with them; its one best move comes at the stop.
static bool restartsSearch(UciSession& s, const UciCommand* row, const char* command) {
    if (!s.searchingInfinitely || row->run != setOption) return false;
    int i;
    const Option* option = optionOf(s.line, command, i);
    return option && option->set == setMultiPv;
}

// A line that names no command is ignored at once.
static DuringThink ruleDuringSearch(GameSession& session, const char* line) {
    UciSession& s = static_cast<UciSession&>(session);
    const UciCommand* row;
    const char* command = commandIn(line, row);
    if (!row) return DuringThink::AT_ONCE;
    if (restartsSearch(s, row, command)) return DuringThink::STOPS;
    if (row->duringSearch == DuringThink::WAITS && waitsForStop(s)) return DuringThink::ENDS;
    return row->duringSearch;
}

static void takeDuringSearch(GameSession& session, const char* line, DuringThink rule) {
    UciSession& s = static_cast<UciSession&>(session);
    if (rule == DuringThink::ENDS) return;
    logEntry(s, "> ", line);
    const UciCommand* row;
    const char* command = commandIn(line, row);
    if (!row) return;
    if (rule == DuringThink::STOPS && row->run == setOption) s.restarting = true;
    row->run(s, line, command);
}

// At the end of input a search that waits for "stop" stops, since none can
// come; a limited one goes on for whoever still reads its answer.
static void inputOver(GameSession& session) {
    if (waitsForStop(static_cast<UciSession&>(session))) session.stop = true;
}

static const ThinkInput THINK_INPUT = {ruleDuringSearch, takeDuringSearch, inputOver};

static void searchPoll(void* session) {
    UciSession& s = sessionOf(session);
    if (wallClock() - s.lastInfoMicros >= PROGRESS_MICROS) sendProgress(s);
    pollDuringThink(s, THINK_INPUT);
}

// ---------------------------------------------------------------------------
// The protocol's part of the run.

// One whole line. Returns false when the run is to end.
static bool uciCommand(UciSession& s, const char* line) {
    const UciCommand* row;
    const char* command = commandIn(line, row);
    if (!s.logBegun && row && !row->beforeOptionsSet) beginLog(s);
    if (row && row->run == setPosition) return setPosition(s, line, command);
    logEntry(s, "> ", line);
    return !row || row->run(s, line, command);  // a line the protocol does not know: ignored
}

static bool uciLine(GameSession& session, const char* line, bool cut) {
    UciSession& s = static_cast<UciSession&>(session);
    if (!cut) return uciCommand(s, line);
    logEntry(s, "> ", line);
    const UciCommand* row;
    if (commandIn(line, row) && row->run == setPosition)
        refusePosition(s, "line too long");
    else
        refuse(s, "line too long; ignored");
    return true;
}

static bool uciChosen(const char* line, bool firstLine) {
    char word[16];
    commandWord(line, word, sizeof word);
    return firstLine && !strcmp(word, "uci");
}

// Every setting as a freshly started engine has it.
static GameSession* beginUci(const GameSession*) {
    UciSession* s = new UciSession;
    startSession(*s, nullptr);
    setLogTrouble(tellLogTrouble, static_cast<GameSession*>(s));
    setLogFile(DEFAULT_LOG_FILE);
    startGame(*s);
    return s;
}

static void endUci(GameSession* s) {
    setLogTrouble(nullptr, nullptr);
    delete static_cast<UciSession*>(s);
}

const Protocol uciProtocol = {uciChosen, beginUci, uciLine, endUci, true};
