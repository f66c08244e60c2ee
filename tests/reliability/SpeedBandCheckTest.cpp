// The long runners' speed-band check on a real play field: a ball out of the band of its
// state must be nearer to it 30 frames later, measured in one state and one flight. Found
// by the soak: a fast ball caught by the magnet, made slow on the paddle and launched again
// flies off with its fast speed (the catch gives it back); the check compared that against
// the distance it had from the fast band before the catch and called a ball that the
// correction was pulling in a ball that did not come back.
#include <string>
#include <vector>

#include "Invariants.h"
#include "play/PlayConstants.h"
#include "play/PlayFixture.h"

namespace {

class SpeedBandCheck : public PlayFixture {
protected:
    // Steps frame by frame, checking after each one as the runners do; keeps the band lines.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            harness->step(1);
            std::vector<std::string> lines;
            invariants.check(lines);
            for (const std::string& l : lines)
                if (l.find("band") != std::string::npos) bandFailures.push_back(l);
        }
    }
    // Steps until a speed correction has just run, so that the frames after it hold a known
    // number of corrections (one every 13.8 frames), then one more frame inside the band.
    void stepPastACorrection() {
        ball()->setVelocity({0, 900});  // above the normal band
        for (int i = 0; i < 30 && ball()->getVelocity().length() > 899.0f; ++i) frames(1);
        ASSERT_LT(ball()->getVelocity().length(), 899.0f) << "no correction in 30 frames";
        ball()->setVelocity({0, 512});
        frames(1);
    }

    Invariants invariants;
    std::vector<std::string> bandFailures;
};

TEST_F(SpeedBandCheck, ABallOnItsWayBackAfterANewStateOrFlightIsNotFlagged) {
    struct Case {
        const char* what;
        float speedBefore;  // a normal ball's speed, straight up, when it is made fast
        bool caught;        // by the magnet, then launched again from the paddle
        bool slow;          // made slow (on the paddle when caught, else in flight)
        int wait;           // frames before the launch or the check
    } cases[] = {
        // Fast at 870 (85 over its band); launched slow at 870, one correction (634) before
        // the check: farther from the slow band than it was from the fast one.
        {"caught fast, made slow on the paddle and launched", 580.0f, true, true, 17},
        // Fast at 870, held longer than the check's 30 frames: launched as far out as it was.
        {"caught fast and launched fast after a wait", 580.0f, true, false, 40},
        // Fast at 570 (10 under its band), made slow in flight: 142.5, and two corrections
        // (252) leave it 64 under the slow band.
        {"made fast, then slow in flight", 380.0f, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start();
        tapField();
        frames(3);
        ASSERT_TRUE(ball()->getFlyStatus());
        stepPastACorrection();

        ball()->setVelocity({0, c.speedBefore});
        play->powerUps().FastBallAction();
        frames(1);
        ASSERT_EQ(ball()->getBallState(), BALL_FAST);
        if (c.caught) {
            play->powerUps().MagnetAction(25.0f);
            // The catch of a ball back from the field (one still rising from its launch,
            // with nothing met yet, is not the magnet's).
            ball()->setLeavingPaddle(false);
            play->BadleAndBall(ball());
            ASSERT_FALSE(ball()->getFlyStatus());
            frames(1);
        }
        if (c.slow) play->powerUps().SlowBallAction();
        frames(c.wait);
        if (c.caught) {
            tapField();
            ASSERT_TRUE(ball()->getFlyStatus());
            EXPECT_NEAR(ball()->getVelocity().length(), c.speedBefore * MyBall::FAST_STEP, 1.0f);
        }
        ASSERT_EQ(ball()->getBallState(), c.slow ? BALL_SLOW : BALL_FAST);
        frames(60);
        EXPECT_TRUE(bandFailures.empty()) << bandFailures.front();
        bandFailures.clear();
        invariants = Invariants();
        harness.reset();
    }
}

// The check still calls a ball that nothing pulls back into its band.
TEST_F(SpeedBandCheck, ABallTheCorrectionNoLongerReachesIsFlagged) {
    start();
    tapField();
    frames(3);
    ASSERT_TRUE(ball()->getFlyStatus());
    play->unschedule(::play::KEY_LATE_UPDATE);
    ball()->setVelocity({0, 700});
    frames(31);
    ASSERT_FALSE(bandFailures.empty());
    EXPECT_NE(bandFailures.front().find("700 points per second"), std::string::npos)
        << bandFailures.front();
}

}  // namespace
