/*
 * Turns sideways input into a launch angle and sends balls off the paddle by where they met it.
 * frame() has to run once per frame, as it both fades the swing and records the paddle's position
 * for its speed.
 */
#include "play/LaunchAim.h"

#include <algorithm>
#include <numbers>

#include "engine/core/Node.h"
#include "engine/platform/App.h"
#include "play/PlayConstants.h"

namespace play {

void LaunchAim::fingerDown() {
    direction_ = LAUNCH_UP;
    touching_ = true;
    // The swing becomes the starting drag, so a click without movement keeps its angle.
    drag_ = swing_;
    swing_ = 0.0f;
}

float LaunchAim::fingerUp() {
    touching_ = false;
    return drag_;
}

void LaunchAim::frame(const engine::Node* paddle) {
    swing_ *= POINTER_SWING_KEEP;
    if (paddle) motion_.sample(paddle->getPositionX());
}

float LaunchAim::angleOf(float drag, float width) {
    const float full = width * AIM_FULL_DRAG;
    // At width 640, a drag of 48 out of 96 leans 0.5; zero width gives 0.
    const float lean = full > 0.0f ? std::clamp(drag / full, -1.0f, 1.0f) : 0.0f;
    return lean * MyBall::AIM_EDGE_DEGREES * std::numbers::pi_v<float> / 180.0f;
}

bool LaunchAim::sendOffPaddle(const engine::Node* paddle, MyBall* ball) const {
    // Only a ball meeting the paddle from above; one caught under it bounces as it may.
    if (!paddle || ball->getPositionY() < paddle->getPositionY()) return false;
    const float half = paddle->getContentSize().width * paddle->getScaleX() * 0.5f;
    if (half <= 0.0f) return false;
    const float paddleVx = motion_.velocity(
        paddle->getPositionX(), static_cast<float>(engine::App::instance().getAnimationInterval()));
    // The offset is 0 at the paddle's middle and 1 or -1 at its ends.
    ball->bounceOffPaddle((ball->getPositionX() - paddle->getPositionX()) / half, paddleVx);
    return true;
}

}  // namespace play
