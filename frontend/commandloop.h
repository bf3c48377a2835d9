// The protocol command loop: one input line at a time, its steps in a fixed order.
#pragma once
#include <cstdio>

#include "board/position.h"
#include "search/context.h"

constexpr uint8_t NO_SIDE = 255;
// Version 1's game is over at a thousand moves: it plays and thinks no more.
constexpr int VERSION_ONE_GAME_MOVES = 1000;

extern Position game;
extern uint8_t engineSide;
// The engine's search: what it keeps from one think to the next of a game.
extern SearchContext engineSearch;

// One protocol's part of the run.
struct Protocol {
    // Whether this line chooses the protocol (`firstLine`: the run's first).
    bool (*chosenBy)(const char* line, bool firstLine);
    // Once, when chosen: hooks, clock, log. `takingOver`: a version-1 run
    // (its log begun, its game set up) moves over to this protocol.
    void (*begin)(bool takingOver);
    // Returns false when the run is to end. `cut`: the line was longer than
    // the longest taken whole, and this is its beginning.
    bool (*handleLine)(const char* line, bool cut);
    // Lines as they were sent, however long, rather than the reader's pieces.
    bool readsWholeLines;
};

// Reads commands from `input` until "quit" or its end.
void commandLoop(FILE* input);
// playMove, then the board picture in the log.
bool playIntoGame(Position& position, Move move);
// Version 1's clock: the figures of "time" and "level", and the budget of
// the next move, set by each "time" line.
struct VersionOneClock {
    int clockTime;      // centiseconds
    int timeIncrement;  // seconds
    int moveBudget;     // microseconds
};
VersionOneClock versionOneClock();
// As a fresh start has it.
void resetVersionOneClock();
