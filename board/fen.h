// Positions from and to FEN text: the six fields, checked before anything is
// set, so that a bad text never leaves a half-made position behind.
#pragma once
#include "board/position.h"

// The two clocks of a FEN. The engine keeps no fifty-move count and counts
// the game's plies from its base position, so they travel beside the position.
struct FenCounters {
    int halfmoveClock;
    int fullmoveNumber;
};

// Sets `position` and `counters` from `text`: nullptr when it is a FEN of a
// position that can arise in a game, else a short reason why not, with
// `position` and `counters` left as they were. The counters may be missing
// (0 and 1). Every incremental field comes from a full scan of the board,
// `epSquare` is 0 for "-", and `gamePly` is 0. Builds the piece-square table.
const char* parseFen(Position& position, FenCounters& counters, const char* text);

// Writes the six-field FEN of `position` into `text` (at most `size` bytes,
// the terminating '\0' included). The en-passant field names `epSquare`
// whenever it is set, so a parsed FEN comes back as it was read.
void formatFen(const Position& position, const FenCounters& counters, char* text, int size);

// The incremental fields that a full scan of the board gives.
void scanFields(const Position& position, int& pcsqScore, int& whiteKing, int& blackKing,
                int& whiteMaterial, int& blackMaterial);
