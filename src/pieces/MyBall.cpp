/*
 * Creates balls and steers them by rewriting the velocity of their physics body. flyStatus gates
 * launching, resuming and fixSpeed, so it must be set before those calls have an effect. pauseFly
 * moves the velocity into savedVelocity, from which resumeFly restores it and launchAimed takes
 * its speed. ballState selects the picture, the velocity steps and the band fixSpeed pulls toward.
 * The aim functions measure angles from the vertical, so sine gives the sideways part and cosine
 * the upward one.
 */
#include "pieces/MyBall.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/Physics.h"
#include "game/CommonBase.h"
#include "game/GameManager.h"
#include "pieces/Tags.h"

namespace {

constexpr float kRadiansPerDegree = std::numbers::pi_v<float> / 180.0f;

const char* frameOfState(int state) {
    switch (state) {
        case BALL_FAST:
            return MyBall::FRAME_FAST;
        case BALL_SLOW:
            return MyBall::FRAME_SLOW;
        case BALL_BIG:
            return MyBall::FRAME_BIG;
        default:
            return MyBall::FRAME_NORMAL;
    }
}

}  // namespace

MyBall* MyBall::createItemSprite(const int& level, const float& factor) {
    (void)level;
    auto* ball = new MyBall();
    if (!ball->initWithSpriteFrameName(FRAME_NORMAL)) {
        delete ball;
        return nullptr;
    }
    // Proportions kept: the width factor on both axes.
    GameManager* gm = GameManager::sharedGameManager();
    ball->setScale(gm->getVisibleSize().width / CommonBase::DESIGN_SIZE.width);
    // A circle of half the picture's height, in the sprite's own units.
    auto* body = engine::PhysicsBody::createCircle(ball->getContentSize().height * 0.5f,
                                                   engine::PhysicsMaterial{1.0f, 1.0f, 0.0f});
    body->setDynamic(true);
    // resumeFly relies on this mass: its impulse is worked out as a velocity.
    body->setMass(1.0f);
    body->setContactTestBitmask(CONTACT_TEST_MASK);
    body->setCollisionBitmask(BALL_COLLISION_MASK);
    body->setCategoryBitmask(BALL_CATEGORY_MASK);
    ball->setPhysicsBody(body);
    ball->setTag(TAG_BALL);
    ball->ballState = BALL_NORMAL;
    ball->savedVelocity = engine::Vec2();
    ball->speedFactor = factor;
    ball->flyStatus = false;
    ball->autorelease();
    return ball;
}

// The body's velocity is not carried over, so the clone stands still until it is given one. With a
// flying source, resumeFly would give it a fresh launch, as its saved velocity is zero.
MyBall* MyBall::clone(MyBall* source) {
    if (!source) return nullptr;
    MyBall* ball = createItemSprite(0, source->speedFactor);
    if (!ball) return nullptr;
    ball->showPicture(frameOfState(source->ballState));
    ball->savedVelocity = engine::Vec2();
    ball->flyStatus = source->flyStatus;
    ball->leavingPaddle = source->leavingPaddle;
    return ball;
}

void MyBall::flollowBadle(const float& dx) { setPositionX(getPositionX() + dx); }

engine::Vec2 MyBall::getVelocity() const {
    engine::PhysicsBody* body = getPhysicsBody();
    return body ? body->getVelocity() : engine::Vec2();
}

void MyBall::setVelocity(const engine::Vec2& v) {
    if (engine::PhysicsBody* body = getPhysicsBody()) body->setVelocity(v);
}

void MyBall::pauseFly() {
    engine::log(" === pause fly");
    // Must be read before the stop below. A second call while stopped would store zero, and
    // resumeFly would then launch afresh instead of restoring the flight.
    savedVelocity = getVelocity();
    setVelocity(engine::Vec2());
}

void MyBall::resumeFly(const int& direction) {
    engine::log(" === resume fly");
    // A resting ball stays where it is.
    if (!flyStatus) return;
    // A frozen flight goes on as it was.
    if (!savedVelocity.isZero()) {
        setVelocity(savedVelocity);
        return;
    }
    // A fresh launch.
    const float s = GameManager::sharedGameManager()->getVisibleSize().height / 2.0f * speedFactor;
    // With a height of 1024 and factor 1, s is 512: straight up flies at 512, while a side launch
    // rises at 153.6 to 512 and so flies at about 535 to 724. An unknown direction leaves the
    // impulse at zero.
    engine::Vec2 impulse;
    switch (direction) {
        case LAUNCH_LEFT:
            impulse = {-s, engine::randomReal(LAUNCH_MIN_UP * s, s)};
            break;
        case LAUNCH_RIGHT:
            impulse = {s, engine::randomReal(LAUNCH_MIN_UP * s, s)};
            break;
        case LAUNCH_UP:
            impulse = {0.0f, s};
            break;
        default:
            break;
    }
    // Mass 1: the velocity grows by exactly the impulse.
    if (engine::PhysicsBody* body = getPhysicsBody()) body->applyImpulse(impulse);
}

