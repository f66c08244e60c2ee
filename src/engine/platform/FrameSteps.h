#pragma once

#include <algorithm>

namespace engine {

// The fixed steps a shown frame runs for the time since the one before. A frame that
// comes a little early or late (the wake-up of a sleep, a busy machine) still runs one
// step: the game time owed may run up to a quarter step ahead of the clock, so a frame
// that arrives 16.0 ms after the last one does not repeat the picture for want of the
// last 0.7 ms. Beyond maxSteps the game slows down instead of spiralling.
class FrameSteps {
public:
    static constexpr double EARLY_SHARE = 0.25;

    int advance(double elapsed, double interval, int maxSteps) {
        owed_ = std::min(owed_ + elapsed, interval * maxSteps);
        int steps = 0;
        while (owed_ >= interval * (1.0 - EARLY_SHARE) && steps < maxSteps) {
            owed_ -= interval;
            ++steps;
        }
        return steps;
    }
    void reset() { owed_ = 0.0; }
    double owed() const { return owed_; }

private:
    double owed_ = 0.0;
};

}  // namespace engine
