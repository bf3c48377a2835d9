// The protocol command loop: one input line at a time, its steps in a fixed order.
#pragma once
#include <cstdio>

#include "board/position.h"

constexpr uint8_t NO_SIDE = 255;

extern Position game;
extern uint8_t engineSide;
extern int clockTime;
extern int timeIncrement;

// Reads commands from `input` until "quit" or its end.
void commandLoop(FILE* input);
// playMove, then the board picture in the log.
bool playIntoGame(Position& position, Move move);
