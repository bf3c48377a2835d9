// Pseudo-legal move generation with ordering keys.
#pragma once
#include "board/position.h"

constexpr int MAX_MOVES = 256;
// The most moves one piece can have (a queen's 27, a king's 8 and two
// castlings): room past the list's capacity that a piece's moves may spill
// into before they are dropped.
constexpr int PIECE_MOVES_MAX = 32;

struct MoveList {
    Move moves[MAX_MOVES + PIECE_MOVES_MAX];
    int count;
    int capturesOnly;
    const Position* sourcePosition;
};

// Ordering keys, in key units (the word's bits 16 and up).
constexpr int QUIET_KEY = 200;
constexpr int PROMOTION_PUSH_KEY = 300;

// Fills `list` with the side to move's pseudo-legal moves: all of them, or
// with capturesOnly only captures (en passant included) and promotion pushes.
// A position made by unvalidated moves can offer more moves than the list
// holds; the moves beyond its capacity are dropped.
void generateMoves(MoveList& list, const Position& position, int capturesOnly);

// The same moves in the same order, each word raised by the piece-square gain
// of the move for the mover, times 65536 (wrapping 32-bit arithmetic): the
// ordering term that the search adds to every move it orders.
void generateScoredMoves(MoveList& list, const Position& position, int capturesOnly);

// All moves, scored, for a caller that knows whether the side to move is in
// check: castling is then not tested for it again.
void generateAllScoredMoves(MoveList& list, const Position& position, bool inCheck);

// The scored captures and promotion pushes of captures-only mode, for a node
// that wants its quiet moves (generateScoredQuiets) only if these do not end
// it. Tried in key order, these and then the quiet moves come in the order of
// the whole list: every capture's and promotion push's key lies above every
// quiet move's (the quiet key and a piece-square gain of at most 14, against
// the quiet key and at least a pawn's value less 14). False when the side has
// so many pieces that the whole list could overflow and drop moves: the whole
// list must then be generated at once instead.
bool generateScoredCapturesFirst(MoveList& list, const Position& position);

// The scored moves that captures-only mode leaves out, in the whole list's
// order, for a caller that knows whether the side to move is in check.
void generateScoredQuiets(MoveList& list, const Position& position, bool inCheck);

// The square of the first piece along each of the eight lines from the
// playable square `square` (in the order of queenSteps), the position's
// square sets as they stand; 0, an off-board square, where a line holds none.
void firstPiecesOnLines(const Position& position, int square, int (&first)[8]);
// Whether a knight or the king of `attacker` strikes the playable square
// `square`, read off the position's square sets.
bool leaperStrikes(const Position& position, int square, int attacker);
// The square of the first of `occupied` along the queen step `step` from the
// playable square `square`; 0 where there is none.
int firstPieceOnLine(uint64_t occupied, int square, int step);

// The number of legal moves among those generateMoves gives, for a side not
// in check, counted mostly without writing them; -1 when the king's field is
// wrong or the side has so many pieces that the list could overflow, for
// which the list must be generated and judged.
int countLegalMoves(const Position& position);
