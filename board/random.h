// The engine's own random generator, so that every build draws the same
// sequence whatever C library it is linked with: the additive feedback
// generator (degree 31, separation 3) that glibc's srand/rand use, seeded as
// glibc seeds it. On glibc it gives exactly what rand() gives. Before any
// seeding it is as if seeded with 1, as the C library's generator is.
#pragma once
#include <cstdint>

// srand(seed): a seed of 0 counts as 1.
void seedRandom(uint32_t seed);
// rand(): the next draw, 0 to 2^31 - 1.
int drawRandom();
