// Set-up and loading: walls and bricks sized to the screen, the brick count, the score
// bar, level files, the paddle's limits and the held ball.
#include "PlayFixture.h"
#include "engine/render/Layout.h"
#include "pieces/Brick.h"
#include "play/PlayConstants.h"

namespace {

using engine::Vec2;

// Level numbers count from 1 and file numbers from 0, with 39 files in the cycle, so the index is
// (level - 1) mod 39. Level 39 gives 38, level 40 gives 0 again, and level 79 gives 78 mod 39 = 0,
// which proves the wrap on a second round too.
TEST(LevelFiles, LevelNumberMapsToItsFileAndWrapsAfterTheLast) {
    const std::pair<int, const char*> cases[] = {
        {1, "Level_0.csb"},  {12, "Level_11.csb"}, {39, "Level_38.csb"},
        {40, "Level_0.csb"}, {41, "Level_1.csb"},  {79, "Level_0.csb"},
    };
    for (const auto& [level, file] : cases)
        EXPECT_EQ(FieldSetup::levelFileName(level), file) << level;
}

class Field : public PlayFixture {};

TEST_F(Field, TallScreenScalesWallsBricksAndStartsThePaddleAtAFifth) {
    // The width factor is the frame's aspect over that of 768 x 1024: (1080 / 1920) / (768 / 1024)
    // = 0.5625 / 0.75 = 0.75.
    start({.level = 1, .frame = {1080, 1920}});
    // Width factor 0.75, height factor 1.0.
    for (const char* wall : {"wall_0", "wall_1"}) {
        // The side walls take each factor on its own axis: thinner with the width, but still full
        // height.
        engine::Node* w = harness->find(wall);
        ASSERT_NE(w, nullptr);
        EXPECT_FLOAT_EQ(w->getScaleX(), 0.75f);
        EXPECT_FLOAT_EQ(w->getScaleY(), 1.0f);
        EXPECT_EQ(w->getTag(), TAG_WALL);
    }
    // The top wall takes the width factor on both axes, unlike the side walls, so it keeps its
    // proportions.
    engine::Node* top = harness->find("wall_2");
    EXPECT_FLOAT_EQ(top->getScaleX(), 0.75f);
    EXPECT_FLOAT_EQ(top->getScaleY(), 0.75f);
    EXPECT_FLOAT_EQ(play->getPaddle()->getPositionX(), 384.0f);
    // A fifth of the visible height: 1024 / 5 = 204.8.
    EXPECT_FLOAT_EQ(play->getPaddle()->getPositionY(), 204.8f);

    // A hand-made layer: the sizing rules by shape, the count without grey and decoration.
    const char* json =
        R"({"format":"tessellon-layout","version":1,"root":{"type":"node","name":"root",
      "size":{"width":768,"height":1024},"children":[
      {"type":"sprite","name":"brick_rectangle_blue_01level","frame":"ipad/brick/brick_rectangle_blue_01level.png","position":[100,500]},
      {"type":"sprite","name":"brick_square_pink_02level","frame":"ipad/brick/brick_square_pink_02level.png","position":[200,500]},
      {"type":"sprite","name":"brick_circle_green_03level","frame":"ipad/brick/brick_circle_green_03level.png","position":[300,500],"scale":[2,1],"rotation":30},
      {"type":"sprite","name":"brick_circle_grey","frame":"ipad/brick/brick_circle_grey.png","position":[400,500]},
      {"type":"sprite","name":"brick_stand_grey","frame":"ipad/brick/brick_stand_grey.png","position":[500,500]},
      {"type":"sprite","name":"flower","frame":"ipad/brick/brick_square_pink_02level.png","position":[600,500]}]}})";
    // The level's own bricks leave first, so the field holds the fixture's layer alone.
    play->bricks().layer()->removeFromParentAndCleanup(true);
    engine::Node* layer = engine::LayoutLoader::createNodeFromString(json, "fixture");
    ASSERT_NE(layer, nullptr);
    // Read after the old layer is gone and just before the new one is placed, so the difference is
    // what placing adds and does not depend on the level's own count.
    const int before = play->bricks().left();
    play->setup().placeBrickLayer(layer);
    EXPECT_EQ(play->bricks().left(), before + 3);  // grey bricks and decoration do not count
    struct Expect {
        const char* name;
        float sx, sy;
        const char* shape;
    };
    // Rectangles and the stand scale by width only, while squares and circles scale evenly. The
    // green circle is authored at 2 by 1 and ends at 2 * 0.75 = 1.5 on both axes: its x scale
    // counts and its y scale is dropped, so that it stays round for its circle body. The grey
    // pieces get bodies as well, though they are not counted.
    const Expect expected[] = {
        {"brick_rectangle_blue_01level", 0.75f, 1.0f, "box"},
        {"brick_square_pink_02level", 0.75f, 0.75f, "box"},
        {"brick_circle_green_03level", 1.5f, 1.5f, "circle"},
        {"brick_circle_grey", 0.75f, 0.75f, "circle"},
        {"brick_stand_grey", 0.75f, 1.0f, "box"},
    };
    for (const Expect& e : expected) {
        engine::Node* n = layer->getChildByName(e.name);
        ASSERT_NE(n, nullptr) << e.name;
        EXPECT_FLOAT_EQ(n->getScaleX(), e.sx) << e.name;
        EXPECT_FLOAT_EQ(n->getScaleY(), e.sy) << e.name;
        EXPECT_STREQ(n->getPhysicsBody()->shapeName(), e.shape) << e.name;
        EXPECT_EQ(n->getTag(), TAG_BRICK);
        EXPECT_EQ(n->getPhysicsBody()->getCategoryBitmask(), BRICK_MASK);
    }
    // The layout turned this circle by 30 degrees; placing it sets the rotation back to 0.
    EXPECT_FLOAT_EQ(layer->getChildByName("brick_circle_green_03level")->getRotation(), 0.0f);
    // The flower wears a square brick's picture and still gets no body, so the frame alone does
    // not make a node a brick.
    EXPECT_EQ(layer->getChildByName("flower")->getPhysicsBody(), nullptr);
}

