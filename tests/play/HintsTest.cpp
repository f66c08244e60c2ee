// The hints over the field: the glow of the last bricks after a quiet while, and with aim
// the arrow over a resting ball. Pictures only: they move no body and take no random number.
#include <cmath>
#include <numbers>

#include "PlayFixture.h"
#include "engine/core/Random.h"
#include "engine/render/Sprite.h"
#include "pieces/Brick.h"
#include "play/LastBricksGlow.h"
#include "play/LaunchArrow.h"
#include "play/PlayConstants.h"

namespace {

using engine::Vec2;

constexpr float kDegree = std::numbers::pi_v<float> / 180.0f;
constexpr int kQuietFrames = static_cast<int>(play::LastBricksGlow::QUIET_SECONDS * 60.0f);

class Hints : public PlayFixture {
protected:
    std::vector<engine::Node*> breakable() const {
        std::vector<engine::Node*> out;
        for (engine::Node* c : play->bricks().layer()->getChildren())
            if (c->getTag() == TAG_BRICK && !pieces::isGrey(c)) out.push_back(c);
        return out;
    }
    // The lit copies drawn now.
    std::vector<engine::Sprite*> litCopies() const {
        std::vector<engine::Sprite*> out;
        for (engine::Node* c : play->feedback().getLastBricksGlow()->getChildren())
            if (c->isVisible()) out.push_back(static_cast<engine::Sprite*>(c));
        return out;
    }
    // Frames with the launched ball held still in mid-field: in flight, but breaking
    // nothing.
    void stepWithBallStill(int frames) {
        for (int i = 0; i < frames; ++i) {
            ball()->setPosition(Vec2(384, 300));
            ball()->setVelocity(Vec2());
            harness->step(1);
        }
    }
};

// After the quiet time with a ball in flight the standing bricks glow, one lit copy over
// each, pulsing; a break puts the glow out and the quiet time starts again.
TEST_F(Hints, LastBricksGlowAfterAQuietWhileUntilTheNextBreak) {
    start();
    tapField();
    auto bricks = breakable();
    ASSERT_GE(bricks.size(), 3u);
    stepWithBallStill(kQuietFrames - 5);
    EXPECT_FALSE(play->feedback().getLastBricksGlow()->isLit());
    stepWithBallStill(10);
    ASSERT_TRUE(play->feedback().getLastBricksGlow()->isLit());
    std::vector<engine::Sprite*> lit = litCopies();
    ASSERT_EQ(lit.size(), bricks.size());
    for (size_t i = 0; i < lit.size(); ++i) {
        const engine::Rect copy = lit[i]->getWorldBoundingBox();
        const engine::Rect brick = bricks[i]->getWorldBoundingBox();
        EXPECT_NEAR(copy.origin.x, brick.origin.x, 0.5f);
        EXPECT_NEAR(copy.origin.y, brick.origin.y, 0.5f);
        EXPECT_NEAR(copy.size.width, brick.size.width, 0.5f);
    }
    // It pulses: its light changes over a swell.
    int low = 255, high = 0;
    for (int i = 0; i < 90; ++i) {
        stepWithBallStill(1);
        low = std::min(low, play->feedback().getLastBricksGlow()->opacityNow());
        high = std::max(high, play->feedback().getLastBricksGlow()->opacityNow());
    }
    EXPECT_GT(high, low + 40);
    EXPECT_LE(high, play::LastBricksGlow::PEAK_OPACITY);

    play->breakingBrick(bricks[0], play::BREAK_STRONG);
    stepWithBallStill(1);
    EXPECT_FALSE(play->feedback().getLastBricksGlow()->isLit());
    EXPECT_TRUE(litCopies().empty());
    stepWithBallStill(kQuietFrames + 5);
    EXPECT_TRUE(play->feedback().getLastBricksGlow()->isLit());
    EXPECT_EQ(litCopies().size(), bricks.size() - 1);
}

// A ball waiting on the paddle lights nothing, however long it waits.
TEST_F(Hints, NoGlowWhileTheBallRestsOnThePaddle) {
    start();
    harness->step(kQuietFrames * 2);
    EXPECT_FALSE(play->feedback().getLastBricksGlow()->isLit());
}

// The glow is drawing only: the bricks' bodies, the ball's flight and the random source
// are the same with it lit as without.
TEST_F(Hints, GlowChangesNothingOfPlay) {
    start();
    tapField();
    engine::seedRandom(99);
    const int expected = engine::randomInt(0, 1 << 30);
    engine::seedRandom(99);
    const std::vector<engine::Node*> bricks = breakable();
    std::vector<Vec2> before;
    for (engine::Node* b : bricks) before.push_back(b->getPosition());
    const size_t children = play->bricks().layer()->getChildren().size();
    stepWithBallStill(kQuietFrames + 30);
    ASSERT_TRUE(play->feedback().getLastBricksGlow()->isLit());
    EXPECT_EQ(engine::randomInt(0, 1 << 30), expected);
    EXPECT_EQ(play->bricks().layer()->getChildren().size(), children);
    for (size_t i = 0; i < bricks.size(); ++i) {
        EXPECT_EQ(bricks[i]->getPosition(), before[i]);
        EXPECT_TRUE(bricks[i]->getChildren().empty());
    }
}

// With aim on, the arrow stands over the resting ball, leaning with the drag as the launch
// will; the release goes where it pointed. Off, or once the ball flies, there is none.
TEST_F(Hints, ArrowShowsWhereTheReleaseSendsTheBall) {
    struct Case {
        float drag;
        float degrees;  // a drag of 0.15 x 768 leans 60
    };
    const Case cases[] = {{0.0f, 0.0f}, {57.6f, 30.0f}, {-115.2f, -60.0f}, {-20.0f, -10.4167f}};
    for (const Case& c : cases) {
        SCOPED_TRACE("drag " + std::to_string(c.drag));
        start();
        gm()->progress().setAimOn(true);
        harness->step(1);
        play::LaunchArrow* arrow = play->feedback().getLaunchArrow();
        ASSERT_NE(arrow, nullptr);
        EXPECT_TRUE(arrow->isVisible());
        EXPECT_NEAR(arrow->getRotation(), 0.0f, 1e-3f);
        const Vec2 p = play->getPaddle()->getPosition();
        harness->touchDown(p);
        harness->touchMove(p + Vec2(c.drag, 0));
        harness->step(1);
        EXPECT_TRUE(arrow->isVisible());
        EXPECT_NEAR(arrow->getRotation(), c.degrees, 0.01f);
        EXPECT_EQ(arrow->getPosition(), play->getHeldBalls().back()->getPosition());
        harness->touchUp(p + Vec2(c.drag, 0));
        const Vec2 v = ball()->getVelocity();
        EXPECT_NEAR(std::atan2(v.x, v.y) / kDegree, c.degrees, 0.01f);
        harness->step(1);
        EXPECT_FALSE(arrow->isVisible());
        harness.reset();
    }
    start();
    harness->step(1);
    EXPECT_FALSE(play->feedback().getLaunchArrow()->isVisible());
}

}  // namespace
