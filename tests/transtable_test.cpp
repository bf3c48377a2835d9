// The transposition table: mate scores re-based between plies, which stored
// bounds a probe may use, and what two keys sharing an entry see of each other.
#include "search_fixtures.h"

namespace {

using namespace searchtests;

const int FULL_ALPHA = -30000;
const int FULL_BETA = 30000;

class TransTable : public ::testing::Test {
protected:
    void SetUp() override { clearTransTable(); }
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
        storeEntry(key, c.score, 0, 4, c.storePly, FULL_ALPHA, FULL_BETA);
        EXPECT_EQ(probeEntry(key, 4, c.probePly, FULL_ALPHA, FULL_BETA).score, c.expected)
            << c.score << " stored at ply " << c.storePly << ", read at ply " << c.probePly;
    }
}

TEST_F(TransTable, ShallowEntryGivesItsMoveButNoScore) {
    const uint64_t key = keyOf(99, 5);
    const struct { int storedDepth, wantedDepth; bool scoreUsable; } cases[] = {
        {5, 3, true}, {3, 3, true}, {2, 3, false}, {0, 1, false}};
    for (const auto& c : cases) {
        storeEntry(key, 17, 1234, c.storedDepth, 0, FULL_ALPHA, FULL_BETA);
        ProbeResult probe = probeEntry(key, c.wantedDepth, 0, FULL_ALPHA, FULL_BETA);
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
        storeEntry(key, 40, 0, 3, 0, c.storeAlpha, c.storeBeta);
        EXPECT_EQ(readEntry(entryIndex(key)).kind, c.kind)
            << "40 stored in " << c.storeAlpha << ".." << c.storeBeta;
        EXPECT_EQ(probeEntry(key, 3, 0, c.probeAlpha, c.probeBeta).score, c.expected)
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
    const struct { int stored, read; } cases[] = {
        {e2e4 & 0xFFFF, (e2e4 & 0xFFFF) - 65536}, {0, 0}, {1, 1}, {8276, 8276}};
    const uint64_t key = keyOf(3, 3);
    for (const auto& c : cases) {
        storeEntry(key, 0, c.stored, 1, 0, FULL_ALPHA, FULL_BETA);
        EXPECT_EQ(probeEntry(key, 1, 0, FULL_ALPHA, FULL_BETA).move, c.read) << c.stored;
    }
}

TEST_F(TransTable, LocksAreTheSignedUpperHalf) {
    const struct { uint64_t key; int64_t lock; } cases[] = {
        {keyOf(0, 5), 0},
        {keyOf(0x7FFFFFFF, 5), 0x7FFFFFFF},
        {keyOf(0x80000000, 5), INT32_MIN},
        {keyOf(0xFFFFFFFF, 5), -1},
    };
    for (const auto& c : cases) {
        storeEntry(c.key, 0, 0, 1, 0, FULL_ALPHA, FULL_BETA);
        EXPECT_EQ(readEntry(entryIndex(c.key)).lock, c.lock) << std::hex << c.key;
        EXPECT_TRUE(probeEntry(c.key, 1, 0, FULL_ALPHA, FULL_BETA).matched) << std::hex << c.key;
    }
}

// An untouched entry is lock 0, depth 0, move 0: a key with a zero upper half
// matches it, but it neither scores nor hints.
TEST_F(TransTable, EmptyEntryMatchesZeroUpperHalfOnly) {
    ProbeResult zeroUpper = probeEntry(keyOf(0, 123456), 1, 0, FULL_ALPHA, FULL_BETA);
    EXPECT_TRUE(zeroUpper.matched);
    EXPECT_EQ(zeroUpper.score, NO_SCORE);
    EXPECT_EQ(zeroUpper.move, 0);
    ProbeResult other = probeEntry(keyOf(1, 123456), 0, 0, FULL_ALPHA, FULL_BETA);
    EXPECT_FALSE(other.matched);
    EXPECT_EQ(other.score, NO_SCORE);
    EXPECT_EQ(other.move, 0);
}

// A cleared table reads as untouched, whatever its memory still holds, every
// time round its ages; a stored entry is the table's until the next clear.
TEST_F(TransTable, ClearedTableReadsUntouched) {
    const uint64_t stored = keyOf(7, 99), zeroUpper = keyOf(0, 99);
    for (int clear = 0; clear < 600; clear++) {
        storeEntry(stored, 55, 1234, 3, 0, FULL_ALPHA, FULL_BETA);
        ASSERT_EQ(probeEntry(stored, 3, 0, FULL_ALPHA, FULL_BETA).score, 55);
        clearTransTable();
        ASSERT_FALSE(probeEntry(stored, 0, 0, FULL_ALPHA, FULL_BETA).matched) << clear;
        ProbeResult untouched = probeEntry(zeroUpper, 0, 0, FULL_ALPHA, FULL_BETA);
        ASSERT_TRUE(untouched.matched && untouched.score == 0 && untouched.move == 0) << clear;
    }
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

    storeEntry(first, 55, 4321, 6, 0, FULL_ALPHA, FULL_BETA);
    ProbeResult asTwin = probeEntry(twin, 6, 0, FULL_ALPHA, FULL_BETA);
    EXPECT_TRUE(asTwin.matched);
    EXPECT_EQ(asTwin.score, 55);
    EXPECT_EQ(asTwin.move, 4321);
    EXPECT_FALSE(probeEntry(rival, 1, 0, FULL_ALPHA, FULL_BETA).matched);

    storeEntry(rival, -8, 0, 1, 3, FULL_ALPHA, FULL_BETA);  // shallower, yet it replaces
    EXPECT_FALSE(probeEntry(first, 1, 0, FULL_ALPHA, FULL_BETA).matched);
    EXPECT_EQ(probeEntry(rival, 1, 0, FULL_ALPHA, FULL_BETA).score, -8);
}

}  // namespace
