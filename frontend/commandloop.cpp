#include "frontend/commandloop.h"

#include <cstring>

#include "board/game.h"
#include "board/notation.h"
#include "frontend/input.h"
#include "frontend/log.h"
#include "frontend/output.h"
#include "frontend/uci.h"
#include "frontend/xboard.h"
#include "search/search.h"
#include "search/think.h"
#include "search/timeman.h"

void startSession(GameSession& session, const GameSession* from) {
    if (from) {
        session.game = from->game;
        session.engineSide = from->engineSide;
        session.search = from->search;
        return;
    }
    clearSearchContext(session.search);
    newGame(session.game);  // sound play for a GUI that moves or says "go" before "new"
}

void takeBack(Position& game, int moves) { replayGame(game, game.gamePly - moves); }

bool playIntoGame(Position& position, Move move) {
    if (!playMove(position, move)) return false;
    writeBoardLog(position);
    return true;
}

int depthWithin(int64_t depth) {
    return depth < FIRST_DEPTH  ? FIRST_DEPTH
           : depth > LAST_DEPTH ? LAST_DEPTH
                                : static_cast<int>(depth);
}

ThinkLimits sessionLimits(GameSession& session, const ThinkHooks& hooks) {
    ThinkLimits limits = {};
    limits.lastDepth = LAST_DEPTH;
    limits.clock = wallClock;
    limits.stop = &session.stop;
    limits.wholeLines = true;
    limits.hooks = hooks;
    limits.hooks.session = &session;
    return limits;
}

void pollDuringThink(GameSession& session, const ThinkInput& reading) {
    leaveIfOutputGone();
    if (session.stop) return;
    // The end of input is read before the lines: every line that came before
    // it is then among those taken, a "quit" before any move the end brings.
    const bool closed = inputClosed();
    char line[LINE_BUFFER];
    for (int index = 0, pieces; (pieces = peekWholeLine(index, line, sizeof line)) > 0;) {
        DuringThink rule = reading.ruleOf(session, line);
        if (rule == DuringThink::WAITS) {
            index += pieces;
            continue;
        }
        if (rule != DuringThink::ENDS) dropPieces(index, pieces);
        reading.take(session, line, rule);
        if (rule != DuringThink::AT_ONCE) {
            session.stop = true;
            return;
        }
        if (session.stop) return;
    }
    if (closed) reading.inputOver(session);
}

// ---------------------------------------------------------------------------
// Version 1.

struct VersionOneSession : GameSession {
    VersionOneClock clock = {};
};

// Reads up to `count` numbers after the word that begins the line, stopping
// at the first that fails; each one read goes to its target.
static void readFigures(const char* line, const char* word, int* targets[], int count) {
    size_t length = strlen(word);
    if (strncmp(line, word, length) != 0) return;
    const char* p = line + length;
    for (int i = 0; i < count; i++)
        if (!readNumber(p, *targets[i])) return;
}

static void versionOneReport(void*, const ThinkReport& report) { printThinkingLine(report); }

static void versionOneSummary(void*, int score, int64_t nodes, int64_t elapsedMicros) {
    writeSearchSummary(score, nodes, elapsedMicros);
}

// Version 1 reads nothing while it thinks; it only notices that nobody reads
// its output any more.
static void versionOnePoll(void*) { leaveIfOutputGone(); }

// The engine's turn: think and, with a move found, send it, log it and play it.
static void engineTurn(VersionOneSession& s) {
    if (s.game.gamePly >= VERSION_ONE_GAME_MOVES) return;
    ThinkLimits limits = clockLimits(s.clock.moveBudget);
    limits.hooks = {&s, versionOneReport, versionOneSummary, versionOnePoll, nullptr, nullptr};
    Move move = think(s.search, gameRecord, s.game, limits).move;
    if (move == 0) return;
    sendMoveLine(move);
    playIntoGame(s.game, move);
}

