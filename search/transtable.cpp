#include "search/transtable.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

static TransSlot standardSlots[TT_ENTRIES];
TransTable transTable = {standardSlots, TT_ENTRIES, true};
static int tableMegabytes = TT_STANDARD_MEGABYTES;

static const uint64_t MEGABYTE = 1 << 20;

// A table is cleared whole, every page of it touched: one that the machine's
// memory cannot hold would bring the system down rather than fail, so it is
// refused beyond three quarters of that memory.
static bool memoryHolds(uint64_t bytes) {
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return true;
    return bytes <= static_cast<uint64_t>(pages) / 4 * 3 * static_cast<uint64_t>(pageSize);
}

void clearTransTable() {
    memset(static_cast<void*>(transTable.slots), 0, transTable.entries * sizeof(TransSlot));
}

bool resizeTransTable(int megabytes) {
    if (megabytes == tableMegabytes) return true;
    TransTable table = {standardSlots, TT_ENTRIES, true};
    if (megabytes != TT_STANDARD_MEGABYTES) {
        uint64_t entries = static_cast<uint64_t>(megabytes) * MEGABYTE / sizeof(TransSlot);
        if (entries < 1 || entries > 0xFFFFFFFFu || !memoryHolds(entries * sizeof(TransSlot)))
            return false;
        table = {static_cast<TransSlot*>(calloc(entries, sizeof(TransSlot))), entries, false};
        if (!table.slots) return false;
    }
    if (!transTable.standard) free(transTable.slots);
    transTable = table;
    tableMegabytes = megabytes;
    clearTransTable();
    return true;
}

int transTableMegabytes() { return tableMegabytes; }

static uint32_t lockOf(uint64_t key) { return static_cast<uint32_t>(key >> 32); }

// The check byte of a whole entry, from its other two words.
static uint32_t checkOf(uint32_t lock, uint32_t scoreAndMove) {
    uint32_t mixed = lock ^ scoreAndMove * 0x9E3779B1u;
    return (mixed ^ mixed >> 8 ^ mixed >> 16 ^ mixed >> 24) & 0xFF;
}

static TransEntry decode(uint32_t lock, uint32_t scoreAndMove, uint32_t rest) {
    return {static_cast<int32_t>(lock),
            static_cast<int16_t>(scoreAndMove & 0xFFFF),
            static_cast<uint16_t>(scoreAndMove >> 16),
            static_cast<int8_t>(rest & 0xFF),
            static_cast<uint8_t>(rest >> 8 & 0xFF),
            static_cast<int8_t>(rest >> 16 & 0xFF)};
}

TransEntry readEntry(uint64_t index) {
    const TransSlot& slot = transTable.slots[index];
    return decode(slot.lock.load(std::memory_order_relaxed),
                  slot.scoreAndMove.load(std::memory_order_relaxed),
                  slot.rest.load(std::memory_order_relaxed));
}

// A mate score counts plies from the storing node; bring it to the prober's.
static int rebaseMate(int score, int storedPly, int ply) {
    if (score > MATE_THRESHOLD) return score + storedPly - ply;
    if (score < -MATE_THRESHOLD) return score - storedPly + ply;
    return score;
}

ProbeResult probeEntry(uint64_t key, int depth, int ply, int alpha, int beta) {
    const TransSlot& slot = transTable.slots[entryIndex(key)];
    const uint32_t lock = slot.lock.load(std::memory_order_relaxed);
    if (lock != lockOf(key)) return {false, NO_SCORE, 0};
    const uint32_t scoreAndMove = slot.scoreAndMove.load(std::memory_order_relaxed);
    const uint32_t rest = slot.rest.load(std::memory_order_relaxed);
    if (rest >> 24 != checkOf(lock, scoreAndMove)) return {false, NO_SCORE, 0};  // torn
    const TransEntry entry = decode(lock, scoreAndMove, rest);
    int move = static_cast<int16_t>(entry.move);
    if (entry.depth < depth) return {true, NO_SCORE, move};
    int score = rebaseMate(entry.score, entry.ply, ply);
    bool usable = entry.kind == EXACT || (entry.kind == UPPER_BOUND && score <= alpha) ||
                  (entry.kind == LOWER_BOUND && score >= beta);
    return {true, usable ? score : NO_SCORE, move};
}

void storeEntry(uint64_t key, int score, int move, int depth, int ply, int alpha, int beta) {
    TransSlot& slot = transTable.slots[entryIndex(key)];
    const uint32_t lock = lockOf(key);
    const uint32_t kind = score <= alpha ? UPPER_BOUND : score >= beta ? LOWER_BOUND : EXACT;
    const uint32_t scoreAndMove =
        static_cast<uint16_t>(score) | static_cast<uint32_t>(static_cast<uint16_t>(move)) << 16;
    const uint32_t rest = static_cast<uint8_t>(depth) | kind << 8 |
                          static_cast<uint32_t>(static_cast<uint8_t>(ply)) << 16 |
                          checkOf(lock, scoreAndMove) << 24;
    slot.lock.store(lock, std::memory_order_relaxed);
    slot.scoreAndMove.store(scoreAndMove, std::memory_order_relaxed);
    slot.rest.store(rest, std::memory_order_relaxed);
}
