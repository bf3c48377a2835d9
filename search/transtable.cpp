#include "search/transtable.h"

#include <cstring>

TransEntry transTable[TT_ENTRIES];
uint8_t tableAge;

void clearTransTable() {
    if (++tableAge == 0) memset(transTable, 0, sizeof transTable);
}

static TransEntry& entryOf(uint64_t key) { return transTable[key % TT_ENTRIES]; }
static int32_t lockOf(uint64_t key) { return static_cast<int32_t>(key >> 32); }

// A mate score counts plies from the storing node; bring it to the prober's.
static int rebaseMate(int score, int storedPly, int ply) {
    if (score > MATE_THRESHOLD) return score + storedPly - ply;
    if (score < -MATE_THRESHOLD) return score - storedPly + ply;
    return score;
}

ProbeResult probeEntry(uint64_t key, int depth, int ply, int alpha, int beta) {
    const TransEntry& stored = entryOf(key);
    const TransEntry entry = entryIsCurrent(stored) ? stored : TransEntry{};
    if (entry.lock != lockOf(key)) return {false, NO_SCORE, 0};
    int move = static_cast<int16_t>(entry.move);
    if (entry.depth < depth) return {true, NO_SCORE, move};
    int score = rebaseMate(entry.score, entry.ply, ply);
    bool usable = entry.kind == EXACT || (entry.kind == UPPER_BOUND && score <= alpha) ||
                  (entry.kind == LOWER_BOUND && score >= beta);
    return {true, usable ? score : NO_SCORE, move};
}

void storeEntry(uint64_t key, int score, int move, int depth, int ply, int alpha, int beta) {
    TransEntry& entry = entryOf(key);
    entry.lock = lockOf(key);
    entry.score = static_cast<int16_t>(score);
    entry.move = static_cast<uint16_t>(move);
    entry.depth = static_cast<int8_t>(depth);
    entry.ply = static_cast<int8_t>(ply);
    entry.kind = score <= alpha ? UPPER_BOUND : score >= beta ? LOWER_BOUND : EXACT;
    entry.age = tableAge;
}
