// The ball's own arithmetic on a 1080 x 1920 frame (visible 576 x 1024 from origin (96, 0)):
// the minimum axis speeds after a contact and the speed band of each state.
#include "PlayFixture.h"

namespace {

using engine::Vec2;

class Ball : public PlayFixture {
protected:
    MyBall* flying() {
        start({.frame = {1080, 1920}});
        MyBall* b = ball();
        b->setFlyStatus(true);
        return b;
    }
};

TEST_F(Ball, MinimumAxisSpeedsUseTheVisibleHeightAndTheOrigin) {
    MyBall* b = flying();
    // m = (1024 / 1024 x 100 + origin) x 1024 / 1024: 100 for y (origin.y 0), 196 for x.
    struct Case {
        Vec2 in;
        bool alongX;
        Vec2 out;
    };
    const Case cases[] = {
        {{300, 0}, false, {300, 100}},     // an exact 0 goes up
        {{300, -50}, false, {300, -100}},  // the sign is kept
        {{300, 120}, false, {300, 120}},   // fast enough already
        {{0, 0}, false, {0, 0}},           // a ball at rest stays at rest
        {{50, 400}, true, {196, 400}},    {{-10, 400}, true, {-196, 400}},
        {{0, 0}, true, {0, 0}},           {{-250, 400}, true, {-250, 400}},
    };
    for (const Case& c : cases) {
        b->setVelocity(c.in);
        if (c.alongX)
            b->fixVelocityX();
        else
            b->fixVelocityY();
        EXPECT_EQ(b->getVelocity(), c.out) << c.in.x << "," << c.in.y << (c.alongX ? " x" : " y");
    }
}

TEST_F(Ball, SpeedBandPullsAtMostThreeStepsPerCall) {
    MyBall* b = flying();
    // Normal at factor 1: base 512, band [435.2, 588.8]; fast: base 682.67; slow: 372.36.
    struct Case {
        int state;
        float in;
        float out;
    };
    const Case cases[] = {
        {BALL_NORMAL, 100.0f, 133.1f},  // three x 1.1 steps and still short
        {BALL_NORMAL, 430.0f, 473.0f},  // one step is enough
        {BALL_NORMAL, 500.0f, 500.0f}, {BALL_NORMAL, 1000.0f, 729.0f},  // three x 0.9 steps
        {BALL_FAST, 500.0f, 605.0f},  // fast band [580.27, 785.07]: two steps
        {BALL_SLOW, 400.0f, 400.0f},  // inside [316.5, 428.2]
        {BALL_SLOW, 500.0f, 405.0f},
    };
    for (const Case& c : cases) {
        if (c.state == BALL_FAST)
            b->fastBall();
        else if (c.state == BALL_SLOW)
            b->slowBall();
        else
            b->normalBall(1.0f);
        b->setVelocity(Vec2(0, c.in));
        b->fixSpeed();
        EXPECT_NEAR(b->getVelocity().y, c.out, 0.01f) << c.state << " " << c.in;
    }
    // A resting ball is left alone.
    b->setFlyStatus(false);
    b->setVelocity(Vec2(0, 5));
    b->fixSpeed();
    EXPECT_EQ(b->getVelocity(), Vec2(0, 5));
}

TEST_F(Ball, StateStepsCombineAsTheTableSays) {
    MyBall* b = flying();
    struct Case {
        const char* name;
        void (*first)(MyBall*);
        void (*second)(MyBall*);
        float factor;
    };
    const Case cases[] = {
        {"fast on fast", [](MyBall* x) { x->fastBall(); }, [](MyBall* x) { x->fastBall(); },
         1.5f * 0.75f},
        {"slow on slow", [](MyBall* x) { x->slowBall(); }, [](MyBall* x) { x->slowBall(); },
         0.5f * 0.75f},
        {"fast on slow", [](MyBall* x) { x->slowBall(); }, [](MyBall* x) { x->fastBall(); },
         0.5f * 2.25f},
        {"normal after fast", [](MyBall* x) { x->fastBall(); },
         [](MyBall* x) { x->normalBall(1.0f); }, 0.75f},
        {"normal after slow", [](MyBall* x) { x->slowBall(); },
         [](MyBall* x) { x->normalBall(1.0f); }, 0.75f},
    };
    for (const Case& c : cases) {
        b->normalBall(1.0f);
        b->setVelocity(Vec2(0, 400));
        c.first(b);
        c.second(b);
        EXPECT_NEAR(b->getVelocity().y, 400.0f * c.factor, 0.01f) << c.name;
    }
}

// The piece template's hooks called through the template reach the ball's own operations
// (they were hidden by the ball's overloads, and the template's empty ones ran).
TEST_F(Ball, TemplateHooksReachTheBall) {
    MyBall* b = flying();
    ItemTemplate* piece = b;
    struct Case {
        const char* name;
        void (*hook)(ItemTemplate*);
        int state;
    };
    const Case cases[] = {
        {"fast", [](ItemTemplate* p) { p->fastBall(nullptr, nullptr); }, BALL_FAST},
        {"slow", [](ItemTemplate* p) { p->slowBall(nullptr, nullptr); }, BALL_SLOW},
        {"big", [](ItemTemplate* p) { p->bigBall(nullptr, nullptr); }, BALL_BIG},
    };
    for (const Case& c : cases) {
        piece->normalBall(1.0f);
        c.hook(piece);
        EXPECT_EQ(b->getBallState(), c.state) << c.name;
    }
    b->setVelocity(Vec2(30, 400));
    piece->pauseFly();
    piece->resumeFly();
    EXPECT_EQ(b->getVelocity(), Vec2(30, 400));
}

TEST_F(Ball, PauseAndResumeKeepTheFlightAndLeaveARestingBall) {
    start();
    // Resting: the pause stores nothing, the resume leaves it resting.
    gm()->goPause(play);
    gm()->goResume(play);
    EXPECT_EQ(ball()->getVelocity(), Vec2(0, 0));
    EXPECT_FALSE(ball()->getFlyStatus());
    // Flying: the same velocity after the resume, kept as the saved one.
    tapField();
    ball()->setVelocity(Vec2(123, 456));
    gm()->goPause(play);
    EXPECT_EQ(ball()->getVelocity(), Vec2(0, 0));
    harness->step(30);
    gm()->goResume(play);
    EXPECT_EQ(ball()->getVelocity(), Vec2(123, 456));
    EXPECT_EQ(ball()->getSavedVelocity(), Vec2(123, 456));
}

TEST_F(Ball, ClonesShowTheSourcePictureButStartNormal) {
    start();
    ball()->fastBall();
    engine::RefPtr<MyBall> copy = MyBall::clone(ball());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getBallState(), BALL_NORMAL);
    EXPECT_EQ(copy->getTextureRect(), ball()->getTextureRect());
    EXPECT_EQ(copy->getSavedVelocity(), Vec2(0, 0));
    // An unknown direction on a flying ball without a saved velocity adds nothing.
    copy->setFlyStatus(true);
    copy->resumeFly(7);
    EXPECT_EQ(copy->getVelocity(), Vec2(0, 0));
}

}  // namespace