TEST_F(Field, LevelCountsOnlyBreakableBricksAndShowsTheBar) {
    start({.level = 12});
    ASSERT_NE(play->bricks().layer(), nullptr);
    int breakable = 0;
    // Counts the bricks independently from their looks, to compare with the field's own number.
    // Each child of this level's layer must be a brick, so a piece without a look stops the test
    // before it is dereferenced.
    for (engine::Node* child : play->bricks().layer()->getChildren()) {
        const pieces::BrickLook* look = pieces::lookOf(child);
        ASSERT_NE(look, nullptr) << child->getName();
        EXPECT_EQ(child->getTag(), TAG_BRICK) << child->getName();
        breakable += look->grey() ? 0 : 1;
    }
    EXPECT_GT(breakable, 0);
    EXPECT_EQ(play->bricks().left(), breakable);
    EXPECT_TRUE(harness->logContains("load level: Level_11.csb"));
    EXPECT_EQ(harness->labelText("level"), "12");
    EXPECT_EQ(harness->labelText("highscore"), "0");
    EXPECT_EQ(harness->labelText("life"), "2");
    EXPECT_EQ(harness->labelText("score"), "0");
}

TEST_F(Field, PaddleStopsAtTheWallsInnerEdgesWithTheHeldBallOnIt) {
    start();
    Badle* paddle = play->getPaddle();
    // The limits hold for the paddle's centre, so its drawn half width, scale included, is added
    // to reach the edge that touches the wall.
    const float half = paddle->getContentSize().width * paddle->getScaleX() * 0.5f;
    engine::Node* right = harness->find("wall_0");
    engine::Node* left = harness->find("wall_1");
    const float rightInner =
        right->getPositionX() - right->getContentSize().width * right->getScaleX() * 0.5f;
    const float leftInner =
        left->getPositionX() + left->getContentSize().width * left->getScaleX() * 0.5f;
    // The held ball need not sit on the paddle's centre; the gap at the start is what both drags
    // have to keep.
    const float offset = ball()->getPositionX() - paddle->getPositionX();

    const Vec2 p = paddle->getPosition();
    harness->touchDown(p);
    // 2000 is far wider than the 768 field, so the paddle must be stopped by its limit and not by
    // the end of the drag.
    harness->touchMove(p + Vec2(2000, 0));
    EXPECT_FLOAT_EQ(paddle->getPositionX() + half, rightInner);
    EXPECT_NEAR(ball()->getPositionX() - paddle->getPositionX(), offset, 1e-3f);
    EXPECT_EQ(play->aim().launchDirection(), LAUNCH_RIGHT);
    harness->touchMove(p + Vec2(-2000, 0));
    EXPECT_FLOAT_EQ(paddle->getPositionX() - half, leftInner);
    EXPECT_NEAR(ball()->getPositionX() - paddle->getPositionX(), offset, 1e-3f);
    EXPECT_FLOAT_EQ(paddle->getPositionY(), p.y);
    EXPECT_EQ(play->aim().launchDirection(), LAUNCH_LEFT);

    // Longer paddle: the limits follow its width.
    play->powerUps().LongBadleAction();
    // Measured again because the power-up changed the paddle's width. A longer paddle has a larger
    // half, which moves both limits of its centre inward.
    const float longHalf = paddle->getContentSize().width * paddle->getScaleX() * 0.5f;
    EXPECT_FLOAT_EQ(play->getPaddleMinX(), leftInner + longHalf);
    EXPECT_FLOAT_EQ(play->getPaddleMaxX(), rightInner - longHalf);
}

struct LaunchCase {
    const char* name;
    float drag;      // 0: a tap
    float lastStep;  // a final small move after the drag
    int direction;
};

