#include "search/transtable.h"

#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <climits>
#include <cstring>

#ifdef __EMSCRIPTEN__
#include <emscripten/heap.h>
#include <malloc.h>
#endif

#include "search/think.h"
#include "search/seams.h"

static TransSlot standardSlots[TT_ENTRIES];
TransTable transTable = {standardSlots, TT_ENTRIES, true};
uint8_t tableAge;
static int tableMegabytes = TT_STANDARD_MEGABYTES;

static const uint64_t MEGABYTE = 1 << 20;
// What the engine may still map beside the table and the helpers' stacks:
// the log's and the input's buffers, a new thread's first allocations.
static const uint64_t THINK_MARGIN = 8 * MEGABYTE;

// A table the machine's memory cannot hold would bring the system down as
// the search fills it rather than fail, so it is refused beyond three
// quarters of that memory.
static bool memoryHolds(uint64_t bytes) {
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    // An unknown memory size refuses nothing.
    if (pages <= 0 || pageSize <= 0) return true;
    return bytes <= static_cast<uint64_t>(pages) / 4 * 3 * static_cast<uint64_t>(pageSize);
}

// Each helper's stack, and its guard page.
static uint64_t helperStackBytes() {
    return HELPER_STACK_BYTES + static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

#ifdef __EMSCRIPTEN__
// The module's memory grows up to its maximum, and the threads' stacks come
// from it too; what the allocator holds free (an old table) is room.
static bool addressSpaceHolds(uint64_t bytes) {
    const uint64_t used =
        reinterpret_cast<uintptr_t>(sbrk(0)) - static_cast<uint32_t>(mallinfo().fordblks);
    return used + bytes <= emscripten_get_heap_max();
}
#else
static bool withinLimit(int resource, uint64_t used, uint64_t bytes) {
    rlimit limit;
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return true;
    return used + bytes <= limit.rlim_cur;
}

// Room for `bytes` more within the process's limits (ulimit -v, -d), beside
// what it has mapped already.
static bool addressSpaceHolds(uint64_t bytes) {
    FILE* statm = fopen("/proc/self/statm", "r");
    if (!statm) return true;
    unsigned long long size = 0, resident, shared, text, library, data = 0;
    const int read = fscanf(statm, "%llu %llu %llu %llu %llu %llu", &size, &resident, &shared,
                            &text, &library, &data);
    fclose(statm);
    if (read != 6) return true;
    const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    return withinLimit(RLIMIT_AS, size * page, bytes) &&
           withinLimit(RLIMIT_DATA, data * page, bytes);
}
#endif

static uint64_t tableBytes(const TransTable& table) {
    return table.standard ? 0 : table.entries * sizeof(TransSlot);
}

// A table of `bytes` in place of the one in use, and each helper's stack
// when a think starts: a table that leaves no room for them is refused.
static bool roomFor(uint64_t bytes) {
#ifdef __EMSCRIPTEN__
    // A module that runs out of memory aborts: every thread it offers must fit.
    const int threads = MAX_THREADS;
#else
    const int threads = searchThreads();
#endif
    const uint64_t stacks = static_cast<uint64_t>(threads - 1) * helperStackBytes();
    const uint64_t freed = tableBytes(transTable);
    const uint64_t wanted = bytes + stacks + THINK_MARGIN;
    return memoryHolds(bytes) && addressSpaceHolds(wanted > freed ? wanted - freed : 0);
}

// Fresh memory is zero, as an empty table is: mapped and never written, a
// table takes each page of memory only when the search first stores there.
// (In large pages, the first store into each can wait milliseconds for the
// system to find one.)
static TransSlot* freshSlots(uint64_t entries) {
#ifdef __EMSCRIPTEN__
    return static_cast<TransSlot*>(calloc(entries, sizeof(TransSlot)));
#else
    void* memory = mmap(nullptr, entries * sizeof(TransSlot), PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return memory == MAP_FAILED ? nullptr : static_cast<TransSlot*>(memory);
#endif
}

#ifndef __EMSCRIPTEN__
// Giving back a table the search has filled takes up to a tenth of a second
// a gigabyte, so a larger one is given back on a thread of its own while the
// engine answers. The table's first bytes, dead by then, carry its length to
// that thread.
static const uint64_t RELEASED_AT_ONCE = 512 * MEGABYTE;

static void* unmapTable(void* slots) {
    uint64_t bytes;
    memcpy(&bytes, slots, sizeof bytes);
    munmap(slots, bytes);
    return nullptr;
}

static bool releaseOnAThread(TransSlot* slots) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    pthread_t thread;
    bool started = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) == 0 &&
                   pthread_attr_setstacksize(&attributes, 64 * 1024) == 0 &&
                   pthread_create(&thread, &attributes, unmapTable, slots) == 0;
    pthread_attr_destroy(&attributes);
    return started;
}

static void releaseSlots(TransSlot* slots, uint64_t entries) {
    const uint64_t bytes = entries * sizeof(TransSlot);
    memcpy(static_cast<void*>(slots), &bytes, sizeof bytes);
    if (bytes <= RELEASED_AT_ONCE || !releaseOnAThread(slots)) unmapTable(slots);
}
#else
static void releaseSlots(TransSlot* slots, uint64_t) { free(slots); }
#endif

