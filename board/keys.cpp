#include "board/keys.h"

#include <cstdlib>

uint64_t zobristKeys[ZOBRIST_ENTRIES];
uint64_t sideKey;
uint64_t hashHistory[HISTORY_ENTRIES];

// One key from six draws. Each draw is its own statement: the order of
// several rand() calls within one expression is unspecified.
static uint64_t drawKey() {
    uint32_t r1 = static_cast<uint32_t>(rand());
    uint32_t r2 = static_cast<uint32_t>(rand());
    uint32_t r3 = static_cast<uint32_t>(rand());
    uint32_t r4 = static_cast<uint32_t>(rand());
    uint32_t r5 = static_cast<uint32_t>(rand());
    uint32_t r6 = static_cast<uint32_t>(rand());
    uint32_t hi = r1 + r2 * 65536u + r3 * 256u;
    int32_t lo = static_cast<int32_t>(r4 + r5 * 65536u + r6 * 256u);
    return (static_cast<uint64_t>(hi) << 32) + static_cast<uint64_t>(static_cast<int64_t>(lo));
}

void initKeys() {
    for (int i = 0; i < ZOBRIST_ENTRIES; i++) zobristKeys[i] = drawKey();
    sideKey = zobristKeys[0];
}

uint64_t positionKey(const Position& position) {
    uint64_t key = 0;
    for (int square = FIRST_SQUARE; square <= LAST_SQUARE; square++) {
        int piece = position.board[square];
        if (piece != EMPTY && piece != OFFBOARD) key ^= zobristKeys[16 * square + (piece & 15)];
    }
    if (position.sideToMove == BLACK) key ^= sideKey;
    return key;
}

bool isRepetition(uint64_t key, int gamePly) {
    int start = gamePly - REPETITION_WINDOW;
    if (start < 0) start = 0;
    if ((start ^ gamePly) & 1) start++;
    for (int i = start; i < gamePly; i += 2)
        if (hashHistory[i] == key) return true;
    return false;
}
