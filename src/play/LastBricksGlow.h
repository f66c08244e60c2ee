// LastBricksGlow: after a while without a broken brick, the breakable bricks still standing
// pulse with a soft light until the next break, so the player sees what is left. A picture
// only: it lays lit copies of the bricks' pictures over them and touches no brick, body,
// speed or random draw.
#pragma once

#include <vector>

#include "engine/core/Node.h"
#include "engine/core/Ref.h"

namespace engine {
class Sprite;
}

namespace play {

class LastBricksGlow : public engine::Node {
public:
    static constexpr float QUIET_SECONDS = 8.0f;    // without a break before it starts
    static constexpr float FADE_IN_SECONDS = 0.6f;  // its first light grows over this
    static constexpr float PULSE_SECONDS = 1.4f;    // one swell and fade
    static constexpr int PEAK_OPACITY = 180;        // of the lit copies, at the swell

    static LastBricksGlow* create();
    // Once a frame of play, `dt` seconds on: the bricks of `layer` (those `breakable` says
    // yes to), how many are left and whether a ball is flying (the quiet time only runs
    // then: a ball waiting on the paddle lights nothing). A change in the count is a break:
    // the glow goes out and the quiet time starts again.
    template <typename Breakable>
    void step(float dt, engine::Node* layer, int bricksLeft, bool flying, Breakable breakable) {
        if (!advance(flying ? dt : 0.0f, bricksLeft) || !flying) {
            putOut();
            return;
        }
        std::vector<engine::Node*> standing;
        if (layer) {
            for (engine::Node* brick : layer->getChildren())
                if (breakable(brick)) standing.push_back(brick);
        }
        light(standing);
    }
    bool isLit() const { return lit_; }
    // The lit copies' opacity now (0 when out).
    int opacityNow() const;

private:
    LastBricksGlow() = default;
    // The clock; true while it glows.
    bool advance(float dt, int bricksLeft);
    void light(const std::vector<engine::Node*>& bricks);
    void putOut();

    std::vector<engine::RefPtr<engine::Sprite>> copies_;
    float quiet_ = 0.0f;
    int bricksLeft_ = -1;
    bool lit_ = false;
};

}  // namespace play
