/*
 * Judges a move by finding it in the generator's list and then playing it on a copy, since the
 * list may hold moves that expose the king. The generator writes one word per promotion, with the
 * queen's field, so the other pieces are added here.
 */
#include "board/legalmove.h"

#include "board/attack.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"

constexpr Move MOVE_BITS = 0xffff;  // from, to and promotion field
constexpr int PROMOTION_CHOICES = 4;

static bool endsToken(char c) { return c == '\0' || isBlank(c); }

bool isPromotion(const Position& position, Move move) {
    const int piece = position.board[moveFrom(move)];
    const int to = moveTo(move);
    // An empty square's low three bits read as a pawn, hence the separate test for EMPTY.
    return piece != EMPTY && (piece & 7) == PAWN && isBackRank(to);
}

bool leavesKingSafe(const Position& position, Move move) {
    Position after = position;
    makeMove(after, move);
    // The side comes from the original position, because makeMove has already switched it in the
    // copy.
    return !kingInCheck(after, position.sideToMove);
}

Move legalMoveFromText(const Position& position, const char* text) {
    if (!text || !startsWithMove(text)) return 0;
    int promotion = -1;  // none given
    const char* end = text + 4;
    if (!endsToken(*end)) {
        promotion = promotionFieldOf(*end++);
        if (promotion < 0 || !endsToken(*end)) return 0;
    }
    Move wanted = makeMoveWord(squareNamed(text[0], text[1]), squareNamed(text[2], text[3]), 0);
    MoveList list;
    generateMoves(list, position, 0);
    for (int i = 0; i < list.count; i++) {
        Move move = list.moves[i] & MOVE_BITS;
        // Fields are zeroed for the comparison because the generator puts the queen's field in
        // every word, even a knight's move. So e7e8n matches the queen promotion and then takes
        // the knight's field.
        if (makeMoveWord(moveFrom(move), moveTo(move), 0) != wanted) continue;
        if (!leavesKingSafe(position, move)) return 0;
        if (!isPromotion(position, move)) return promotion < 0 ? move : 0;
        if (promotion < 0) promotion = PROMOTE_QUEEN;
        return makeMoveWord(moveFrom(move), moveTo(move), promotion);
    }
    return 0;
}

Move legalMoveMatching(const Position& position, Move word) {
    MoveList list;
    generateMoves(list, position, 0);
    for (int i = 0; i < list.count; i++) {
        Move move = list.moves[i] & MOVE_BITS;
        // The promotion field must match too, so a word for an under-promotion finds nothing here.
        if (move == (word & MOVE_BITS)) return leavesKingSafe(position, move) ? move : 0;
    }
    return 0;
}

// One king test serves all four promotion pieces, as each blocks the same lines.
int legalMoveCount(const Position& position) {
    MoveList list;
    generateMoves(list, position, 0);
    int count = 0;
    for (int i = 0; i < list.count; i++)
        if (leavesKingSafe(position, list.moves[i]))
            count += isPromotion(position, list.moves[i]) ? PROMOTION_CHOICES : 1;
    return count;
}
