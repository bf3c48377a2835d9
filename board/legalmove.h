// Whether a move named in coordinate text is legal: the engine's own
// generator, its check test, and the under-promotions it leaves out.
#pragma once
#include "board/position.h"

// The move that `text` names when it is legal in `position`, else 0. The text
// is four characters such as e2e4 or e1g1 (castling is the king's two-square
// move), then an optional promotion letter n, b, r or q in either case, then
// '\0' or white space. A promotion without a letter is a queen's; a letter on
// any other move makes it illegal. The word is the generator's own without its
// ordering key, with the promotion field of the letter.
Move legalMoveFromText(const Position& position, const char* text);

// The generator's move with the same low 16 bits as `word` when it is legal
// in `position`, without its ordering key; else 0.
Move legalMoveMatching(const Position& position, Move word);

// Whether `move`, a move the generator gives, leaves the mover's king
// unattacked: made on a copy and tested.
bool leavesKingSafe(const Position& position, Move move);

// Whether `move` takes a pawn to the first or last rank.
bool isPromotion(const Position& position, Move move);

// The number of legal moves, each promotion counted once a piece: 0 is mate
// or stalemate.
int legalMoveCount(const Position& position);
