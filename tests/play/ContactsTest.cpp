// The contact dispatch: ball and paddle in both shape orders, brick damage and points,
// grey bricks, bullets and shield pieces.
#include <algorithm>
#include <optional>

#include "PlayFixture.h"
#include "engine/render/Sprite.h"
#include "pieces/Brick.h"
#include "play/PlayConstants.h"

namespace {

using engine::Vec2;

struct PaddleCase {
    const char* name;
    bool magnet;
    bool ballFirst;
    Vec2 velocityAfter;  // (m = 100 on a 3:4 frame is the minimum horizontal speed)
    Vec2 savedAfter;
    size_t held;
};

class BallPaddleContact : public PlayFixture, public ::testing::WithParamInterface<PaddleCase> {};

TEST_P(BallPaddleContact, CorrectsOrCatchesByShapeOrder) {
    const PaddleCase& c = GetParam();
    start();
    MyBall* b = ball();
    b->setFlyStatus(true);
    harness->touchDown(play->getPaddle()->getPosition());
    harness->touchUp(play->getPaddle()->getPosition());  // the held ball leaves the list
    b->setVelocity(Vec2(20, -400));
    if (c.magnet) play->powerUps().MagnetAction(25.0f);
    harness->audio().clear();

    if (c.ballFirst)
        contact(b, play->getPaddle());
    else
        contact(play->getPaddle(), b);

    EXPECT_EQ(b->getVelocity(), c.velocityAfter);
    EXPECT_EQ(b->getSavedVelocity(), c.savedAfter);
    EXPECT_EQ(play->getHeldBalls().size(), c.held);
    EXPECT_EQ(b->getFlyStatus(), !c.magnet);
    EXPECT_EQ(effectCount("sound_pad.mp3"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    BothOrders, BallPaddleContact,
    ::testing::Values(
        PaddleCase{"BallFirstNoMagnet", false, true, Vec2(100, -400), Vec2(0, 0), 0},
        PaddleCase{"PaddleFirstNoMagnet", false, false, Vec2(100, -400), Vec2(0, 0), 0},
        // The ball's correction runs first, so the catch remembers the corrected velocity.
        PaddleCase{"BallFirstMagnet", true, true, Vec2(0, 0), Vec2(100, -400), 1},
        // The catch runs first: the correction then finds the ball at rest.
        PaddleCase{"PaddleFirstMagnet", true, false, Vec2(0, 0), Vec2(20, -400), 1}),
    [](const ::testing::TestParamInfo<PaddleCase>& p) { return p.param.name; });

class Contacts : public PlayFixture {
protected:
    // A breakable brick of the loaded layer, turned into the kind a test needs.
    engine::Sprite* brickAs(const std::string& name) {
        const std::optional<pieces::BrickLook> look = pieces::parseBrickName(name);
        EXPECT_TRUE(look.has_value()) << name;
        if (!look) return nullptr;
        for (engine::Node* child : play->bricks().layer()->getChildren()) {
            auto* sprite = dynamic_cast<engine::Sprite*>(child);
            if (!sprite || child->getTag() != TAG_BRICK || pieces::isGrey(child)) continue;
            pieces::restyle(sprite, *look);
            return sprite;
        }
        return nullptr;
    }
    static engine::Rect frameRect(const std::string& frame) {
        const engine::SpriteFrame* f =
            engine::SpriteFrameCache::instance().getSpriteFrameByName(frame);
        return f ? f->rect : engine::Rect();
    }
};

// A brick of n hits steps down n - 1 times (50 points each, the picture of the hits left,
// the scale kept) and breaks on the n-th hit (100 points), for every count the art has.
TEST_F(Contacts, BrickOfEveryHitCountTakesThatManyHits) {
    for (int hits = 1; hits <= pieces::kBrickMaxHits; ++hits) {
        SCOPED_TRACE(hits);
        harness.reset();  // one harness at a time
        start();
        engine::Sprite* brick = brickAs(pieces::brickName({"square", "blue", hits}));
        ASSERT_NE(brick, nullptr);
        engine::RefPtr<engine::Sprite> keep(brick);
        const int left = play->bricks().left();
        const Vec2 scale(brick->getScaleX(), brick->getScaleY());
        harness->step(30);  // let a pulse of an earlier hit end between hits
        for (int remaining = hits - 1; remaining >= 1; --remaining) {
            contact(ball(), brick);
            const int score = 50 * (hits - remaining);
            EXPECT_EQ(play->results().getScore(), score);
            ASSERT_NE(pieces::lookOf(brick), nullptr);
            EXPECT_EQ(pieces::lookOf(brick)->hits, remaining);
            const std::string frame = pieces::brickFrame({"square", "blue", remaining});
            EXPECT_EQ(brick->getTextureRect(), frameRect(frame)) << frame;
            EXPECT_EQ(harness->labelText("score"), std::to_string(score));
            harness->step(30);
            EXPECT_FLOAT_EQ(brick->getScaleX(), scale.x);  // the pulse returned to the scale
        }
        EXPECT_NE(brick->getParent(), nullptr);
        contact(ball(), brick);
        EXPECT_EQ(play->results().getScore(), 50 * (hits - 1) + 100);
        EXPECT_EQ(brick->getParent(), nullptr);
        EXPECT_EQ(play->bricks().left(), left - 1);
    }
}

// A count above the art's steps still takes its hits; a step without a picture keeps
// the one the brick shows and says so in the log.
TEST_F(Contacts, HitsBeyondTheArtsStepsKeepThePictureAndSaySo) {
    start();
    const int hits = pieces::kBrickMaxHits + 2;
    engine::Sprite* brick = brickAs(pieces::brickName({"circle", "green", hits}));
    ASSERT_NE(brick, nullptr);
    const engine::Rect before = brick->getTextureRect();
    EXPECT_TRUE(play->BrickDownLevel(brick));
    EXPECT_EQ(pieces::lookOf(brick)->hits, hits - 1);
    EXPECT_EQ(brick->getTextureRect(), before);
    const std::string missing = pieces::brickFrame({"circle", "green", hits - 1});
    const auto& lines = harness->logLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.find(missing) != std::string::npos;
    })) << missing;
    EXPECT_TRUE(play->BrickDownLevel(brick));  // down to the art's top step: its picture
    EXPECT_EQ(brick->getTextureRect(),
              frameRect(pieces::brickFrame({"circle", "green", hits - 2})));
}

