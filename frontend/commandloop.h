// The protocol command loop: one input line at a time, its steps in a fixed order.
#pragma once
#include <atomic>
#include <cstdio>

#include "board/position.h"
#include "search/context.h"

constexpr uint8_t NO_SIDE = 255;
// Version 1's game is over at a thousand moves: it plays and thinks no more.
constexpr int VERSION_ONE_GAME_MOVES = 1000;

// What every protocol keeps between commands: the game, the side the engine
// plays, the search that carries from one think of the game to the next, and
// the stop that ends a think. Each protocol's session begins with it.
struct GameSession {
    Position game = {};
    uint8_t engineSide = BLACK;
    SearchContext search;
    std::atomic<bool> stop = false;
};

// One protocol's part of the run.
struct Protocol {
    // Whether this line chooses the protocol (`firstLine`: the run's first).
    bool (*chosenBy)(const char* line, bool firstLine);
    // Once, when chosen: a fresh session, its hooks, clock and log. `from`: a
    // version-1 run (its log begun, its game set up) moves over to this
    // protocol, its game with it; null for a fresh start.
    GameSession* (*begin)(const GameSession* from);
    // Returns false when the run is to end. `cut`: the line was longer than
    // the longest taken whole, and this is its beginning.
    bool (*handleLine)(GameSession& session, const char* line, bool cut);
    // The session is done with and its memory given back.
    void (*end)(GameSession* session);
    // Lines as they were sent, however long, rather than the reader's pieces.
    bool readsWholeLines;
};

// The game of a new session, or the one it takes over.
void startSession(GameSession& session, const GameSession* from);
// playMove, then the board picture in the log.
bool playIntoGame(Position& position, Move move);
// "undo" and "remove": the game without its last `moves` moves.
void takeBack(Position& game, int moves);

// The deepest iteration a GUI's figure asks for, held within those a think has.
int depthWithin(int64_t depth);
// A think of the session's, on the wall clock, ended by its stop, each line
// whole, its hooks handed the session.
ThinkLimits sessionLimits(GameSession& session, const ThinkHooks& hooks);

// What a line does when it comes while the engine thinks.
enum class DuringThink {
    AT_ONCE,  // taken now; the think goes on
    WAITS,    // taken once the think is over
    ENDS,     // taken once the think is over, which it ends now
    STOPS,    // taken now, and the think ends
};

// A protocol's reading of its input while it thinks.
struct ThinkInput {
    DuringThink (*ruleOf)(GameSession& session, const char* line);
    // A line taken now (AT_ONCE, STOPS) or one that ends the think (ENDS).
    void (*take)(GameSession& session, const char* line, DuringThink rule);
    // The input has ended: nobody is left to send what the think waits for.
    void (*inputOver)(GameSession& session);
};

// Every waiting line in order, each whole however many pieces the reader
// cut it into, by the protocol's rules: those taken now are taken, those
// that wait are passed over, and the first that ends the think stops it.
void pollDuringThink(GameSession& session, const ThinkInput& reading);

// Version 1's clock: the figures of "time" and "level", and the budget of
// the next move, set by each "time" line.
struct VersionOneClock {
    int clockTime;      // centiseconds
    int timeIncrement;  // seconds
    int moveBudget;     // microseconds
};

// How a run left its game, for whoever looks at it after.
struct RunEnd {
    Position game = {};
    uint8_t engineSide;
    VersionOneClock clock;  // as version 1 left it
};

// Reads commands from `input` until "quit" or its end.
RunEnd commandLoop(FILE* input);
