// Aim (the KEY_AIM setting): where a ball meets the paddle sets the angle it leaves at, the
// drag sets the launch's, and no bounce leaves a ball flatter than 20 degrees. Off (stored 0
// or absent), the paddle mirrors and the launch draws its random rise as it always has.
// Also the pace counts of the run's report.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <numbers>

#include "PlayFixture.h"
#include "engine/platform/App.h"
#include "engine/store/Store.h"
#include "pieces/Brick.h"
#include "play/AutoPlayer.h"
#include "play/PlayConstants.h"

namespace {

using engine::Vec2;

constexpr float kDegree = std::numbers::pi_v<float> / 180.0f;

// Degrees from the vertical, positive to the right, of an upward velocity.
float angleOf(const Vec2& v) { return std::atan2(v.x, v.y) / kDegree; }

enum class AimSetting { Absent, StoredOff, On };

class Aim : public PlayFixture {
protected:
    PlayScene* startWith(AimSetting aim) {
        start();
        if (aim == AimSetting::StoredOff) gm()->progress().setAimOn(false);
        if (aim == AimSetting::On) gm()->progress().setAimOn(true);
        return play;
    }
    int paddleHits() const {
        const auto& hits = play->results().getStats().hits;
        return hits.count("paddle") ? hits.at("paddle") : 0;
    }
    float paddleTop() const {
        Badle* p = play->getPaddle();
        return p->getPositionY() + p->getContentSize().height * p->getScaleY() * 0.5f;
    }
    // The first ball, launched, then set falling with `v` from just above the paddle, `dx`
    // off its centre; the frames run until it has met the paddle. Its velocity after that.
    Vec2 bounceOffPaddle(float dx, const Vec2& v) {
        tapField();
        MyBall* b = ball();
        const float r = b->getContentSize().height * b->getScaleY() * 0.5f;
        const Vec2 p = play->getPaddle()->getPosition();
        b->setPosition(
            Vec2(p.x + dx - v.x / 60.0f * 3.0f, paddleTop() + r + 3.0f * -v.y / 60.0f - 2.0f));
        b->setVelocity(v);
        const int before = paddleHits();
        for (int i = 0; i < 30 && paddleHits() == before; ++i) harness->step(1);
        EXPECT_EQ(paddleHits(), before + 1) << "the ball never met the paddle";
        return b->getVelocity();
    }
    // The same, the paddle sliding `step` a frame (by the finger) for a few frames before
    // and while the ball comes down; the ball is carried along so that it meets the paddle
    // `dx` off its centre.
    Vec2 bounceOffMovingPaddle(float dx, const Vec2& v, float step) {
        if (step == 0.0f) return bounceOffPaddle(dx, v);
        tapField();
        Vec2 finger = play->getPaddle()->getPosition();
        harness->touchDown(finger);
        auto slide = [&] {
            finger = finger + Vec2(step, 0.0f);
            harness->touchMove(finger);
        };
        for (int i = 0; i < 4; ++i) {
            slide();
            harness->step(1);
        }
        MyBall* b = ball();
        const float r = b->getContentSize().height * b->getScaleY() * 0.5f;
        const Vec2 p = play->getPaddle()->getPosition();
        b->setPosition(Vec2(p.x + dx + step - v.x / 60.0f * 3.0f,
                            paddleTop() + r + 3.0f * -v.y / 60.0f - 2.0f));
        b->setVelocity(v);
        const int before = paddleHits();
        for (int i = 0; i < 30 && paddleHits() == before; ++i) {
            if (i > 0) b->setPosition(b->getPosition() + Vec2(step, 0.0f));
            slide();
            harness->step(1);
        }
        EXPECT_EQ(paddleHits(), before + 1) << "the ball never met the paddle";
        return b->getVelocity();
    }
};

// Through the real contact: where the ball meets the paddle, how it arrives and how fast
// the paddle is sliding set the angle it leaves at: 15 degrees + 45 x (offset / half the
// paddle) to the side of the centre it met; within a tenth of the half width of the centre,
// 15 degrees back the way the ball came (or the sliding paddle's way). Then leaned the way
// the paddle moves by up to 20 degrees (the full lean at the ball's own speed), at most 60,
// never nearer the vertical than 15. Its speed is kept.
TEST_F(Aim, MeetingPointAndPaddleSpeedSetTheAngle) {
    struct Case {
        float dx;          // contact point off the paddle's centre (its half width is 96)
        float paddleStep;  // the paddle's slide per frame (60 a second) while the ball falls
        float arrivingVx;  // the ball's sideways speed as it comes down (its speed is 512)
        float expected;    // degrees from the vertical
    };
    const float lean6 = 360.0f / 512.0f * 20.0f;  // a paddle sliding 6 a frame
    const Case cases[] = {
        // A still paddle: the meeting point alone.
        {-90.0f, 0, 0, -57.1875f},
        {-48.0f, 0, 0, -37.5f},
        {-12.0f, 0, 0, -20.625f},
        {0.0f, 0, 0, 15.0f},
        {12.0f, 0, 0, 20.625f},
        {48.0f, 0, 0, 37.5f},
        {90.0f, 0, 0, 57.1875f},
        {104.0f, 0, 0, 60.0f},  // over the corner: no more than at the edge
        // At the centre a ball goes back toward the side it came from.
        {0.0f, 0, 300.0f, -15.0f},
        {0.0f, 0, -300.0f, 15.0f},
        {6.0f, 0, 300.0f, -15.0f},
        {-6.0f, 0, -300.0f, 15.0f},
        // A sliding paddle leans it its way.
        {0.0f, 6, 0, 15.0f + lean6},
        {0.0f, -6, 300.0f, -15.0f - lean6},
        {48.0f, -6, 0, 37.5f - lean6},
        {-90.0f, 12, 0, -57.1875f + 20.0f},  // faster than the ball: the full 20
        {90.0f, 12, 0, 60.0f},
        // A lean that undoes the meeting point's side leaves the paddle's way at 15.
        {-20.0f, 12, 0, 15.0f},
        // At the centre even a slow slide picks the side, against the arrival's.
        {0.0f, 2, -300.0f, 15.0f + 120.0f / 512.0f * 20.0f},
        {0.0f, -2, -300.0f, -15.0f - 120.0f / 512.0f * 20.0f},
    };
    startWith(AimSetting::On);
    const float halfWidth =
        play->getPaddle()->getContentSize().width * play->getPaddle()->getScaleX() * 0.5f;
    ASSERT_FLOAT_EQ(halfWidth, 96.0f);
    const float speed = 512.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE("dx " + std::to_string(c.dx) + ", paddle " + std::to_string(c.paddleStep) +
                     ", arriving " + std::to_string(c.arrivingVx));
        const Vec2 in(c.arrivingVx, -std::sqrt(speed * speed - c.arrivingVx * c.arrivingVx));
        const Vec2 v = bounceOffMovingPaddle(c.dx, in, c.paddleStep);
        EXPECT_GT(v.y, 0.0f);
        EXPECT_NEAR(v.length(), speed, speed * 0.002f);
        EXPECT_NEAR(angleOf(v), c.expected, 0.75f);
        EXPECT_GE(std::fabs(angleOf(v)), 15.0f - 0.01f);
        harness.reset();
        startWith(AimSetting::On);
    }
}

