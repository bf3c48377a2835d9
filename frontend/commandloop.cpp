#include "frontend/commandloop.h"

#include <cstring>

#include "board/game.h"
#include "frontend/input.h"
#include "frontend/log.h"
#include "board/notation.h"
#include "frontend/output.h"
#include "frontend/uci.h"
#include "frontend/xboard.h"
#include "search/think.h"
#include "search/timeman.h"

Position game;
uint8_t engineSide = BLACK;
SearchContext engineSearch;

static int clockTime;
static int timeIncrement;
static int moveBudget;

VersionOneClock versionOneClock() { return {clockTime, timeIncrement, moveBudget}; }

void resetVersionOneClock() {
    clockTime = 0;
    timeIncrement = 0;
    moveBudget = 0;
}

// Reads up to `count` numbers after the word that begins the line, stopping
// at the first that fails; each one read goes to its target.
static void readFigures(const char* line, const char* word, int* targets[], int count) {
    size_t length = strlen(word);
    if (strncmp(line, word, length) != 0) return;
    const char* p = line + length;
    for (int i = 0; i < count; i++)
        if (!readNumber(p, *targets[i])) return;
}

static void takeBack(int moves) { replayGame(game, game.gamePly - moves); }

bool playIntoGame(Position& position, Move move) {
    if (!playMove(position, move)) return false;
    writeBoardLog(position);
    return true;
}

// Version 1 reads nothing while it thinks; it only notices that nobody reads
// its output any more.
static const ThinkHooks versionOneHooks = {printThinkingLine, writeSearchSummary,
                                           leaveIfOutputGone, nullptr, nullptr};

// The engine's turn: think and, with a move found, send it, log it and play it.
static void engineTurn() {
    if (game.gamePly >= VERSION_ONE_GAME_MOVES) return;
    ThinkLimits limits = clockLimits(moveBudget);
    limits.hooks = versionOneHooks;
    Move move = think(engineSearch, gameRecord, game, limits).move;
    if (move == 0) return;
    sendMoveLine(move);
    playIntoGame(game, move);
}

static void applyCommand(const char* line, const char* word) {
    if (!strcmp(word, "time")) {
        int* targets[] = {&clockTime};
        readFigures(line, "time", targets, 1);
        moveBudget = versionOneBudget(clockTime, timeIncrement);
    } else if (!strcmp(word, "level")) {
        int* targets[] = {&clockTime, &clockTime, &timeIncrement};
        readFigures(line, "level", targets, 3);
    } else if (!strcmp(word, "new")) {
        newGame(game);
        engineSide = BLACK;
    } else if (!strcmp(word, "white")) {
        engineSide = WHITE;
    } else if (!strcmp(word, "black")) {
        engineSide = BLACK;
    } else if (!strcmp(word, "undo")) {
        takeBack(1);
    } else if (!strcmp(word, "remove")) {
        takeBack(2);
    }
}

// One input line, every step in its order. Returns false on "quit".
static bool versionOneLine(const char* line, bool) {
    char word[16];
    commandWord(line, word, sizeof word);
    appendLog("> ", line);
    Move move;
    if (parseMove(line, move)) {
        appendLog("GotMove> ", line);
        if (game.gamePly < VERSION_ONE_GAME_MOVES) playIntoGame(game, move);
    }
    if (!strcmp(word, "go")) engineSide = static_cast<uint8_t>(game.sideToMove);
    if (!strcmp(word, "force")) engineSide = NO_SIDE;
    if (engineSide == game.sideToMove) engineTurn();
    if (!strcmp(word, "quit")) return false;
    applyCommand(line, word);
    return true;
}

static bool versionOneChosen(const char*, bool) { return true; }

static void beginVersionOne(bool) {
    emptyLog();
    newGame(game);  // sound play for a GUI that moves or says "go" before "new"
}

// Version 1 reads a longer line in pieces, each a line of its own.
static const Protocol versionOne = {versionOneChosen, beginVersionOne, versionOneLine, false};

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

// The first line decides the protocol; a later line can still move a
// version-1 run to another (xboard's "protover" comes second).
void commandLoop(FILE* input) {
    startInput(input);
    const Protocol* current = nullptr;
    char piece[LINE_BUFFER];
    bool cut;
    for (const char* line; (line = nextLine(current, piece, cut));) {
        const Protocol* chosen = protocolChosenBy(line, current == nullptr);
        if (current == nullptr || (current == &versionOne && chosen != &versionOne)) {
            chosen->begin(current != nullptr);
            current = chosen;
        }
        if (!current->handleLine(line, cut)) return;
    }
    if (current == nullptr) beginVersionOne(false);  // no input at all: the log still starts empty
}
