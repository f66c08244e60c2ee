// AutoPlayer: the --autoplay player. It plays through the real input path, as a finger
// would: a touch goes down on the paddle, moves it and lifts to launch (App::injectTouch*).
//
// Each frame it picks a target for the paddle: under the ball that will reach the
// paddle's line first (its path folded off the side walls), else under a good falling
// item, else under the lowest ball; it keeps clear of a falling bomb. Where the ball meets
// the paddle is chosen too: the flat top mirrors the bounce, a corner turns it toward a
// brick it can reach, and with aim on the meeting point itself gives the angle (docs/play.md
// has the geometry). Held balls are launched after a short aim, never straight up (with aim
// on, by the drag's length); in the bullet mode it taps to fire.
//
// With --autoplay=simple it plays as a casual player instead (AutoPlayerSimple.cpp): the
// paddle's centre follows the lowest falling ball as it was a reaction time ago, it never
// aims and launches a held ball at once.
//
// It also watches that no ball leaves the field except through the bottom, and with
// --report FILE writes the run's JSON report when the level ends (then ends the game) or
// when --max-frames stops it.
//
// Lifetime: one instance for the process, installed as a frame hook by the first play
// scene built with --autoplay; it looks up the running play scene every frame.
#pragma once

#include <deque>
#include <limits>
#include <random>
#include <set>
#include <string>

#include "engine/core/Types.h"

class MyBall;
class PlayScene;

class AutoPlayer {
public:
    static AutoPlayer& instance();
    // Installs the player when the options ask for it (a no-op otherwise or when done).
    static void attachIfWanted(PlayScene* scene);

    // One frame of play: called by the frame hook before the frame's steps.
    void frame();
    // Writes the report of `scene` with `result` to `file`; false when it cannot.
    bool writeReport(const std::string& file, PlayScene* scene, const char* result);
    int getBallsEscaped() const { return ballsEscaped; }
    // The paddle x the player is steering for in this frame (design points).
    float getTarget() const { return target; }

    // Back to a fresh player (tests build many games in one process).
    void reset();

private:
    // The paddle as the steps of chooseTarget see it (design points).
    struct PaddleView {
        engine::Vec2 p;     // its centre
        float half = 0.0f;  // half its width
        float top = 0.0f;   // the line a ball meets it at
        float left = 0.0f;  // the inner edges of the side walls
        float right = 0.0f;
        float fallSpeed = 0.0f;  // of a falling item
    };
    // What reaches the paddle's line first, when and where (a ball or a good item).
    struct Arrival {
        float time = std::numeric_limits<float>::infinity();
        float x = 0.0f;
        float radius = 0.0f;
        engine::Vec2 at, v;              // a ball's position and velocity now
        const MyBall* lowest = nullptr;  // the lowest flying ball, met or not
    };

    AutoPlayer() = default;
    // The paddle's goal for this frame: under the ball that arrives first or a good item,
    // aimed off the paddle, clear of the walls' slots and of bombs.
    float chooseTarget(PlayScene& scene);
    PaddleView lookAtPaddle(PlayScene& scene) const;
    Arrival firstBallToArrive(PlayScene& scene, const PaddleView& view) const;
    Arrival nearestGoodItem(PlayScene& scene, const PaddleView& view) const;
    // The ball's place, or the item's when there is time for it; `forBall` tells which.
    float ballOrItem(const PaddleView& view, const Arrival& ball, const Arrival& item,
                     bool* forBall) const;
    // New random draws for the approach after each paddle hit.
    void renewAimAtPaddleHit(PlayScene& scene);
    // Where under the arriving ball the paddle goes so it leaves at the chosen angle.
    float aimOffThePaddle(PlayScene& scene, const PaddleView& view, const Arrival& ball);
    float keepWallSlotsOpen(const PaddleView& view, const Arrival& ball, float goal) const;
    float keepClearOfBombs(PlayScene& scene, const PaddleView& view, float goal) const;
    // The angle (radians from the vertical) to send the ball off at so that it flies
    // straight into a breakable brick, 0 for the plain mirror bounce, NaN for no such shot.
    float chooseShot(PlayScene& scene, const engine::Vec2& from, float radius,
                     float arriving) const;
    void checkEscapes(PlayScene& scene);
    // The casual player's frame (AutoPlayerSimple.cpp).
    void simpleFrame(PlayScene& scene);
    void drive(PlayScene& scene, float targetX);
    void touchDown(const engine::Vec2& design);
    void touchMove(const engine::Vec2& design);
    void touchUp();

    int hookId = -1;
    bool reported = false;
    bool fingerDown = false;
    bool movedSinceDown = false;  // a release without a slide would launch straight up
    engine::Vec2 finger;          // design points
    float downX = 0.0f;  // where the finger went down (with aim the drag from it aims the launch)
    int heldFrames = 0;  // frames a ball has rested on the paddle
    int tapFrames = 0;   // frames since the last release
    float target = 0.0f;
    int ballsEscaped = 0;
    int lastBroken = 0;      // bricks broken by the last frame
    int lastBreakFrame = 0;  // the frame of the last break
    std::set<const void*> escaped;
    const PlayScene* lastScene = nullptr;
    // The aim at the paddle, drawn anew after each paddle hit (its own generator, so the
    // game's random sequence stays the game's).
    std::mt19937 rng{7};
    int lastPaddleHits = -1;
    bool aimDrawn = false;
    float draw[3] = {0.0f, 0.0f, 0.0f};  // uniform draws in [0, 1) for the next approach
    bool shotChosen = false;             // the shot of this approach is chosen
    float shotLeave = 0.0f;
    // The casual player: the x it saw the ball at, newest last, one a frame.
    std::deque<float> seenX;
};