TEST_F(Contacts, BigBallAndBulletBreakAtOnceForNothing) {
    start();
    engine::Sprite* first = brickAs("brick_square_pink_03level");
    ASSERT_NE(first, nullptr);
    engine::RefPtr<engine::Sprite> keepFirst(first);
    const int left = play->bricks().left();
    ball()->bigBall();
    contact(ball(), first);
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_EQ(play->results().getScore(), 0);
    EXPECT_EQ(play->bricks().left(), left - 1);

    engine::Sprite* second = brickAs("brick_square_pink_03level");
    engine::RefPtr<engine::Sprite> keepSecond(second);
    engine::Sprite* bullet =
        engine::Sprite::createWithSpriteFrameName("ipad/images/item_bullet_active.png");
    ASSERT_NE(bullet, nullptr);
    bullet->setTag(TAG_BULLET);
    play->addChild(bullet, 6);
    contact(second, bullet);
    EXPECT_EQ(second->getParent(), nullptr);
    EXPECT_EQ(bullet->getParent(), nullptr);
    EXPECT_EQ(play->results().getScore(), 0);
    EXPECT_EQ(play->bricks().left(), left - 2);
}

// A broken brick's burst leaves the field once its last particle has died: an endless game
// breaks bricks for hours, and finished bursts would pile up on the play layer.
TEST_F(Contacts, BrokenBricksBurstLeavesTheFieldWhenItHasRunOut) {
    start();
    auto bursts = [&] {
        int n = 0;
        for (engine::Node* c : play->getChildren())
            n += std::string(c->typeName()) == "particles" ? 1 : 0;
        return n;
    };
    const int before = bursts();
    ball()->bigBall();
    contact(ball(), brickAs("brick_square_pink_03level"));
    EXPECT_EQ(bursts(), before + 1);
    harness->step(60);  // 0.06 s of emission, at most 0.6 s of life
    EXPECT_EQ(bursts(), before);
}

TEST_F(Contacts, GreyBrickOnlyPulsesAndStopsBullets) {
    start();
    engine::Sprite* grey = brickAs("brick_rectangle_grey");
    ASSERT_NE(grey, nullptr);
    const int left = play->bricks().left();
    harness->audio().clear();
    harness->find("score");
    dynamic_cast<engine::Label*>(harness->find("score"))->setString("untouched");

    contact(grey, ball());
    EXPECT_EQ(effectCount("sound_wall.mp3"), 1);
    EXPECT_NE(grey->getActionByTag(999), nullptr);
    EXPECT_EQ(harness->labelText("score"), "untouched");  // no refresh for a grey hit

    engine::Sprite* bullet =
        engine::Sprite::createWithSpriteFrameName("ipad/images/item_bullet_active.png");
    bullet->setTag(TAG_BULLET);
    play->addChild(bullet, 6);
    contact(bullet, grey);
    EXPECT_EQ(bullet->getParent(), nullptr);
    EXPECT_NE(grey->getParent(), nullptr);
    EXPECT_EQ(play->bricks().left(), left);
    EXPECT_EQ(play->results().getScore(), 0);
}

TEST_F(Contacts, TopWallTakesBulletsAndShieldPiecesGoOnABallTouch) {
    start();
    engine::Node* top = harness->find("wall_2");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->getTag(), TAG_TOP_WALL);
    engine::Sprite* bullet =
        engine::Sprite::createWithSpriteFrameName("ipad/images/item_bullet_active.png");
    bullet->setTag(TAG_BULLET);
    play->addChild(bullet, 6);
    contact(top, bullet);
    EXPECT_EQ(bullet->getParent(), nullptr);

    play->powerUps().ScurityAction();
    engine::Node* shield = play->getChildByName("scurity");
    ASSERT_NE(shield, nullptr);
    const size_t pieces = shield->getChildrenCount();
    engine::Node* piece = shield->getChildren().front();
    EXPECT_EQ(piece->getTag(), TAG_SHIELD);
    contact(ball(), piece);
    EXPECT_EQ(shield->getChildrenCount(), pieces - 1);
}

}  // namespace
