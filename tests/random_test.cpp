// The engine's generator: the same draws as glibc's srand/rand, on any C library.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "board/random.h"

namespace {

// Seeds that reach every branch of the seeding: 0 (taken as 1), small ones,
// and seeds of 2^31 and more, whose first word is negative in glibc's signed
// arithmetic.
constexpr uint32_t SEEDS[] = {1, 0, 42, 123456789u, 2147483647u, 2147483648u, 4294967295u};

// The first five draws after each seed, as glibc's rand() gives them.
TEST(Random, FirstDrawsAsGlibcGivesThem) {
    const int expected[][5] = {
        {1804289383, 846930886, 1681692777, 1714636915, 1957747793},
        {1804289383, 846930886, 1681692777, 1714636915, 1957747793},
        {71876166, 708592740, 1483128881, 907283241, 442951012},
        {1965102536, 1639725855, 706684578, 1926601937, 71238646},
        {1065668062, 2142264300, 1066566375, 1064012770, 2141034222},
        {1336741213, 1210407648, 1447044896, 337392383, 82502902},
        {254925627, 1205188300, 366127624, 1401405153, 76053476},
    };
    for (size_t s = 0; s < std::size(SEEDS); s++) {
        seedRandom(SEEDS[s]);
        for (int i = 0; i < 5; i++)
            EXPECT_EQ(drawRandom(), expected[s][i]) << SEEDS[s] << " draw " << i;
    }
    seedRandom(1);
    for (int i = 0; i < 999; i++) drawRandom();
    EXPECT_EQ(drawRandom(), 1143565421);
}

#ifdef __GLIBC__
// Where the C library is glibc, its own rand() is the oracle, far past the
// point where the state has wrapped round many times.
TEST(Random, SameSequenceAsTheCLibrary) {
    for (uint32_t seed : SEEDS) {
        seedRandom(seed);
        srand(seed);
        for (int i = 0; i < 20000; i++) ASSERT_EQ(drawRandom(), rand()) << seed << " draw " << i;
    }
}
#endif

}  // namespace
