// AutoPlayer: the casual player of --autoplay=simple. It keeps the paddle's centre under
// the lowest ball coming down as it saw it a human reaction time ago, carried on along the
// way it was then moving (as an eye follows a ball: a bounce is noticed only a reaction time
// late), sliding the paddle no faster than a quick hand. It does not foresee bounces, fetch
// items, dodge bombs or aim, and it lifts the finger as soon as a ball rests on the paddle.
#include <algorithm>
#include <cmath>

#include "engine/platform/App.h"
#include "play/AutoPlayer.h"
#include "play/PlayScene.h"

namespace {
// About 0.15 s at 60 frames a second.
constexpr size_t kReactionFrames = 9;
// The hand's fastest slide, in design points per frame.
constexpr float kHandStep = 20.0f;
}  // namespace

void AutoPlayer::simpleFrame(PlayScene& scene) {
    Badle* paddle = scene.getPaddle();
    const engine::Vec2 p = paddle->getPosition();
    // The ball it watches: the lowest one coming down, else the lowest one.
    const MyBall* watched = nullptr;
    bool falling = false;
    for (const engine::RefPtr<MyBall>& ball : scene.getBalls()) {
        if (!ball->getFlyStatus()) continue;
        const bool down = ball->getVelocity().y < 0.0f;
        if (!watched || (down && !falling) ||
            (down == falling && ball->getPositionY() < watched->getPositionY())) {
            watched = ball.get();
            falling = down;
        }
    }
    const float lag = static_cast<float>(kReactionFrames) / 60.0f;
    seenX.push_back(watched ? watched->getPositionX() + watched->getVelocity().x * lag : p.x);
    while (seenX.size() > kReactionFrames + 1) seenX.pop_front();
    target = std::clamp(seenX.front(), scene.getPaddleMinX(),
                        std::max(scene.getPaddleMinX(), scene.getPaddleMaxX()));

    if (!fingerDown) {
        touchDown(p);
        return;
    }
    const float dx = std::clamp(target - p.x, -kHandStep, kHandStep);
    if (std::fabs(dx) > 0.5f) touchMove(engine::Vec2(finger.x + dx, finger.y));
    // A ball on the paddle goes at once; in the bullet mode it taps now and then.
    ++tapFrames;
    const bool fire = scene.powerUps().bulletOn() && tapFrames > 15;
    if (!scene.getHeldBalls().empty() || fire) {
        touchUp();
        tapFrames = 0;
    }
}