static void applyCommand(VersionOneSession& s, const char* line, const char* word) {
    VersionOneClock& clock = s.clock;
    if (!strcmp(word, "time")) {
        int* targets[] = {&clock.clockTime};
        readFigures(line, "time", targets, 1);
        clock.moveBudget = versionOneBudget(clock.clockTime, clock.timeIncrement);
    } else if (!strcmp(word, "level")) {
        int* targets[] = {&clock.clockTime, &clock.clockTime, &clock.timeIncrement};
        readFigures(line, "level", targets, 3);
    } else if (!strcmp(word, "new")) {
        newGame(s.game);
        s.engineSide = BLACK;
    } else if (!strcmp(word, "white")) {
        s.engineSide = WHITE;
    } else if (!strcmp(word, "black")) {
        s.engineSide = BLACK;
    } else if (!strcmp(word, "undo")) {
        takeBack(s.game, 1);
    } else if (!strcmp(word, "remove")) {
        takeBack(s.game, 2);
    }
}

// One input line, every step in its order. Returns false on "quit".
static bool versionOneLine(GameSession& session, const char* line, bool) {
    VersionOneSession& s = static_cast<VersionOneSession&>(session);
    char word[16];
    commandWord(line, word, sizeof word);
    appendLog("> ", line);
    Move move;
    if (parseMove(line, move)) {
        appendLog("GotMove> ", line);
        if (s.game.gamePly < VERSION_ONE_GAME_MOVES) playIntoGame(s.game, move);
    }
    if (!strcmp(word, "go")) s.engineSide = static_cast<uint8_t>(s.game.sideToMove);
    if (!strcmp(word, "force")) s.engineSide = NO_SIDE;
    if (s.engineSide == s.game.sideToMove) engineTurn(s);
    if (!strcmp(word, "quit")) return false;
    applyCommand(s, line, word);
    return true;
}

static bool versionOneChosen(const char*, bool) { return true; }

static GameSession* beginVersionOne(const GameSession*) {
    VersionOneSession* s = new VersionOneSession;
    emptyLog();
    startSession(*s, nullptr);
    return s;
}

static void endVersionOne(GameSession* s) { delete static_cast<VersionOneSession*>(s); }

// Version 1 reads a longer line in pieces, each a line of its own.
static const Protocol versionOne = {versionOneChosen, beginVersionOne, versionOneLine,
                                    endVersionOne, false};

// ---------------------------------------------------------------------------
// The loop.

// The protocols a GUI can choose by its words, tried in order; version 1,
// what the engine speaks to a GUI that chooses none, stays the last.
static const Protocol* const protocols[] = {&uciProtocol, &xboardTwo, &versionOne};

static const Protocol* protocolChosenBy(const char* line, bool firstLine) {
    for (const Protocol* protocol : protocols)
        if (protocol->chosenBy(line, firstLine)) return protocol;
    return &versionOne;
}

// The next line as `protocol` reads them (null: none chosen yet, a piece);
// null at the end of input.
static const char* nextLine(const Protocol* protocol, char* piece, bool& cut) {
    cut = false;
    if (protocol && protocol->readsWholeLines) return takeWholeLine(cut);
    return takeLine(piece) ? piece : nullptr;
}

// The run's one session: of the protocol the first line chose, or of the
// one a version-1 run moves over to (xboard's "protover" comes second).
// Every session a run has made lives as long as the run: the version-1
// session a protocol took over too.
struct Run {
    const Protocol* protocol;
    GameSession* session;
    GameSession* takenOver;  // the version-1 session, once another protocol took over
};

static void choose(Run& run, const char* line) {
    const Protocol* chosen = protocolChosenBy(line, run.protocol == nullptr);
    if (run.protocol && (run.protocol != &versionOne || chosen == &versionOne)) return;
    GameSession* next = chosen->begin(run.session);
    run = {chosen, next, run.session};
}

static RunEnd endRun(Run& run) {
    if (!run.protocol)
        run = {&versionOne, beginVersionOne(nullptr), nullptr};  // the log still starts empty
    RunEnd end = {run.session->game, run.session->engineSide, {}};
    if (run.protocol == &versionOne)
        end.clock = static_cast<VersionOneSession*>(run.session)->clock;
    run.protocol->end(run.session);
    if (run.takenOver) versionOne.end(run.takenOver);
    return end;
}

RunEnd commandLoop(FILE* input) {
    startInput(input);
    Run run = {nullptr, nullptr, nullptr};
    char piece[LINE_BUFFER];
    bool cut;
    for (const char* line; (line = nextLine(run.protocol, piece, cut));) {
        choose(run, line);
        if (!run.protocol->handleLine(*run.session, line, cut)) break;
    }
    return endRun(run);
}