void MyBall::launchAimed(float angle) {
    if (!flyStatus) return;
    const float launch =
        GameManager::sharedGameManager()->getVisibleSize().height / 2.0f * speedFactor;
    const float speed = savedVelocity.isZero() ? launch : savedVelocity.length();
    setVelocity(engine::Vec2(std::sin(angle), std::cos(angle)) * speed);
}

// With a still paddle, offset 0.5 gives 15 + 45 x 0.5 = 37.5 degrees to the right. A paddle going
// left at half the ball's speed leans that by -10, to 27.5.
float MyBall::aimedLeaveAngle(float offset, float arrivingVx, float paddleVx, float speed) {
    const float edge = AIM_EDGE_DEGREES * kRadiansPerDegree;
    const float least = AIM_MIN_LEAVE_DEGREES * kRadiansPerDegree;
    const float o = std::clamp(offset, -1.0f, 1.0f);
    // A paddle still to the eye (slower than a hundredth of the ball) leans nothing.
    const bool moving = std::fabs(paddleVx) > speed * 0.01f;
    const float lean = moving && speed > 0.0f ? std::clamp(paddleVx / speed, -1.0f, 1.0f) *
                                                    AIM_PADDLE_LEAN_DEGREES * kRadiansPerDegree
                                              : 0.0f;
    float base = 0.0f;
    if (std::fabs(o) < AIM_CENTRE_SHARE) {
        // The centre: back toward the side the ball came from, or the paddle's way.
        float side = o < 0.0f ? -1.0f : 1.0f;
        if (moving)
            side = paddleVx;
        else if (arrivingVx != 0.0f)
            side = -arrivingVx;
        base = std::copysign(least, side);
    } else {
        base = std::copysign(least + (edge - least) * std::fabs(o), o);
    }
    const float angle = std::clamp(base + lean, -edge, edge);
    if (std::fabs(angle) >= least) return angle;
    // The lean undid the meeting point's side: the paddle's way wins.
    return std::copysign(least, paddleVx);
}

float MyBall::aimOffsetFor(float angle) {
    const float edge = AIM_EDGE_DEGREES * kRadiansPerDegree;
    const float least = AIM_MIN_LEAVE_DEGREES * kRadiansPerDegree;
    const float share = std::clamp((std::fabs(angle) - least) / (edge - least), 0.0f, 1.0f);
    // 37.5 degrees gives (37.5 - 15) / 45 = 0.5. The floor of 0.1 lies just outside the centre
    // zone, whose test is a strict "less than", so aimedLeaveAngle still goes to the side of this
    // offset.
    return std::copysign(std::max(share, AIM_CENTRE_SHARE), angle);
}

void MyBall::bounceOffPaddle(float offset, float paddleVx) {
    const engine::Vec2 v = getVelocity();
    if (v.isZero()) return;
    // The velocity now is already the bounce's mirror: the ball arrived moving sideways the
    // same way (only its upward part turned).
    const float speed = v.length();
    const float angle = aimedLeaveAngle(offset, v.x, paddleVx, speed);
    // The angle stays within 60 degrees of the vertical, so the cosine is at least 0.5 and the
    // ball goes up with half its speed or more.
    setVelocity(engine::Vec2(std::sin(angle), std::cos(angle)) * speed);
}

// At speed 500 the least rise is about 171, so (-480, -140) becomes about (-470, -171).
// Recomputing x from the speed keeps the length. A perfectly level ball is turned up.
void MyBall::keepOffTheHorizontal() {
    engine::Vec2 v = getVelocity();
    if (v.isZero()) return;
    const float speed = v.length();
    const float rise = speed * std::sin(AIM_MIN_RISE_DEGREES * kRadiansPerDegree);
    if (std::fabs(v.y) >= rise) return;
    v.y = v.y < 0.0f ? -rise : rise;
    v.x = std::copysign(std::sqrt(speed * speed - rise * rise), v.x);
    setVelocity(v);
}