class Launch : public PlayFixture, public ::testing::WithParamInterface<LaunchCase> {};

TEST_P(Launch, ReleaseLaunchesTowardTheLastMove) {
    const LaunchCase& c = GetParam();
    start();
    dragAndRelease(c.drag, c.lastStep);
    // Velocity means something only once the ball has left the paddle, so a ball still held ends
    // the case here.
    ASSERT_TRUE(play->getHeldBalls().empty());
    const Vec2 v = ball()->getVelocity();
    const float s = 1024.0f / 2.0f;  // visible height / 2 at speed level 2
    EXPECT_TRUE(ball()->getFlyStatus());
    switch (c.direction) {
        case LAUNCH_UP:
            EXPECT_EQ(v, Vec2(0, s));
            break;
        case LAUNCH_RIGHT:
            EXPECT_FLOAT_EQ(v.x, s);
            break;
        case LAUNCH_LEFT:
            EXPECT_FLOAT_EQ(v.x, -s);
            break;
    }
    // A sideways launch has the full 512 across, and its upward part is checked as a range, 0.3 *
    // 512 = 153.6 to 512, not as one exact value.
    if (c.direction != LAUNCH_UP) {
        EXPECT_GE(v.y, 0.3f * s);
        EXPECT_LE(v.y, s);
    }
}

// The last case ends 77 to the right of where it began and still launches left: the latest move
// decides, not the total drag.
INSTANTIATE_TEST_SUITE_P(Directions, Launch,
                         ::testing::Values(LaunchCase{"Tap", 0, 0, LAUNCH_UP},
                                           LaunchCase{"DragRight", 80, 0, LAUNCH_RIGHT},
                                           LaunchCase{"DragRightThenLeft", 80, -3, LAUNCH_LEFT}),
                         [](const ::testing::TestParamInfo<LaunchCase>& p) {
                             return p.param.name;
                         });

TEST_F(Field, SpeedLevelSetsTheNewBallsFactor) {
    start();
    // Set before the ball is drawn, as the factor under test is the one a new ball starts with.
    gm()->progress().setSpeedLevel(3);
    play->drawBall();
    EXPECT_FLOAT_EQ(play->getBalls().back()->getSpeedFactor(), 1.25f);
    // The ball from the start of play and the one just drawn.
    EXPECT_EQ(play->getHeldBalls().size(), 2u);
    // Two held: each release launches the one held last.
    MyBall* last = play->getBalls().back().get();
    tapField();
    EXPECT_TRUE(last->getFlyStatus());
    EXPECT_FALSE(ball(0)->getFlyStatus());
}

}  // namespace

// A ball the paddle has pushed into a side wall comes back inside, moving inward, instead of
// flying on outside the field where it could never be lost.
TEST_F(Field, BallPushedIntoASideWallComesBackInside) {
    struct Case {
        const char* wall;
        float depth;  // how far past the wall's inner edge the centre is pushed
    };
    // A shallow push into each side, and one of 40 to cover a centre deep inside the wall.
    for (const Case c : {Case{"wall_0", 6.0f}, Case{"wall_1", 6.0f}, Case{"wall_0", 40.0f}}) {
        SCOPED_TRACE(std::string(c.wall) + " by " + std::to_string(c.depth));
        start();
        // The ball has to be in flight, since a held one would stay with the paddle.
        tapField();
        harness->step(2);
        engine::Node* wall = harness->find(c.wall);
        const bool right = std::string(c.wall) == "wall_0";
        // The wall's position is its centre. The inner edge lies half a width to the left of it
        // for the right wall and half a width to the right for the left wall.
        const float inner = wall->getPositionX() + (right ? -1.0f : 1.0f) *
                                                       wall->getContentSize().width *
                                                       wall->getScaleX() * 0.5f;
        MyBall* b = ball();
        b->setPosition(Vec2(inner + (right ? c.depth : -c.depth), 300.0f));
        // Still heading outward, so an inward velocity after the step can only come from the field
        // turning the ball round.
        b->getPhysicsBody()->setVelocity(Vec2(right ? 300.0f : -300.0f, -200.0f));
        // One frame is all the ball gets to be brought back.
        harness->step(1);
        const float radius = b->getContentSize().height * b->getScaleY() * 0.5f;
        const Vec2 v = b->getPhysicsBody()->getVelocity();
        if (right) {
            // The ball's edge may still overlap the wall by up to 10 units; the centre must be
            // back inside by its radius less that allowance.
            EXPECT_LE(b->getPositionX(), inner - radius + 10.0f);
            EXPECT_LT(v.x, 0.0f);
        } else {
            EXPECT_GE(b->getPositionX(), inner + radius - 10.0f);
            EXPECT_GT(v.x, 0.0f);
        }
        // The next start() builds its harness before the assignment would destroy the old one, so
        // the old one goes first and two never exist together.
        harness.reset();
    }
}
