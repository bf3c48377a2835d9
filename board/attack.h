// Attack tests: the engine's only legality device.
#pragma once
#include "board/position.h"

// Whether a step along a line is a rook's (else a bishop's).
inline bool isStraight(int step) { return step == 1 || step == -1 || step == 10 || step == -10; }

bool squareAttacked(const Position& position, int square, int attacker);
bool kingInCheck(const Position& position, int colour);

// Whether the mover's king stands attacked after `move` took `before` to
// `after`: the same answer as kingInCheck(after, mover), found faster. A king
// that was safe can only be exposed along the line through the square the
// moving piece left, unless the king itself moved or en passant emptied a
// second square.
bool moveLeavesKingAttacked(const Position& before, const Position& after, Move move,
                            bool moverWasInCheck);

// What a move of a side in check must do about the pieces giving check: the
// number of checkers (at most 2 counted), and for a single one its square and
// the step from the king towards it along a line (0 for a knight, a pawn or a
// king, where nothing can come between). A count of -1 marks a position whose
// king is not where its field says, for which nothing is known.
struct CheckInfo {
    int count;
    int square;
    int step;
};

void findChecks(const Position& position, CheckInfo& checks);

// Whether `move`, in a position where the side to move is in check (as found
// by findChecks), can be legal at all: king moves and en passant can; any
// other move only by taking the single checker or stepping between it and the
// king. A false answer is final.
bool moveMayAnswerCheck(const Position& before, Move move, const CheckInfo& checks);

// For a move that moveMayAnswerCheck let through: the same answer as
// kingInCheck(after, mover), found faster.
bool checkAnswerLeavesKingAttacked(const Position& before, const Position& after, Move move,
                                   const CheckInfo& checks);

// Whether `move`, which took `before` to `after`, leaves the opponent's king
// attacked: the same answer as kingInCheck(after, opponent), found faster.
// Only for a `before` in which the opponent's king was not attacked, which
// holds in every position reached by a legal move or a null move.
bool moveGivesCheck(const Position& before, const Position& after, Move move);

// What a position tells once about both kings, so that its moves are judged
// one by one without walking the board again: the mover's pieces pinned to
// their king, and for the opponent's king the squares from which each kind of
// the mover's pieces would check it directly and the mover's pieces that
// would uncover a slider's check by leaving their line.
constexpr uint8_t CHECK_BY_PAWN = 1;
constexpr uint8_t CHECK_BY_KNIGHT = 2;
constexpr uint8_t CHECK_BY_DIAGONAL = 4;
constexpr uint8_t CHECK_BY_STRAIGHT = 8;
constexpr uint8_t PINNED = 16;
constexpr uint8_t UNCOVERS = 32;

struct KingLines {
    alignas(16) uint8_t square[128];  // the flags above, by square
    int king;        // the mover's king; -1 when its field is wrong, nothing known then
    int enemyKing;   // the opponent's; -1 when its field is wrong, checks not marked then
};

// The pins alone: enough for the legality tests and the leaf count.
void findPins(const Position& position, KingLines& lines);
// The pins and the check squares.
void findKingLines(const Position& position, KingLines& lines);

// Whether `to` lies on the line from `king` through `from`, on the same side
// of the king: where a piece pinned on `from` may go.
bool onLineFrom(int king, int from, int to);

// For a mover not in check whose pins `lines` holds: the same answer as
// kingInCheck(after, mover). Only king moves and en passant look at `after`.
bool moveExposesKing(const Position& before, const Position& after, Move move,
                     const KingLines& lines);

// moveGivesCheck from the check squares of findKingLines: only castling, en
// passant and promotions look at `after`.
bool moveChecksKing(const Position& before, const Position& after, Move move,
                    const KingLines& lines);