// Away from the centre the angle does not depend on how the ball came in.
TEST_F(Aim, ArrivingDirectionDoesNotChangeTheAngleOffTheCentre) {
    startWith(AimSetting::On);
    for (const Vec2 in : {Vec2(300.0f, -415.0f), Vec2(-300.0f, -415.0f), Vec2(0.0f, -512.0f)}) {
        SCOPED_TRACE(std::to_string(in.x));
        const Vec2 v = bounceOffPaddle(-48.0f, in);
        EXPECT_NEAR(angleOf(v), -37.5f, 0.75f);
        EXPECT_NEAR(v.length(), in.length(), in.length() * 0.002f);
    }
}

// Off, stored or absent, the paddle mirrors the ball and adds the minimum sideways speed
// (100 on this screen), wherever it meets it and however fast the paddle slides.
TEST_F(Aim, OffThePaddleMirrorsWhereverTheBallMeetsIt) {
    for (AimSetting setting : {AimSetting::Absent, AimSetting::StoredOff}) {
        for (float dx : {-60.0f, 0.0f, 60.0f}) {
            SCOPED_TRACE(std::string(setting == AimSetting::Absent ? "absent" : "stored 0") +
                         ", dx " + std::to_string(dx));
            startWith(setting);
            EXPECT_FALSE(gm()->progress().getAimOn());
            const Vec2 mirrored = bounceOffPaddle(dx, Vec2(-300.0f, -415.0f));
            EXPECT_NEAR(mirrored.x, -300.0f, 0.5f);
            EXPECT_NEAR(mirrored.y, 415.0f, 0.5f);
            const Vec2 sliding = bounceOffMovingPaddle(dx, Vec2(-300.0f, -415.0f), 8.0f);
            EXPECT_NEAR(sliding.x, -300.0f, 0.5f);
            EXPECT_NEAR(sliding.y, 415.0f, 0.5f);
            const Vec2 corrected = bounceOffPaddle(dx, Vec2(40.0f, -500.0f));
            EXPECT_NEAR(corrected.x, 100.0f, 0.01f);
            EXPECT_NEAR(corrected.y, 500.0f, 0.5f);
            harness.reset();
        }
    }
}

