// MyBall: one ball of the play field. A sprite with a circular dynamic body that bounces
// without loss off walls, bricks and the paddle (Tags.h has its masks).
//
// A ball is flying or resting on the paddle (flyStatus), has a state (normal, fast, slow,
// big) with a picture each, a speed factor fixed for its life (from the speed level) and a
// remembered velocity that pauseFly stores and resumeFly gives back. Speeds are in design
// points per second; the bands follow the visible height H (a normal ball at factor 1
// flies between 0.425 H and 0.575 H per second).
//
// Lifetime: createItemSprite and clone return autoreleased balls; the play layer adds them
// and its ball lists retain them.
#pragma once

#include "engine/core/Types.h"
#include "game/FrameNames.h"
#include "pieces/ItemTemplate.h"

enum BallState {
    BALL_FAST = 0,
    BALL_NORMAL = 1,
    BALL_SLOW = 2,
    BALL_BIG = 3,
};

enum LaunchDirection {
    LAUNCH_LEFT = 0,   // up and to the left
    LAUNCH_RIGHT = 1,  // up and to the right
    LAUNCH_UP = 2,     // straight up
};

class MyBall : public ItemTemplate {
public:
    static constexpr const char* FRAME_FAST = FrameNames::kBallFast;
    static constexpr const char* FRAME_NORMAL = FrameNames::kBallNormal;
    static constexpr const char* FRAME_SLOW = FrameNames::kBallSlow;
    static constexpr const char* FRAME_BIG = FrameNames::kBallStrong;

    // Speed steps of the state changes and the speed band (fixSpeed).
    static constexpr float FAST_STEP = 1.5f;            // fast: velocity x 1.5
    static constexpr float SLOW_STEP = 2.0f;            // slow: velocity / 2
    static constexpr float BASE_DIVISOR_FAST = 1.5f;    // base speed H / 1.5
    static constexpr float BASE_DIVISOR_NORMAL = 2.0f;  // normal and big: H / 2
    static constexpr float BASE_DIVISOR_SLOW = 2.75f;   // H / 2.75
    static constexpr float BAND_LOW = 0.85f;
    static constexpr float BAND_HIGH = 1.15f;
    static constexpr float BAND_SPEED_UP = 1.1f;
    static constexpr float BAND_SLOW_DOWN = 0.9f;
    static constexpr int BAND_MAX_STEPS = 3;
    // Launch: s = H / 2 x speed factor; the upward part of a side launch is in [0.3 s, s].
    static constexpr float LAUNCH_MIN_UP = 0.3f;
    // Minimum axis speed after a wall or paddle contact: (H / 1024 x 100 + origin) x H / 1024.
    static constexpr float MIN_AXIS_SPEED = 100.0f;
    // Aim (the player's setting): a ball meeting the paddle leaves at up to this angle from
    // the vertical, growing evenly from 0 at the paddle's centre to its edges; the launch
    // leans as far at most. After any bounce a ball flies at least this steep (degrees from
    // the horizontal).
    static constexpr float AIM_EDGE_DEGREES = 60.0f;
    static constexpr float AIM_MIN_RISE_DEGREES = 20.0f;
    // With aim a paddle contact never sends a ball closer to the vertical than this: a ball
    // met within AIM_CENTRE_SHARE of the half width from the paddle's centre leaves at it,
    // and the angle grows evenly from it to AIM_EDGE_DEGREES at the edges. The paddle's own
    // sideways speed leans it by up to AIM_PADDLE_LEAN_DEGREES (the full lean when the
    // paddle moves as fast as the ball flies).
    static constexpr float AIM_MIN_LEAVE_DEGREES = 15.0f;
    static constexpr float AIM_CENTRE_SHARE = 0.1f;
    static constexpr float AIM_PADDLE_LEAN_DEGREES = 20.0f;

    // level is not used; speedFactor multiplies every speed of the ball.
    static MyBall* createItemSprite(const int& level, const float& speedFactor);
    // A new ball with the source's speed factor and flight status, showing the picture of
    // the source's state; its own state stays normal, it has no children and no saved
    // velocity.
    static MyBall* clone(MyBall* source);

    ~MyBall() override = default;

