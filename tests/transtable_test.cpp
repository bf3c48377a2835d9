// The transposition table: mate scores re-based between plies, which stored
// bounds a probe may use, what two keys sharing an entry see of each other,
// clears in every size, and entries torn by two threads storing at once.
#include <atomic>
#include <chrono>
#include <thread>

#include "search_fixtures.h"

namespace {

using namespace searchtests;

const int FULL_ALPHA = -30000;
const int FULL_BETA = 30000;

class TransTable : public ::testing::Test {
protected:
    void SetUp() override { clearTransTable(); }
    void TearDown() override { ASSERT_TRUE(resizeTransTable(TT_STANDARD_MEGABYTES)); }
};

// Keys with a chosen upper half and index.
uint64_t keyOf(uint32_t upper, uint32_t lower) { return (uint64_t(upper) << 32) | lower; }

struct RebaseCase {
    int score, storePly, probePly, expected;
};

TEST_F(TransTable, MateScoresCountFromTheProbingPly) {
    const RebaseCase cases[] = {
        {MATE_SCORE - 10, 2, 4, MATE_SCORE - 12},
        {MATE_SCORE - 10, 2, 0, MATE_SCORE - 8},
        {-(MATE_SCORE - 10), 2, 4, -(MATE_SCORE - 12)},
        {-(MATE_SCORE - 10), 2, 0, -(MATE_SCORE - 8)},
        {MATE_THRESHOLD, 2, 7, MATE_THRESHOLD},  // the threshold itself is no mate
        {-MATE_THRESHOLD, 2, 7, -MATE_THRESHOLD},
        {MATE_THRESHOLD + 1, 2, 4, MATE_THRESHOLD - 1},
        {-(MATE_THRESHOLD + 1), 2, 4, -(MATE_THRESHOLD - 1)},
        {250, 1, 9, 250},
    };
    const uint64_t key = keyOf(0x1234, 777);
    for (const RebaseCase& c : cases) {
        storeEntry(key, c.score, 0, {4, c.storePly, FULL_ALPHA, FULL_BETA});
        EXPECT_EQ(probeEntry(key, {4, c.probePly, FULL_ALPHA, FULL_BETA}).score, c.expected)
            << c.score << " stored at ply " << c.storePly << ", read at ply " << c.probePly;
    }
}

TEST_F(TransTable, ShallowEntryGivesItsMoveButNoScore) {
    const uint64_t key = keyOf(99, 5);
    const struct {
        int storedDepth, wantedDepth;
        bool scoreUsable;
    } cases[] = {{5, 3, true}, {3, 3, true}, {2, 3, false}, {0, 1, false}};
    for (const auto& c : cases) {
        storeEntry(key, 17, 1234, {c.storedDepth, 0, FULL_ALPHA, FULL_BETA});
        ProbeResult probe = probeEntry(key, {c.wantedDepth, 0, FULL_ALPHA, FULL_BETA});
        EXPECT_TRUE(probe.matched);
        EXPECT_EQ(probe.move, 1234);
        EXPECT_EQ(probe.score, c.scoreUsable ? 17 : NO_SCORE)
            << "depth " << c.storedDepth << " for wanted " << c.wantedDepth;
    }
}

// The stored kind follows the storing window; a probe uses a bound only on
// the side of its own window that the bound decides.
TEST_F(TransTable, BoundsServeOnlyTheWindowsTheyDecide) {
    const struct {
        int storeAlpha, storeBeta, kind, probeAlpha, probeBeta, expected;
    } cases[] = {
        {40, 100, UPPER_BOUND, 40, 100, 40},
        {40, 100, UPPER_BOUND, 41, 100, 40},
        {40, 100, UPPER_BOUND, 39, 100, NO_SCORE},
        {60, 100, UPPER_BOUND, 39, 41, NO_SCORE},
        {-100, 40, LOWER_BOUND, -100, 40, 40},
        {-100, 40, LOWER_BOUND, -100, 39, 40},
        {-100, 40, LOWER_BOUND, -100, 41, NO_SCORE},
        {-100, 20, LOWER_BOUND, 39, 41, NO_SCORE},
        {39, 41, EXACT, 39, 41, 40},
        {39, 41, EXACT, 100, 200, 40},
        {39, 41, EXACT, -200, -100, 40},
    };
    const uint64_t key = keyOf(7, 11);
    for (const auto& c : cases) {
        storeEntry(key, 40, 0, {3, 0, c.storeAlpha, c.storeBeta});
        EXPECT_EQ(readEntry(entryIndex(key)).kind, c.kind)
            << "40 stored in " << c.storeAlpha << ".." << c.storeBeta;
        EXPECT_EQ(probeEntry(key, {3, 0, c.probeAlpha, c.probeBeta}).score, c.expected)
            << "40 stored in " << c.storeAlpha << ".." << c.storeBeta << ", probed in "
            << c.probeAlpha << ".." << c.probeBeta;
    }
}

// The generator puts the queen field into every move, so bit 15 is set and
// the move comes back as a negative number, which the search reads as "no
// hint" for internal iterative deepening yet still matches by its low bits.
TEST_F(TransTable, StoredMovesComeBackAsSigned16Bits) {
    const Move e2e4 = moveOf("e2e4");
    ASSERT_EQ(movePromotion(e2e4), PROMOTE_QUEEN);
    const struct {
        int stored, read;
    } cases[] = {{e2e4 & 0xFFFF, (e2e4 & 0xFFFF) - 65536}, {0, 0}, {1, 1}, {8276, 8276}};
    const uint64_t key = keyOf(3, 3);
    for (const auto& c : cases) {
        storeEntry(key, 0, c.stored, {1, 0, FULL_ALPHA, FULL_BETA});
        EXPECT_EQ(probeEntry(key, {1, 0, FULL_ALPHA, FULL_BETA}).move, c.read) << c.stored;
    }
}

TEST_F(TransTable, LocksAreTheSignedUpperHalf) {
    const struct {
        uint64_t key;
        int64_t lock;
    } cases[] = {
        {keyOf(0, 5), 0},
        {keyOf(0x7FFFFFFF, 5), 0x7FFFFFFF},
        {keyOf(0x80000000, 5), INT32_MIN},
        {keyOf(0xFFFFFFFF, 5), -1},
    };
    for (const auto& c : cases) {
        storeEntry(c.key, 0, 0, {1, 0, FULL_ALPHA, FULL_BETA});
        EXPECT_EQ(readEntry(entryIndex(c.key)).lock, c.lock) << std::hex << c.key;
        EXPECT_TRUE(probeEntry(c.key, {1, 0, FULL_ALPHA, FULL_BETA}).matched) << std::hex << c.key;
    }
}

// An untouched entry is lock 0, depth 0, move 0: a key with a zero upper half
// matches it, but it neither scores nor hints.
TEST_F(TransTable, EmptyEntryMatchesZeroUpperHalfOnly) {
    ProbeResult zeroUpper = probeEntry(keyOf(0, 123456), {1, 0, FULL_ALPHA, FULL_BETA});
    EXPECT_TRUE(zeroUpper.matched);
    EXPECT_EQ(zeroUpper.score, NO_SCORE);
    EXPECT_EQ(zeroUpper.move, 0);
    ProbeResult other = probeEntry(keyOf(1, 123456), {0, 0, FULL_ALPHA, FULL_BETA});
    EXPECT_FALSE(other.matched);
    EXPECT_EQ(other.score, NO_SCORE);
    EXPECT_EQ(other.move, 0);
}

// A cleared table reads as untouched, whatever its memory still holds, every
// time round its ages; a stored entry is the table's until the next clear.
TEST_F(TransTable, ClearedTableReadsUntouched) {
    const uint64_t stored = keyOf(7, 99), zeroUpper = keyOf(0, 99);
    for (int clear = 0; clear < 600; clear++) {
        storeEntry(stored, 55, 1234, {3, 0, FULL_ALPHA, FULL_BETA});
        ASSERT_EQ(probeEntry(stored, {3, 0, FULL_ALPHA, FULL_BETA}).score, 55);
        clearTransTable();
        ASSERT_FALSE(probeEntry(stored, {0, 0, FULL_ALPHA, FULL_BETA}).matched) << clear;
        ProbeResult untouched = probeEntry(zeroUpper, {0, 0, FULL_ALPHA, FULL_BETA});
        ASSERT_TRUE(untouched.matched && untouched.score == 0 && untouched.move == 0) << clear;
    }
}

// The age a clear moves on comes round again after 256 clears: by then the
// memory itself has been wiped, in the standard table and in a larger one,
// so that an entry of 256 clears ago does not come back as the table's.
TEST_F(TransTable, NoEntryComesBackAfter256Clears) {
    const uint64_t key = keyOf(0x5A5A5, 4242);
    for (int megabytes : {TT_STANDARD_MEGABYTES, 1, 16}) {
        SCOPED_TRACE(megabytes);
        ASSERT_TRUE(resizeTransTable(megabytes));
        for (int round = 0; round < 3; round++) {
            storeEntry(key, 77, 1234, {6, 0, FULL_ALPHA, FULL_BETA});
            for (int clear = 1; clear <= 256; clear++) {
                clearTransTable();
                ASSERT_FALSE(probeEntry(key, {0, 0, FULL_ALPHA, FULL_BETA}).matched)
                    << "round " << round << ", " << clear << " clears after the store";
            }
        }
    }
}

// Two whole entries at one index, as raw words, and every mix of their three
// words that two threads storing at once can leave. These two are told apart
// in every mix by their check bits (a pair in 64 is not).
struct RawEntry {
    uint32_t lock, scoreAndMove, rest;
};
const uint64_t TORN_FIRST = keyOf(0x1234567, 31337);
const uint64_t TORN_SECOND = TORN_FIRST + (uint64_t(TT_ENTRIES) << 32);  // same index

RawEntry rawEntry(uint64_t index) {
    const TransSlot& slot = transTable.slots[index];
    return {slot.lock.load(), slot.scoreAndMove.load(), slot.rest.load()};
}

void writeRawEntry(uint64_t index, const RawEntry& entry) {
    TransSlot& slot = transTable.slots[index];
    slot.lock.store(entry.lock);
    slot.scoreAndMove.store(entry.scoreAndMove);
    slot.rest.store(entry.rest);
}

void storeFirst() { storeEntry(TORN_FIRST, 100, 200, {5, 0, FULL_ALPHA, FULL_BETA}); }
void storeSecond() { storeEntry(TORN_SECOND, -300, 400, {9, 0, FULL_ALPHA, FULL_BETA}); }

// A probe finds its own whole entry or nothing. Asked for depth 6, the
// first (depth 5) gives its move alone, the second (depth 9) its score too.
std::string probeFaults(uint64_t key) {
    ProbeResult probe = probeEntry(key, {6, 0, FULL_ALPHA, FULL_BETA});
    if (!probe.matched) return "";
    const bool first = key == TORN_FIRST;
    if (probe.score == (first ? NO_SCORE : -300) && probe.move == (first ? 200 : 400)) return "";
    return std::string(first ? "first" : "second") + " key took score " +
           std::to_string(probe.score) + " move " + std::to_string(probe.move);
}

TEST_F(TransTable, TornEntriesAreNeverTaken) {
    const uint64_t index = entryIndex(TORN_FIRST);
    ASSERT_EQ(index, entryIndex(TORN_SECOND));
    storeFirst();
    const RawEntry first = rawEntry(index);
    storeSecond();
    const RawEntry second = rawEntry(index);
    for (int mix = 1; mix < 7; mix++) {  // bit k: word k from the second entry
        writeRawEntry(index,
                      {(mix & 1 ? second : first).lock, (mix & 2 ? second : first).scoreAndMove,
                       (mix & 4 ? second : first).rest});
        EXPECT_FALSE(probeEntry(TORN_FIRST, {1, 0, FULL_ALPHA, FULL_BETA}).matched)
            << "mix " << mix;
        EXPECT_FALSE(probeEntry(TORN_SECOND, {1, 0, FULL_ALPHA, FULL_BETA}).matched)
            << "mix " << mix;
    }
    for (const RawEntry& whole : {first, second}) {
        writeRawEntry(index, whole);
        EXPECT_EQ(probeFaults(TORN_FIRST) + probeFaults(TORN_SECOND), "");
        const uint64_t own = whole.lock == first.lock ? TORN_FIRST : TORN_SECOND;
        EXPECT_TRUE(probeEntry(own, {1, 0, FULL_ALPHA, FULL_BETA}).matched);
    }
}

// The same with real threads: two store the two entries over each other as
// fast as they can while a third probes; whatever it reads is whole.
TEST_F(TransTable, ProbesBesideTwoStoringThreadsReadWholeEntries) {
    std::atomic<bool> done{false};
    auto storing = [&done](void (*store)()) {
        while (!done.load(std::memory_order_relaxed)) store();
    };
    std::thread one(storing, storeFirst), other(storing, storeSecond);
    int matched = 0;
    std::string faults;
    // On a full machine the storing threads may not have run yet after the
    // probes a quiet one needs: they go on, for a few seconds at most, until
    // one has matched.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (int probe = 0; faults.empty(); probe++) {
        if (probe >= 400000 && (matched > 0 || std::chrono::steady_clock::now() > giveUp)) break;
        const uint64_t key = probe % 2 ? TORN_FIRST : TORN_SECOND;
        faults = probeFaults(key);
        matched += probeEntry(key, {6, 0, FULL_ALPHA, FULL_BETA}).matched;
    }
    done = true;
    one.join();
    other.join();
    EXPECT_EQ(faults, "");
    EXPECT_GT(matched, 0);
}