void MyBall::showPicture(const char* frame) {
    // Only the picture changes; the body keeps the radius it was made with.
    if (engine::Sprite* look = engine::Sprite::createWithSpriteFrameName(frame)) {
        setTexture(look->getTexture());
        setTextureRect(look->getTextureRect());
    }
}

void MyBall::removeAllBallChildren() { removeAllChildrenWithCleanup(true); }

void MyBall::bigBall() {
    ballState = BALL_BIG;
    showPicture(FRAME_BIG);
}

void MyBall::fastBall(float) { setVelocity(getVelocity() * FAST_STEP); }
void MyBall::slowBall(float) { setVelocity(getVelocity() / SLOW_STEP); }

// The calls with 0.0f pick the overload that just scales the velocity; the one without arguments
// would call itself again. The old state is read before it is overwritten: a slow ball at 200
// takes x 1.5 twice and leaves at 450, a normal one takes it once. fixSpeed later pulls the result
// toward the fast band.
void MyBall::fastBall() {
    if (ballState == BALL_BIG) removeAllBallChildren();
    if (ballState == BALL_SLOW)
        fastBall(0.0f);
    else if (ballState == BALL_FAST)
        slowBall(0.0f);
    ballState = BALL_FAST;
    showPicture(FRAME_FAST);
    fastBall(0.0f);
}

void MyBall::slowBall() {
    if (ballState == BALL_BIG) removeAllBallChildren();
    if (ballState == BALL_FAST)
        slowBall(0.0f);
    else if (ballState == BALL_SLOW)
        fastBall(0.0f);
    ballState = BALL_SLOW;
    showPicture(FRAME_SLOW);
    slowBall(0.0f);
}

void MyBall::normalBall(float) {
    removeAllBallChildren();
    // Normal and big balls have no velocity step to take back, so their speed stays as it is.
    if (ballState == BALL_FAST)
        slowBall(0.0f);
    else if (ballState == BALL_SLOW)
        fastBall(0.0f);
    ballState = BALL_NORMAL;
    showPicture(FRAME_NORMAL);
}

// At height 1024 and factor 1 the normal band is 435.2 to 588.8. A ball at 900 goes to 810, 729
// and 656.1 in one call and reaches the band at 531.4 in the next. A nudge cannot jump across the
// band: 0.9 from just above lands near 1.035 of the base, 1.1 from just below near 0.935.
void MyBall::fixSpeed() {
    // Only a flying ball is pulled back into its band.
    if (!flyStatus) return;
    engine::Vec2 v = getVelocity();
    const float h = GameManager::sharedGameManager()->getVisibleSize().height;
    float base = h / BASE_DIVISOR_NORMAL;
    if (ballState == BALL_FAST)
        base = h / BASE_DIVISOR_FAST;
    else if (ballState == BALL_SLOW)
        base = h / BASE_DIVISOR_SLOW;
    const float low = base * BAND_LOW * speedFactor;
    const float high = base * BAND_HIGH * speedFactor;
    // At most three nudges per call.
    for (int i = 0; i < BAND_MAX_STEPS; ++i) {
        const float len = v.length();
        if (len < low)
            v *= BAND_SPEED_UP;
        else if (len > high)
            v *= BAND_SLOW_DOWN;
        else
            break;
    }
    setVelocity(v);
}

// At the design height with origin 0 this is 100. The height ratio applies twice, so half that
// height gives (50 + 0) x 0.5 = 25.
float MyBall::minimumAxisSpeed(float originPart) {
    // Both axes use the visible height: the field is as tall as the design on every screen.
    const float h = GameManager::sharedGameManager()->getVisibleSize().height;
    return (h / CommonBase::DESIGN_SIZE.height * MIN_AXIS_SPEED + originPart) *
           (h / CommonBase::DESIGN_SIZE.height);
}

// Raises the one axis and leaves the other, so the ball gets slightly faster: with a minimum of
// 100, (400, -30) becomes (400, -100). A ball at rest is skipped, or it would start to move; a
// level one is sent up.
void MyBall::fixVelocityY() {
    engine::Vec2 v = getVelocity();
    const float m = minimumAxisSpeed(GameManager::sharedGameManager()->getOrigin().y);
    if (!v.isZero() && std::fabs(v.y) < m) v.y = v.y < 0.0f ? -m : m;
    setVelocity(v);
}

void MyBall::fixVelocityX() {
    engine::Vec2 v = getVelocity();
    const float m = minimumAxisSpeed(GameManager::sharedGameManager()->getOrigin().x);
    if (!v.isZero() && std::fabs(v.x) < m) v.x = v.x < 0.0f ? -m : m;
    setVelocity(v);
}
