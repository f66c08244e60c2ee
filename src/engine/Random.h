// The one seeded random source of the engine (--seed; otherwise seeded from the clock).
#pragma once

#include <cstdint>

namespace engine {

void seedRandom(uint64_t seed);
// Uniform integer over the closed range [lo, hi].
int randomInt(int lo, int hi);
// Uniform real over [lo, hi).
float randomReal(float lo, float hi);

}  // namespace engine
