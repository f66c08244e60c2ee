/*
 * Draws a number that steps down from 3 to 1 as update adds up the frame times, then takes itself
 * off its parent.
 */
#include "screens/ReadyCount.h"

#include <algorithm>
#include <string>

#include "engine/render/Widgets.h"

namespace {
constexpr const char* kFont = "Comfortaa-Bold.ttf";
constexpr float kFontSize = 96.0f;
constexpr int kSteps = 3;
}  // namespace

ReadyCount* ReadyCount::create(float seconds, const engine::Vec2& centre, float scale) {
    // The floor keeps seconds_ above zero, because update divides by it.
    auto* count = new ReadyCount(std::max(seconds, 0.05f));
    count->autorelease();
    count->setPosition(centre);
    count->setScale(scale);
    count->label_ = engine::Label::create("", kFont, kFontSize);
    if (count->label_) {
        count->label_->setColor(engine::Color3B{255, 255, 255});
        count->label_->setOutline(engine::Color4B{0x2B, 0x21, 0x50, 255}, 4);
        count->addChild(count->label_);
    }
    count->show(kSteps);
    return count;
}

void ReadyCount::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

void ReadyCount::update(float dt) {
    elapsed_ += dt;
    if (elapsed_ >= seconds_) {
        // The zero is set before the removal, which may free this object; nothing may touch a
        // member afterwards.
        show(0);
        removeFromParentAndCleanup(true);
        return;
    }
    const float steps = elapsed_ / seconds_ * kSteps;
    // With 3 seconds, at 1.5 elapsed steps is 1.5, so "2" shows at scale 1.125.
    show(kSteps - static_cast<int>(steps));
    // Each number starts a little large and settles.
    if (label_) label_->setScale(1.0f + 0.25f * (1.0f - (steps - static_cast<int>(steps))));
}

void ReadyCount::show(int n) {
    if (n == shown_) return;
    shown_ = n;
    if (!label_) return;
    label_->setString(n > 0 ? std::to_string(n) : "");
}