static void useTable(const TransTable& table) {
    if (!transTable.standard) releaseSlots(transTable.slots, transTable.entries);
    transTable = table;
}

// Every entry back to zero: the standard table is small enough to write,
// a larger one is replaced by fresh memory; where none can be had, its pages
// are handed back to the system, which gives them back zero.
static void wipeTransTable() {
    TransSlot* fresh = transTable.standard ? nullptr : freshSlots(transTable.entries);
    if (fresh) {
        useTable({fresh, transTable.entries, false});
        return;
    }
    const uint64_t bytes = transTable.entries * sizeof(TransSlot);
#ifndef __EMSCRIPTEN__
    if (!transTable.standard && madvise(transTable.slots, bytes, MADV_DONTNEED) == 0) return;
#endif
    memset(static_cast<void*>(transTable.slots), 0, bytes);
}

void clearTransTable() {
    // The age wraps from 255 to 0, where slots left from the previous age 0 would read as current
    // unless wiped.
    if (++tableAge == 0) wipeTransTable();
}

bool resizeTransTable(int megabytes) {
    const int largest = engineSeams().mostTableMegabytes;
    if (largest > 0 && megabytes > largest) megabytes = largest;
    if (megabytes == tableMegabytes) return true;
    TransTable table = {standardSlots, TT_ENTRIES, true};
    if (megabytes != TT_STANDARD_MEGABYTES) {
        uint64_t entries = static_cast<uint64_t>(megabytes) * MEGABYTE / sizeof(TransSlot);
        if (entries < 1 || entries > 0xFFFFFFFFu || !roomFor(entries * sizeof(TransSlot)))
            return false;
        table = {freshSlots(entries), entries, false};
        if (!table.slots) return false;
    } else {
        memset(static_cast<void*>(standardSlots), 0, sizeof standardSlots);
    }
    useTable(table);
    tableMegabytes = megabytes;
    tableAge = 0;
    return true;
}

int transTableMegabytes() { return tableMegabytes; }

static uint32_t lockOf(uint64_t key) { return static_cast<uint32_t>(key >> 32); }

// The rest word: depth (bits 0-7), ply (8-15), kind (16-17), check (18-23), age (24-31).
static const int CHECK_SHIFT = 18, AGE_SHIFT = 24;
static const uint32_t CHECK_BITS = 0x3F;

// The check bits of a whole entry, from its other two words.
static uint32_t checkOf(uint32_t lock, uint32_t scoreAndMove) {
    // The fold brings all four bytes down into the six bits kept. Depth, ply, kind and age need no
    // cover: they share one atomic word with the check bits.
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
    // A winning mate stored at ply 6 and met at ply 4 gains 2; a losing one loses 2.
    if (score > MATE_THRESHOLD) return score + storedPly - ply;
    if (score < -MATE_THRESHOLD) return score - storedPly + ply;
    return score;
}

ProbeResult probeEntry(uint64_t key, const TableQuery& query) {
    uint32_t lock, scoreAndMove, rest;
    loadSlot(transTable.slots[entryIndex(key)], lock, scoreAndMove, rest);
    if (lock != lockOf(key)) return {false, NO_SCORE, 0};
    if ((rest >> CHECK_SHIFT & CHECK_BITS) != checkOf(lock, scoreAndMove))
        return {false, NO_SCORE, 0};  // torn
    const TransEntry entry = decode(lock, scoreAndMove, rest);
    int move = static_cast<int16_t>(entry.move);
    if (entry.depth < query.depth) return {true, NO_SCORE, move};
    int score = rebaseMate(entry.score, entry.ply, query.ply);
    bool usable = entry.kind == EXACT || (entry.kind == UPPER_BOUND && score <= query.alpha) ||
                  (entry.kind == LOWER_BOUND && score >= query.beta);
    return {true, usable ? score : NO_SCORE, move};
}

// Stores of less depth than this are dropped, on the calling thread alone.
static thread_local int shallowestStore;

void setShallowestStore(int depth) { shallowestStore = depth; }

void holdTableWrites(bool held) { shallowestStore = held ? INT_MAX : 0; }

void storeEntry(uint64_t key, int score, int move, const TableQuery& query) {
    if (query.depth < shallowestStore) return;
    TransSlot& slot = transTable.slots[entryIndex(key)];
    const uint32_t lock = lockOf(key);
    const uint32_t kind = score <= query.alpha  ? UPPER_BOUND
                          : score >= query.beta ? LOWER_BOUND
                                                : EXACT;
    const uint32_t scoreAndMove =
        static_cast<uint16_t>(score) | static_cast<uint32_t>(static_cast<uint16_t>(move)) << 16;
    const uint32_t rest = static_cast<uint8_t>(query.depth) |
                          static_cast<uint32_t>(static_cast<uint8_t>(query.ply)) << 8 | kind << 16 |
                          checkOf(lock, scoreAndMove) << CHECK_SHIFT |
                          static_cast<uint32_t>(tableAge) << AGE_SHIFT;
    slot.lock.store(lock, std::memory_order_relaxed);
    slot.scoreAndMove.store(scoreAndMove, std::memory_order_relaxed);
    slot.rest.store(rest, std::memory_order_relaxed);
}
