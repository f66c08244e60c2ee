// ReadyCount: while a closing popup waits before play goes on, a short count in the middle
// of the screen ("3", "2", "1" over the wait), so the ball does not start again without
// warning. It runs on its own clock (the field is still frozen) and leaves when done.
#pragma once

#include "engine/core/Node.h"

namespace engine {
class Label;
}

class ReadyCount : public engine::Node {
public:
    // A count of `seconds` in three equal steps, centred at `centre` (design points).
    static ReadyCount* create(float seconds, const engine::Vec2& centre, float scale);
    void onEnter() override;
    void update(float dt) override;
    // The number shown now (3, 2 or 1), 0 when done.
    int shown() const { return shown_; }

private:
    ReadyCount(float seconds) : seconds_(seconds) {}
    void show(int n);

    float seconds_;
    float elapsed_ = 0.0f;
    int shown_ = 0;
    engine::Label* label_ = nullptr;
};
