// LaunchArrow: with aim on, a short arrow over a ball resting on the paddle, pointing where
// a release would send it. A picture only: it reads the angle the play field would launch
// at and changes nothing of play.
#pragma once

#include "engine/core/Node.h"

namespace play {

class LaunchArrow : public engine::Node {
public:
    static LaunchArrow* create();
    // Shows the arrow with its foot at `foot` (the resting ball's centre), pointing
    // `radians` from the vertical (positive to the right), or hides it.
    void point(const engine::Vec2& foot, float radians, float scale);
    void hide() { setVisible(false); }
    void draw(engine::Renderer& renderer, const Transform& world, uint8_t opacity) override;

    // Its length in design points at scale 1, from the ball's centre to the tip.
    static constexpr float LENGTH = 120.0f;

private:
    LaunchArrow() = default;
};

}  // namespace play
