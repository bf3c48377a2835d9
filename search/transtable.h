// The transposition table: one direct-mapped entry per index, every store
// overwrites. Search threads share it without locks: each entry is three
// words, each read and written whole, and check bits tell an entry made of
// two stores (by two threads at once) from a whole one. A clear moves the
// table's age on: an entry of another age reads as all zero, as the memory
// was at start-up, and only once in 256 clears is the memory itself wiped.
// A table beyond the standard one is fresh memory, written only by the
// search: resizing and wiping cost about nothing whatever the size.
#pragma once
#include <atomic>
#include <cstdint>

#include "board/position.h"

// The table the engine has always had, and the size a GUI is offered for it.
constexpr int TT_ENTRIES = 400000;
constexpr int TT_STANDARD_MEGABYTES = 5;
constexpr int NO_SCORE = -32000;

constexpr int EXACT = 0;
constexpr int UPPER_BOUND = 1;
constexpr int LOWER_BOUND = 2;

// What an entry holds, as the table gives it back.
struct TransEntry {
    int32_t lock;  // the key's upper half
    int16_t score;
    uint16_t move;
    int8_t depth;
    uint8_t kind;
    int8_t ply;
};

// 12 bytes: the lock, then score and move, then depth, ply, kind, the check
// bits and the age.
struct TransSlot {
    std::atomic<uint32_t> lock;
    std::atomic<uint32_t> scoreAndMove;
    std::atomic<uint32_t> rest;
};

struct TransTable {
    TransSlot* slots;
    uint64_t entries;
    bool standard;  // the 400000 entries, indexed by the key modulo their number
};

extern TransTable transTable;
extern uint8_t tableAge;

// Every entry back to zero, as at start-up.
void clearTransTable();
// A table of about `megabytes`, empty; the standard one for TT_STANDARD_MEGABYTES.
// False, with the old table kept as it was, when the memory cannot be had,
// room for the stacks of searchThreads() threads included. Never while a
// search runs.
bool resizeTransTable(int megabytes);
int transTableMegabytes();
// How full the table is, in thousandths: the share of its first entries
// stored since the last clear.
int tableFullness();

// Where `key` has its entry.
[[gnu::always_inline]] inline uint64_t entryIndex(uint64_t key) {
    return transTable.standard ? key % TT_ENTRIES
                               : ((key & 0xFFFFFFFFu) * transTable.entries) >> 32;
}
// The entry at `index` as it stands, a torn one included.
TransEntry readEntry(uint64_t index);

struct ProbeResult {
    bool matched;  // the entry's lock is the key's, and the entry is whole
    int score;     // usable score, or NO_SCORE
    int move;      // the entry's move as a signed 16-bit number; 0 without a match
};

// Whether the processor takes a hint to fetch an entry ahead of its probe.
// WebAssembly has no such instruction: there the search does not work out
// the next move's key to ask for.
#ifdef __wasm__
constexpr bool TABLE_PREFETCH = false;
#else
constexpr bool TABLE_PREFETCH = true;
#endif

// Asks for the entry of `key` to be brought into the cache ahead of its probe.
// Forced inline: as a plain inline call the compiler may drop the hint.
[[gnu::always_inline]] inline void prefetchEntry(uint64_t key) {
    __builtin_prefetch(&transTable.slots[entryIndex(key)]);
}

// What a node asks of the table and stores in it: the plies searched below
// the position, its distance from the root (a mate score's base), and the
// window its score is judged against.
struct TableQuery {
    int depth;
    int ply;
    int alpha;
    int beta;
};

ProbeResult probeEntry(uint64_t key, const TableQuery& query);
void storeEntry(uint64_t key, int score, int move, const TableQuery& query);
// While held, the calling thread's stores are dropped: a search for a line's
// report only, which must leave the table as the think had it.
void holdTableWrites(bool held);
// The calling thread's stores of less depth than this are dropped: a helper
// thread leaves the shallow entries, which every thread makes again at once,
// to the thread that made them first.
void setShallowestStore(int depth);
