#include "search/transtable.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

static TransSlot standardSlots[TT_ENTRIES];
TransTable transTable = {standardSlots, TT_ENTRIES, true};
uint8_t tableAge;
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

static void wipeTransTable() {
    memset(static_cast<void*>(transTable.slots), 0, transTable.entries * sizeof(TransSlot));
}

void clearTransTable() {
    if (++tableAge == 0) wipeTransTable();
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
    tableAge = 0;
    wipeTransTable();
    return true;
}

int transTableMegabytes() { return tableMegabytes; }

static uint32_t lockOf(uint64_t key) { return static_cast<uint32_t>(key >> 32); }

// The rest word: depth (bits 0-7), ply (8-15), kind (16-17), check (18-23), age (24-31).
static const int CHECK_SHIFT = 18, AGE_SHIFT = 24;
static const uint32_t CHECK_BITS = 0x3F;

// The check bits of a whole entry, from its other two words.
static uint32_t checkOf(uint32_t lock, uint32_t scoreAndMove) {
    uint32_t mixed = lock ^ scoreAndMove * 0x9E3779B1u;
    return (mixed ^ mixed >> 8 ^ mixed >> 16 ^ mixed >> 24) & CHECK_BITS;
}

static TransEntry decode(uint32_t lock, uint32_t scoreAndMove, uint32_t rest) {
    return {static_cast<int32_t>(lock),
            static_cast<int16_t>(scoreAndMove & 0xFFFF),
            static_cast<uint16_t>(scoreAndMove >> 16),
            static_cast<int8_t>(rest & 0xFF),
            static_cast<uint8_t>(rest >> 16 & 3),
            static_cast<int8_t>(rest >> 8 & 0xFF)};
}

// The slot's three words, all zero when stored before the last clear.
static void loadSlot(const TransSlot& slot, uint32_t& lock, uint32_t& scoreAndMove,
                     uint32_t& rest) {
    rest = slot.rest.load(std::memory_order_relaxed);
    if (rest >> AGE_SHIFT != tableAge) {
        lock = scoreAndMove = rest = 0;
        return;
    }
    lock = slot.lock.load(std::memory_order_relaxed);
    scoreAndMove = slot.scoreAndMove.load(std::memory_order_relaxed);
}

int tableFullness() {
    const uint64_t sampled = transTable.entries < 1000 ? transTable.entries : 1000;
    int used = 0;
    for (uint64_t i = 0; i < sampled; i++) {
        const TransEntry entry = readEntry(i);
        used += entry.lock != 0 || entry.move != 0 || entry.depth != 0;
    }
    return sampled > 0 ? static_cast<int>(used * 1000 / sampled) : 0;
}

TransEntry readEntry(uint64_t index) {
    uint32_t lock, scoreAndMove, rest;
    loadSlot(transTable.slots[index], lock, scoreAndMove, rest);
    return decode(lock, scoreAndMove, rest);
}

// A mate score counts plies from the storing node; bring it to the prober's.
static int rebaseMate(int score, int storedPly, int ply) {
    if (score > MATE_THRESHOLD) return score + storedPly - ply;
    if (score < -MATE_THRESHOLD) return score - storedPly + ply;
    return score;
}

ProbeResult probeEntry(uint64_t key, int depth, int ply, int alpha, int beta) {
    uint32_t lock, scoreAndMove, rest;
    loadSlot(transTable.slots[entryIndex(key)], lock, scoreAndMove, rest);
    if (lock != lockOf(key)) return {false, NO_SCORE, 0};
    if ((rest >> CHECK_SHIFT & CHECK_BITS) != checkOf(lock, scoreAndMove))
        return {false, NO_SCORE, 0};  // torn
    const TransEntry entry = decode(lock, scoreAndMove, rest);
    int move = static_cast<int16_t>(entry.move);
    if (entry.depth < depth) return {true, NO_SCORE, move};
    int score = rebaseMate(entry.score, entry.ply, ply);
    bool usable = entry.kind == EXACT || (entry.kind == UPPER_BOUND && score <= alpha) ||
                  (entry.kind == LOWER_BOUND && score >= beta);
    return {true, usable ? score : NO_SCORE, move};
}

static thread_local bool writesHeld;

void holdTableWrites(bool held) { writesHeld = held; }

void storeEntry(uint64_t key, int score, int move, int depth, int ply, int alpha, int beta) {
    if (writesHeld) return;
    TransSlot& slot = transTable.slots[entryIndex(key)];
    const uint32_t lock = lockOf(key);
    const uint32_t kind = score <= alpha ? UPPER_BOUND : score >= beta ? LOWER_BOUND : EXACT;
    const uint32_t scoreAndMove =
        static_cast<uint16_t>(score) | static_cast<uint32_t>(static_cast<uint16_t>(move)) << 16;
    const uint32_t rest = static_cast<uint8_t>(depth) |
                          static_cast<uint32_t>(static_cast<uint8_t>(ply)) << 8 | kind << 16 |
                          checkOf(lock, scoreAndMove) << CHECK_SHIFT |
                          static_cast<uint32_t>(tableAge) << AGE_SHIFT;
    slot.lock.store(lock, std::memory_order_relaxed);
    slot.scoreAndMove.store(scoreAndMove, std::memory_order_relaxed);
    slot.rest.store(rest, std::memory_order_relaxed);
}