// One entry per index and no verification beyond the lock: keys that agree
// in index and upper half are one position to the table, and any store to an
// index replaces what was there.
TEST_F(TransTable, KeysSharingAnEntry) {
    const uint64_t first = keyOf(0xABCDEF, 1000);
    const uint64_t twin = keyOf(0xABCDEF, 1000 + 3 * TT_ENTRIES);
    const uint64_t rival = first + (uint64_t(TT_ENTRIES) << 32);  // same index, other lock
    ASSERT_EQ(first % TT_ENTRIES, twin % TT_ENTRIES);
    ASSERT_EQ(first % TT_ENTRIES, rival % TT_ENTRIES);

    storeEntry(first, 55, 4321, {6, 0, FULL_ALPHA, FULL_BETA});
    ProbeResult asTwin = probeEntry(twin, {6, 0, FULL_ALPHA, FULL_BETA});
    EXPECT_TRUE(asTwin.matched);
    EXPECT_EQ(asTwin.score, 55);
    EXPECT_EQ(asTwin.move, 4321);
    EXPECT_FALSE(probeEntry(rival, {1, 0, FULL_ALPHA, FULL_BETA}).matched);

    storeEntry(rival, -8, 0, {1, 3, FULL_ALPHA, FULL_BETA});  // shallower, yet it replaces
    EXPECT_FALSE(probeEntry(first, {1, 0, FULL_ALPHA, FULL_BETA}).matched);
    EXPECT_EQ(probeEntry(rival, {1, 0, FULL_ALPHA, FULL_BETA}).score, -8);
}

}  // namespace
