// Attack tests: the engine's only legality device.
#pragma once
#include "board/position.h"

// Whether a step along a line is a rook's (else a bishop's).
inline bool isStraight(int step) { return step == 1 || step == -1 || step == 10 || step == -10; }

// Whether `piece` is a slider of `side` that strikes along a line of `step`.
inline bool slidesAlong(int piece, int side, int step) {
    return piece == side + QUEEN || piece == side + (isStraight(step) ? ROOK : BISHOP);
}

// Whether a piece of `attacker` strikes the playable square `square`.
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

// Whether `to` lies on the line from `king` through `from`, on the same side
// of the king: where a piece pinned on `from` may go.
bool onLineFrom(int king, int from, int to);

// A move that is neither a king move, en passant nor a promotion, in a
// position whose kings stand where their fields say: one whose effect on both
// kings shows on the board before it is made.
inline bool isPlainMove(const Position& before, Move move) {
    const int from = moveFrom(move), to = moveTo(move);
    const int kind = before.board[from] & 7;
    if (kind == KING || before.board[before.whiteKingSquare] != WHITE + KING ||
        before.board[before.blackKingSquare] != BLACK + KING)
        return false;
    return kind != PAWN || (to != before.epSquare && to > SQ_A8 + 7 && to < SQ_A1);
}

// For a plain move of a side not in check: the same answer as
// kingInCheck(after, mover), found without making it.
bool plainMoveExposesKing(const Position& before, Move move);

// For a plain move in a position whose opponent's king is not attacked: the
// same answer as moveGivesCheck, found without making it.
bool plainMoveGivesCheck(const Position& before, Move move);
