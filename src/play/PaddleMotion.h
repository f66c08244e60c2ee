// PaddleMotion: how fast the paddle is moving sideways, for the aim's lean. The paddle is
// moved by position (a finger, the pointer or the keys), so its speed is read from where it
// was at the last few frame updates. Reading it changes nothing of play.
#pragma once

#include <array>

namespace play {

class PaddleMotion {
public:
    // Frames the speed is taken over: a hand's movement, not one frame's jitter.
    static constexpr int FRAMES = 3;

    // Once a frame, after the frame's step: where the paddle is now.
    void sample(float x) {
        for (int i = FRAMES - 1; i > 0; --i) past_[i] = past_[i - 1];
        past_[0] = x;
        if (samples_ < FRAMES) ++samples_;
    }
    // Its speed in design points per second (positive to the right) when it is at `x` now,
    // in a frame whose step lasts `frameSeconds`: the travel since the oldest remembered
    // frame. 0 before the first sample.
    float velocity(float x, float frameSeconds) const {
        if (samples_ == 0 || frameSeconds <= 0.0f) return 0.0f;
        return (x - past_[samples_ - 1]) / (static_cast<float>(samples_) * frameSeconds);
    }
    void clear() { samples_ = 0; }

private:
    std::array<float, FRAMES> past_{};
    int samples_ = 0;
};

}  // namespace play
