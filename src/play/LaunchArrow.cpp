#include "play/LaunchArrow.h"

#include <cmath>
#include <numbers>

#include "engine/render/Renderer.h"

namespace play {

namespace {
// The shaft is a row of dashes leaving room for the ball; the head a stack of bars
// narrowing to the tip.
constexpr float kGap = 26.0f;  // from the ball's centre to the first dash
constexpr float kDash = 12.0f;
constexpr float kDashSpace = 8.0f;
constexpr float kShaftWidth = 6.0f;
constexpr float kHead = 28.0f;
constexpr float kHeadWidth = 30.0f;
constexpr int kHeadBars = 12;
const engine::Color4B kFill{255, 255, 255, 210};
const engine::Color4B kShade{43, 33, 80, 150};
}  // namespace

LaunchArrow* LaunchArrow::create() {
    auto* arrow = new LaunchArrow();
    arrow->autorelease();
    arrow->setVisible(false);
    return arrow;
}

void LaunchArrow::point(const engine::Vec2& foot, float radians, float scale) {
    setPosition(foot);
    // The node turns clockwise for a positive rotation: to the right of the vertical.
    setRotation(radians * 180.0f / std::numbers::pi_v<float>);
    setScale(scale);
    setVisible(true);
}

void LaunchArrow::draw(engine::Renderer& r, const Transform& world, uint8_t opacity) {
    auto faded = [opacity](engine::Color4B c) {
        c.a = static_cast<uint8_t>(unsigned(c.a) * opacity / 255u);
        return c;
    };
    const float shaftEnd = LENGTH - kHead;
    // A dark edge first, then the light fill over it, so it reads on light and dark bricks.
    for (int pass = 0; pass < 2; ++pass) {
        const float grow = pass == 0 ? 2.0f : 0.0f;
        const engine::Color4B c = faded(pass == 0 ? kShade : kFill);
        for (float y = kGap; y < shaftEnd; y += kDash + kDashSpace) {
            const float h = std::fmin(kDash, shaftEnd - y);
            r.drawRect(engine::Rect(-kShaftWidth * 0.5f - grow, y - grow, kShaftWidth + 2 * grow,
                                    h + 2 * grow),
                       world, c);
        }
        const float bar = kHead / kHeadBars;
        for (int i = 0; i < kHeadBars; ++i) {
            const float w = kHeadWidth * (1.0f - static_cast<float>(i) / kHeadBars);
            // A little taller than a bar: no seam between them on screen.
            r.drawRect(engine::Rect(-w * 0.5f - grow, shaftEnd + static_cast<float>(i) * bar - grow,
                                    w + 2 * grow, bar + 2.0f + 2 * grow),
                       world, c);
        }
    }
}

}  // namespace play
