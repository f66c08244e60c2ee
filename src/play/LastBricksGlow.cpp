/*
 * Makes the remaining bricks pulse when none has broken for a while, by laying additive copies of
 * their pictures over them. The caller runs advance with the frame's time and brick count, and
 * calls light with the bricks when it returns true. Both share the quiet time, from which the
 * opacity is worked out. Copies are kept and reused, hidden rather than removed.
 */
#include "play/LastBricksGlow.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/render/Sprite.h"

namespace play {

LastBricksGlow* LastBricksGlow::create() {
    auto* glow = new LastBricksGlow();
    glow->autorelease();
    return glow;
}

bool LastBricksGlow::advance(float dt, int bricksLeft) {
    // Any change of the count, up or down, restarts the wait and puts the glow out at once.
    if (bricksLeft != bricksLeft_) {
        bricksLeft_ = bricksLeft;
        quiet_ = 0.0f;
        putOut();
        return false;
    }
    quiet_ += dt;
    if (quiet_ < QUIET_SECONDS || bricksLeft <= 0) {
        putOut();
        return false;
    }
    return true;
}

// Depends on lit_, so light sets that before asking. Half a pulse in, the wave is 1 and gives the
// full peak; after a whole pulse it is 0 and gives a quarter of it, both times the fade.
int LastBricksGlow::opacityNow() const {
    if (!lit_) return 0;
    const float on = quiet_ - QUIET_SECONDS;
    // Starts at the swell's foot and rises; the fade-in softens the first swell.
    const float wave =
        0.5f - 0.5f * std::cos(on / PULSE_SECONDS * 2.0f * std::numbers::pi_v<float>);
    const float fade = std::min(1.0f, on / FADE_IN_SECONDS);
    return static_cast<int>(std::lround(PEAK_OPACITY * (0.25f + 0.75f * wave) * fade));
}

void LastBricksGlow::light(const std::vector<engine::Node*>& bricks) {
    lit_ = true;
    while (copies_.size() < bricks.size()) {
        engine::RefPtr<engine::Sprite> copy(new engine::Sprite());
        copy->autorelease();
        copy->setAdditive(true);
        addChild(copy.get());
        copies_.push_back(copy);
    }
    const auto opacity = static_cast<uint8_t>(opacityNow());
    // Runs over the copies, not the bricks, so spare ones are hidden: with 5 copies and 3 bricks,
    // the last two go dark.
    for (size_t i = 0; i < copies_.size(); ++i) {
        engine::Sprite* copy = copies_[i].get();
        auto* brick = i < bricks.size() ? dynamic_cast<engine::Sprite*>(bricks[i]) : nullptr;
        if (!brick || !brick->getTexture()) {
            copy->setVisible(false);
            continue;
        }
        // The brick's picture where the brick is drawn, whatever scaling its layer has.
        copy->setTexture(brick->getTexture());
        copy->setTextureRect(brick->getTextureRect());
        const engine::Rect box = brick->getWorldBoundingBox();
        const engine::Size size = copy->getContentSize();
        // An empty picture would make the scale below divide by zero.
        if (size.width <= 0.0f || size.height <= 0.0f) {
            copy->setVisible(false);
            continue;
        }
        copy->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        copy->setPosition(convertToNodeSpace(engine::Vec2(box.origin.x + box.size.width * 0.5f,
                                                          box.origin.y + box.size.height * 0.5f)));
        // A brick drawn 60 wide from a picture 40 wide gives a scale of 1.5.
        copy->setScale(box.size.width / size.width, box.size.height / size.height);
        copy->setOpacity(opacity);
        copy->setVisible(true);
    }
}

void LastBricksGlow::putOut() {
    // advance calls this on every quiet frame, so it returns early when nothing is lit.
    if (!lit_) return;
    lit_ = false;
    for (const engine::RefPtr<engine::Sprite>& copy : copies_) copy->setVisible(false);
}

}  // namespace play
