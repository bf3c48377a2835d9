#include "board/random.h"

constexpr int DEGREE = 31;            // words of state
constexpr int SEPARATION = 3;         // the front index runs this far ahead of the rear
constexpr int WARM_UP = 10 * DEGREE;  // draws thrown away after seeding

struct RandomState {
    int32_t word[DEGREE];
    int front;
    int rear;
};

// One draw: the front word takes the rear word's value added to it (modulo
// 2^32), and the draw is that sum without its least random, lowest bit.
static constexpr int nextDraw(RandomState& state) {
    uint32_t sum = static_cast<uint32_t>(state.word[state.front]) +
                   static_cast<uint32_t>(state.word[state.rear]);
    state.word[state.front] = static_cast<int32_t>(sum);
    if (++state.front == DEGREE) state.front = 0;
    if (++state.rear == DEGREE) state.rear = 0;
    return static_cast<int>(sum >> 1);
}

// word[i] = 16807 * word[i - 1] mod (2^31 - 1) by Schrage's method, in the
// signed arithmetic glibc uses: a seed of 2^31 or more is a negative first
// word, and a negative product is brought back by one modulus.
static constexpr int32_t nextSeedWord(int32_t word) {
    int64_t hi = word / 127773;
    int64_t lo = word % 127773;
    int32_t next = static_cast<int32_t>(16807 * lo - 2836 * hi);
    if (next < 0) next += 2147483647;
    return next;
}

static constexpr RandomState seededState(uint32_t seed) {
    RandomState state{};
    if (seed == 0) seed = 1;
    state.word[0] = static_cast<int32_t>(seed);
    for (int i = 1; i < DEGREE; i++) state.word[i] = nextSeedWord(state.word[i - 1]);
    state.front = SEPARATION;
    state.rear = 0;
    for (int i = 0; i < WARM_UP; i++) nextDraw(state);
    return state;
}

constinit static RandomState generator = seededState(1);

void seedRandom(uint32_t seed) { generator = seededState(seed); }

int drawRandom() { return nextDraw(generator); }
