// The one seeded random source of the engine (--seed; otherwise seeded from the clock).
#pragma once

#include <cstdint>

namespace engine {

void seedRandom(uint64_t seed);
// Uniform integer over the closed range [lo, hi].
int randomInt(int lo, int hi);
// Uniform real over [lo, hi).
float randomReal(float lo, float hi);

// Where the source stands: the seed it was last given and the draws made since. Reading
// it draws nothing; restoring it puts the source back exactly there (a replayed run).
struct RandomState {
    uint64_t seed = 0;
    uint64_t draws = 0;
};
RandomState randomState();
void restoreRandom(const RandomState& state);

}  // namespace engine