struct LaunchCase {
    const char* name;
    float drag;      // the finger's first move
    float lastStep;  // and a last small one
    float degrees;   // from the vertical: the sideways travel of 0.15 x 768 leans it 60
};

class AimLaunch : public Aim, public ::testing::WithParamInterface<LaunchCase> {};

TEST_P(AimLaunch, DragSinceTheFingerWentDownAimsTheLaunch) {
    const LaunchCase& c = GetParam();
    startWith(AimSetting::On);
    dragAndRelease(c.drag, c.lastStep);
    ASSERT_TRUE(play->getHeldBalls().empty());
    const Vec2 v = ball()->getVelocity();
    const float s = 1024.0f / 2.0f;
    EXPECT_NEAR(v.length(), s, 0.01f);
    EXPECT_NEAR(angleOf(v), c.degrees, 0.01f);
    if (c.drag == 0.0f) {
        EXPECT_EQ(v, Vec2(0, s));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Drags, AimLaunch,
    ::testing::Values(LaunchCase{"Tap", 0, 0, 0.0f}, LaunchCase{"HalfRight", 57.6f, 0, 30.0f},
                      LaunchCase{"FullLeft", -115.2f, 0, -60.0f},
                      LaunchCase{"FarRight", 300.0f, 0, 60.0f},
                      // The net drag counts, not the last move's side.
                      LaunchCase{"RightThenALittleLeft", 80.0f, -3.0f, 77.0f / 115.2f * 60.0f},
                      LaunchCase{"LeftThenBackPastTheStart", -40.0f, 51.52f, 6.0f}),
    [](const ::testing::TestParamInfo<LaunchCase>& p) { return p.param.name; });

// A ball caught by the magnet goes where the drag aims, at the speed it was caught with.
TEST_F(Aim, CaughtBallIsLaunchedWhereTheDragAimsAtItsSpeed) {
    startWith(AimSetting::On);
    tapField();
    play->powerUps().MagnetAction(25.0f);
    const Vec2 v = bounceOffPaddle(0.0f, Vec2(0.0f, -600.0f));
    EXPECT_EQ(v, Vec2());
    ASSERT_EQ(play->getHeldBalls().size(), 1u);
    const Vec2 p = play->getPaddle()->getPosition();
    harness->touchDown(p);
    harness->touchMove(p + Vec2(-57.6f, 0));
    harness->touchUp(p + Vec2(-57.6f, 0));
    const Vec2 out = ball()->getVelocity();
    EXPECT_NEAR(angleOf(out), -30.0f, 0.01f);
    EXPECT_NEAR(out.length(), 600.0f, 1.0f);
}

// Off, the side launch draws its rise from the game's random source exactly as before:
// the same seed gives the same launch stored 0 or absent.
TEST_F(Aim, OffTheLaunchDrawsTheSameRandomRiseStoredOrAbsent) {
    Vec2 launched[2];
    const AimSetting settings[2] = {AimSetting::Absent, AimSetting::StoredOff};
    for (int i = 0; i < 2; ++i) {
        startWith(settings[i]);
        dragAndRelease(80.0f);
        launched[i] = ball()->getVelocity();
        harness.reset();
    }
    const float s = 1024.0f / 2.0f;
    EXPECT_EQ(launched[0], launched[1]);
    EXPECT_FLOAT_EQ(launched[0].x, s);
    EXPECT_GE(launched[0].y, 0.3f * s);
    EXPECT_LE(launched[0].y, s);
}

// With aim, a bounce off anything the ball bounces off leaves it at least 20 degrees from the
// horizontal, its sideways and up-or-down directions kept; pieces it passes through change
// nothing. Off, only the old minimum vertical speed off the side walls applies.
TEST_F(Aim, NoBounceLeavesABallFlatterThanTwentyDegrees) {
    struct Case {
        const char* piece;
        Vec2 in;
    };
    const Case cases[] = {
        {"wall_0", Vec2(500.0f, 60.0f)},  {"wall_1", Vec2(-500.0f, -30.0f)},
        {"wall_2", Vec2(480.0f, -5.0f)},  {"grey", Vec2(-470.0f, 0.0f)},
        {"paddle", Vec2(-510.0f, 20.0f)},
    };
    for (bool aim : {true, false}) {
        startWith(aim ? AimSetting::On : AimSetting::Absent);
        tapField();
        MyBall* b = ball();
        // Below the paddle's middle: the paddle only bounces it, it does not aim it.
        b->setPosition(Vec2(200.0f, 150.0f));
        engine::Node* grey = nullptr;
        for (engine::Node* child : play->bricks().layer()->getChildren()) {
            if (child->getTag() == TAG_BRICK) grey = child;
        }
        ASSERT_NE(grey, nullptr);
        pieces::restyle(grey, {"square", "", 0});
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.piece) + (aim ? " aim on" : " aim off"));
            engine::Node* other = std::string(c.piece) == "grey"     ? grey
                                  : std::string(c.piece) == "paddle" ? play->getPaddle()
                                                                     : harness->find(c.piece);
            ASSERT_NE(other, nullptr);
            b->setVelocity(c.in);
            contact(b, other);
            const Vec2 v = b->getVelocity();
            EXPECT_EQ(v.x > 0.0f, c.in.x > 0.0f);
            if (aim) {
                EXPECT_GE(std::fabs(v.y) / v.length(), std::sin(20.0f * kDegree) - 1e-5f);
                if (c.in.y != 0.0f)
                    EXPECT_EQ(v.y > 0.0f, c.in.y > 0.0f);
                else
                    EXPECT_GT(v.y, 0.0f);
            } else if (std::string(c.piece) == "wall_0" || std::string(c.piece) == "wall_1") {
                EXPECT_EQ(v, Vec2(c.in.x, c.in.y < 0.0f ? -100.0f : 100.0f));
            } else if (std::string(c.piece) == "paddle") {
                EXPECT_EQ(v, c.in);  // already faster sideways than the minimum
            } else {
                EXPECT_EQ(v, c.in);
            }
        }
        // Another ball passes through: untouched.
        play->drawBall();
        MyBall* second = play->getBalls().back().get();
        b->setVelocity(Vec2(500.0f, 10.0f));
        contact(b, second);
        EXPECT_EQ(b->getVelocity(), Vec2(500.0f, 10.0f));
        harness.reset();
    }
}

