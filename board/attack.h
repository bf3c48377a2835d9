// Attack tests: the engine's only legality device.
#pragma once
#include "board/position.h"

bool squareAttacked(const Position& position, int square, int attacker);
bool kingInCheck(const Position& position, int colour);

// Whether the mover's king stands attacked after `move` took `before` to
// `after`: the same answer as kingInCheck(after, mover), found faster. A king
// that was safe can only be exposed along the line through the square the
// moving piece left, unless the king itself moved or en passant emptied a
// second square.
bool moveLeavesKingAttacked(const Position& before, const Position& after, Move move,
                            bool moverWasInCheck);

// Whether `move`, which took `before` to `after`, leaves the opponent's king
// attacked: the same answer as kingInCheck(after, opponent), found faster.
// Only for a `before` in which the opponent's king was not attacked, which
// holds in every position reached by a legal move or a null move.
bool moveGivesCheck(const Position& before, const Position& after, Move move);
