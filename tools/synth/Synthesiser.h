// Renders a parsed description to mono samples at 44.1 kHz, scaled to its level.
// Music is rendered as a loop: whatever rings past the loop's end is folded back onto
// its start, so the last sample leads straight into the first.
#pragma once

#include <vector>

#include "SoundDescription.h"

namespace synth {

constexpr int kSampleRate = 44100;

struct Levels {
    float peakDb = 0, rmsDb = 0;
};

std::vector<float> render(const Description& d);
Levels measure(const std::vector<float>& samples);

}  // namespace synth