    void flollowBadle(const float& dx) override;
    // Remembers the body's velocity and stops the ball.
    void pauseFly() override;
    void fixVelocityY() override;
    void fixVelocityX() override;
    // Back to the normal state and picture; drops every child (the big ball's trail).
    void normalBall(float unused) override;

    virtual bool getFlyStatus() const { return flyStatus; }
    virtual void setFlyStatus(bool f) { flyStatus = f; }
    // A ball launched off the paddle is leaving it until it meets anything else (a wall, a
    // brick, the shield): the magnet holds balls that come down onto the paddle, never one
    // the paddle grows under as it leaves (a starting longer paddle applied at the launch).
    bool isLeavingPaddle() const { return leavingPaddle; }
    void setLeavingPaddle(bool leaving) { leavingPaddle = leaving; }

    // A flying ball takes back its saved velocity, or, when none was saved, gets a launch
    // impulse toward `direction` (LaunchDirection). A resting ball ignores it.
    void resumeFly(const int& direction);
    // With aim: a flying ball leaves at `angle` (radians from the vertical, positive to the
    // right), at the speed it was caught with, or at the launch speed H / 2 x speed factor
    // when it has none saved. A resting ball ignores it.
    void launchAimed(float angle);
    // With aim: the angle (radians from the vertical, positive to the right) a ball leaves
    // the paddle at, for `offset` (-1 at the left edge, 0 at the centre, 1 at the right
    // edge): AIM_MIN_LEAVE_DEGREES + (AIM_EDGE_DEGREES - AIM_MIN_LEAVE_DEGREES) x |offset|
    // to the offset's side; in the centre zone AIM_MIN_LEAVE_DEGREES toward the side the
    // paddle moves to or, for a still paddle, back toward the side the ball came from
    // (`arrivingVx`; a ball falling straight down goes the offset's side, the right at the
    // very centre). Then leaned the way the paddle moves by its speed `paddleVx` against the
    // ball's `speed`, at most AIM_EDGE_DEGREES, and never nearer the vertical than
    // AIM_MIN_LEAVE_DEGREES (the paddle's way wins when its lean undid the meeting point's).
    static float aimedLeaveAngle(float offset, float arrivingVx, float paddleVx, float speed);
    // The offset off a still paddle's centre that sends a ball off at `angle` (the inverse
    // of aimedLeaveAngle outside the centre zone; angles nearer the vertical give the zone's
    // edge).
    static float aimOffsetFor(float angle);
    // With aim: the ball leaves the paddle upward at aimedLeaveAngle, its speed kept. A ball
    // at rest stays at rest.
    void bounceOffPaddle(float offset, float paddleVx);
    // With aim: a ball flying flatter than AIM_MIN_RISE_DEGREES from the horizontal is turned
    // up (or down, as it goes) to that angle, its speed and sideways direction kept.
    void keepOffTheHorizontal();
    int getBallState() const { return ballState; }
    void bigBall();
    void fastBall();
    void slowBall();
    // The template's hooks of the same names reach the ball too: resumeFly() resumes as the
    // game's resume does (toward LAUNCH_RIGHT), and the state hooks change the state. Their
    // effect and scene are not used: the play field adds the big ball's trail itself.
    void resumeFly() override { resumeFly(LAUNCH_RIGHT); }
    void bigBall(engine::ParticleSystem*, engine::Scene*) override { bigBall(); }
    void fastBall(engine::ParticleSystem*, engine::Scene*) override { fastBall(); }
    void slowBall(engine::ParticleSystem*, engine::Scene*) override { slowBall(); }
    // The plain velocity steps of the fast and slow states (the argument is not used).
    void fastBall(float unused);
    void slowBall(float unused);
    // Pulls the speed of a flying ball back toward the band of its state.
    void fixSpeed();

    float getSpeedFactor() const { return speedFactor; }
    engine::Vec2 getSavedVelocity() const { return savedVelocity; }
    engine::Vec2 getVelocity() const;
    void setVelocity(const engine::Vec2& v);

private:
    MyBall() = default;
    void showPicture(const char* frame);
    void removeAllBallChildren();
    static float minimumAxisSpeed(float originPart);

    bool flyStatus = false;
    bool leavingPaddle = false;
    int ballState = BALL_NORMAL;
    float speedFactor = 1.0f;
    engine::Vec2 savedVelocity;
};
