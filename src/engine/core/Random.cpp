#include "engine/core/Random.h"

#include <chrono>
#include <random>

namespace engine {

namespace {

struct Source {
    uint64_t seed =
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    uint64_t draws = 0;
    std::mt19937_64 engine{seed};
};

Source& source() {
    static Source s;
    return s;
}

// One raw 64-bit draw, counted.
uint64_t draw() {
    Source& s = source();
    ++s.draws;
    return s.engine();
}

}  // namespace

void seedRandom(uint64_t seed) {
    Source& s = source();
    s.seed = seed;
    s.draws = 0;
    s.engine.seed(seed);
}

RandomState randomState() { return {source().seed, source().draws}; }

void restoreRandom(const RandomState& state) {
    seedRandom(state.seed);
    Source& s = source();
    s.engine.discard(state.draws);
    s.draws = state.draws;
}

int randomInt(int lo, int hi) {
    if (hi < lo) return lo;
    // The distribution's own algorithm is library-specific; scaling a raw 64-bit draw keeps
    // runs identical wherever the game is built.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo) + 1;
    const uint64_t raw = draw();
    const auto offset = static_cast<uint64_t>((static_cast<unsigned __int128>(raw) * span) >> 64);
    return static_cast<int>(static_cast<int64_t>(lo) + static_cast<int64_t>(offset));
}

float randomReal(float lo, float hi) {
    if (!(hi > lo)) return lo;
    // 24 random bits: a uniform float in [0, 1).
    const float unit = static_cast<float>(draw() >> 40) * (1.0f / 16777216.0f);
    float v = lo + (hi - lo) * unit;
    if (v >= hi) v = lo;  // rounding of lo + span * unit may touch hi
    return v;
}

}  // namespace engine