// The pace counts: the longest wait between two breaks, and the time from the break that
// left the last tenth of the bricks to the last break; both reach the report.
TEST_F(Aim, ReportCountsTheLongestWaitAndTheLastTenth) {
    start();
    const int bricks = play->bricks().left();
    ASSERT_GE(bricks, 20);
    const int tenth = (bricks + 9) / 10;
    std::vector<engine::Node*> all;
    for (engine::Node* child : play->bricks().layer()->getChildren()) {
        if (child->getTag() == TAG_BRICK && !pieces::isGrey(child)) {
            all.push_back(child);
        }
    }
    ASSERT_EQ(static_cast<int>(all.size()), bricks);
    // Waits: 5 frames between most breaks, one of 40 early on, 3 in the last tenth.
    for (int i = 0; i < bricks; ++i) {
        const int left = bricks - i;
        if (i > 0) harness->step(i == 3 ? 40 : left <= tenth ? 3 : 5);
        play->breakingBrick(all[i], play::BREAK_NORMAL);
    }
    const PlayScene::Stats& stats = play->results().getStats();
    EXPECT_EQ(stats.longestFramesBetweenBreaks, 40);
    EXPECT_EQ(stats.framesOnLastTenth, 3 * tenth);

    const std::string file = ::testing::TempDir() + "aim_pace_report.json";
    ASSERT_TRUE(AutoPlayer::instance().writeReport(file, play, "win"));
    std::ifstream in(file);
    const nlohmann::json report = nlohmann::json::parse(in, nullptr, false);
    EXPECT_EQ(report.value("longestFramesBetweenBreaks", -1), 40);
    EXPECT_EQ(report.value("framesOnLastTenthOfBricks", -1), 3 * tenth);
    std::remove(file.c_str());
}

}  // namespace
