// The transposition table: one direct-mapped entry per index, every store
// overwrites.
#pragma once
#include <cstdint>

#include "board/position.h"

constexpr int TT_ENTRIES = 400000;
constexpr int NO_SCORE = -32000;

constexpr int EXACT = 0;
constexpr int UPPER_BOUND = 1;
constexpr int LOWER_BOUND = 2;

// 12 bytes: the lock, the key's upper half, needs no more than 32 bits.
struct TransEntry {
    int32_t lock;
    int16_t score;
    uint16_t move;
    int8_t depth;
    uint8_t kind;
    int8_t ply;
};

extern TransEntry transTable[TT_ENTRIES];

// Every entry back to zero, as at start-up.
void clearTransTable();

struct ProbeResult {
    bool matched;  // the entry's lock is the key's
    int score;     // usable score, or NO_SCORE
    int move;      // the entry's move as a signed 16-bit number; 0 without a match
};

// Asks for the entry of `key` to be brought into the cache ahead of its probe.
// Forced inline: as a plain inline call the compiler may drop the hint.
[[gnu::always_inline]] inline void prefetchEntry(uint64_t key) {
    __builtin_prefetch(&transTable[key % TT_ENTRIES]);
}

ProbeResult probeEntry(uint64_t key, int depth, int ply, int alpha, int beta);
void storeEntry(uint64_t key, int score, int move, int depth, int ply, int alpha, int beta);
