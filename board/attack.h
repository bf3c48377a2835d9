// Attack tests: the engine's only legality device.
#pragma once
#include "board/position.h"

bool squareAttacked(const Position& position, int square, int attacker);
bool kingInCheck(const Position& position, int colour);
