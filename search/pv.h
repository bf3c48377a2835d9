// The line the engine expects: the search's own, checked and extended through
// the table, and ended where the game would be drawn.
#pragma once
#include "board/game.h"
#include "board/position.h"
#include "search/context.h"

// The game's positions since its last capture or pawn move and its count
// towards the fifty-move rule, from its record; when the record does not
// lead to `game` (a position set up without one), only `game` itself.
void watchDraws(DrawWatch& watch, const GameRecord& record, const Position& game);

// From the root of `context`: the search's line of the root move that raised
// alpha last, every move checked legal in turn, then the table's move for
// each position reached while it holds a legal one; ended after a move that
// draws by threefold repetition or the fifty-move rule. At most `most` moves
// into `line`; returns how many (at least one).
int expectedLine(const SearchContext& context, Move* line, int most);

// With the limits' wholeLines: the `length` moves of `line`, a root move's
// that scored `score` at `depth`, carried on by small searches that leave the
// table and the think's counts untouched, to the mate for a mate score and to
// `depth` moves when several lines are reported. At most MAX_LINE moves.
void completeLine(const SearchContext& context, Move* line, int& length, int score, int depth);
