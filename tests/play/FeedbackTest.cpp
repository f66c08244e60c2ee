// The feedback only the player sees: debris in the brick's colour, the points of a break
// rising from it, the glow of a lost ball and the bomb's shake. None of it may change play:
// it draws no random numbers, moves no body, and ends even under a result popup.
#include <algorithm>
#include <functional>
#include <iterator>

#include "PlayFixture.h"
#include "engine/core/Random.h"
#include "engine/render/Particles.h"
#include "engine/render/Sprite.h"
#include "engine/render/Widgets.h"
#include "game/CommonStorage.h"
#include "pieces/Brick.h"
#include "play/PlayConstants.h"

namespace {

using engine::Vec2;

class Feedback : public PlayFixture {
protected:
    // The first brick in play whose look passes `wanted`.
    engine::Node* brickWith(const std::function<bool(const pieces::BrickLook&)>& wanted) const {
        for (engine::Node* c : play->bricks().layer()->getChildren()) {
            const pieces::BrickLook* look = pieces::lookOf(c);
            if (c->getTag() == TAG_BRICK && look && wanted(*look)) return c;
        }
        return nullptr;
    }
    engine::Node* brickWithHits(int hits) const {
        return brickWith([hits](const pieces::BrickLook& l) { return l.hits == hits; });
    }
    // Texts of the labels the feedback put on the play layer (one level down).
    std::vector<std::string> risingTexts() const {
        std::vector<std::string> out;
        for (engine::Node* c : play->getChildren())
            for (engine::Node* g : c->getChildren())
                if (auto* l = dynamic_cast<engine::Label*>(g)) out.push_back(l->getString());
        return out;
    }
    engine::ParticleSystem* lastBurst() const {
        engine::ParticleSystem* last = nullptr;
        for (engine::Node* c : play->getChildren())
            if (auto* p = dynamic_cast<engine::ParticleSystem*>(c)) last = p;
        return last;
    }
    static engine::Color3B tint(const play::Rgb& c) { return {c.r, c.g, c.b}; }
};

// Each colour of the brick art gives its own debris colour; a grey brick (no colour) and
// an unknown colour fall back to grey.
TEST_F(Feedback, DebrisTakesTheBricksColour) {
    for (const char* colour : pieces::kBrickColours) {
        const auto* row = std::find_if(
            std::begin(play::BRICK_COLOUR_TINTS), std::end(play::BRICK_COLOUR_TINTS),
            [&](const play::ColourTint& t) { return std::string(t.colour) == colour; });
        ASSERT_NE(row, std::end(play::BRICK_COLOUR_TINTS)) << colour << " has no debris colour";
        EXPECT_EQ(PlayFeedback::brickTint(colour), tint(row->tint)) << colour;
    }
    EXPECT_EQ(PlayFeedback::brickTint(""), tint(play::BRICK_GREY_TINT));
    EXPECT_EQ(PlayFeedback::brickTint("brick_square_blue_03level"), tint(play::BRICK_GREY_TINT));

    // And the burst of a real break wears it.
    start({.level = 25});
    for (const char* colour : {"orange", "yellow", "violet"}) {
        engine::Node* brick =
            brickWith([&](const pieces::BrickLook& l) { return l.colour == colour; });
        ASSERT_NE(brick, nullptr) << colour;
        const engine::Color3B expected = PlayFeedback::brickTint(pieces::lookOf(brick)->colour);
        ball()->bigBall();
        contact(ball(), brick);
        ASSERT_NE(lastBurst(), nullptr);
        EXPECT_EQ(lastBurst()->getColor(), expected) << colour;
    }
}

// A ball's break shows "+100" rising from the brick; a big ball's break earns nothing and
// shows nothing. The label ends on time even when the break wins the level and the field
// stops under the win popup.
TEST_F(Feedback, PointsOfABreakRiseAndLeave) {
    start({.level = 25});
    engine::Node* last = brickWithHits(1);
    ASSERT_NE(last, nullptr);
    ball()->bigBall();
    contact(ball(), brickWithHits(3));
    EXPECT_TRUE(risingTexts().empty());
    ball()->normalBall(1.0f);

    // Every brick but one broken by a big ball, then the last one by a plain hit.
    for (engine::Node* c : std::vector<engine::Node*>(play->bricks().layer()->getChildren()))
        if (c != last && c->getTag() == TAG_BRICK && !pieces::isGrey(c))
            play->breakingBrick(c, 300);
    contact(ball(), last);
    ASSERT_STREQ(play->results().getStats().result, "win");
    EXPECT_EQ(risingTexts(), std::vector<std::string>{"+100"});
    harness->step(static_cast<int>(play::POINTS_SECONDS * 60) + 2);
    EXPECT_TRUE(risingTexts().empty());
}

// A lost ball leaves a glow at the bottom, under where it fell, that goes by itself.
TEST_F(Feedback, LostBallGlowsWhereItFell) {
    start();
    auto glows = [&] {
        std::vector<engine::Node*> out;
        for (engine::Node* c : play->getChildren())
            if (c->getLocalZOrder() == play::Z_FEEDBACK && !c->getChildren().empty() &&
                dynamic_cast<engine::Sprite*>(c->getChildren()[0]))
                out.push_back(c);
        return out;
    };
    MyBall* b = ball();
    b->setPosition(230, gm()->getOrigin().y - 1.0f);
    harness->step(1);
    ASSERT_EQ(glows().size(), 1u);
    EXPECT_NEAR(glows()[0]->getPositionX(), 230.0f, 0.01f);
    EXPECT_NEAR(glows()[0]->getPositionY(), gm()->getOrigin().y, 0.01f);
    EXPECT_EQ(effectCount("sound_ball_drop_lose.mp3"), 1);
    harness->step(static_cast<int>(play::BALL_LOST_SECONDS * 60) + 2);
    EXPECT_TRUE(glows().empty());
}

// The bomb shakes the picture of the field for a moment, unless the player asked for
// reduced motion; the bodies never move with it.
TEST_F(Feedback, BombShakesThePictureOnlyAndReduceMotionStopsIt) {
    for (int reduce : {0, 1}) {
        SCOPED_TRACE(reduce);
        harness.reset();  // one harness at a time
        start({.level = 3});
        CommonStorage::shareCommonStorage()->setIntegerByKey(KEY_REDUCE_MOTION, reduce);
        engine::Node* brick = brickWith([](const pieces::BrickLook&) { return true; });
        ASSERT_NE(brick, nullptr);
        ASSERT_NE(brick->getPhysicsBody(), nullptr);
        const Vec2 bodyBefore = brick->getPhysicsBody()->getPosition();
        play->powerUps().BombAction();
        float largest = 0.0f;
        for (int i = 0; i < 20; ++i) {
            harness->step(1);
            largest = std::max(
                largest, std::fabs(play->getDrawOffset().x) + std::fabs(play->getDrawOffset().y));
            EXPECT_EQ(brick->getPhysicsBody()->getPosition(), bodyBefore);
            EXPECT_EQ(play->getPosition(), Vec2());
        }
        if (reduce)
            EXPECT_EQ(largest, 0.0f);
        else
            EXPECT_GT(largest, 2.0f);
        harness->step(30);
        EXPECT_EQ(play->getDrawOffset(), Vec2());
    }
}

// The feedback takes nothing from the seeded random source, so a run with it is the run
// without it.
TEST_F(Feedback, DrawsNoRandomNumbers) {
    start({.level = 1, .mode = MODE_ENDLESS});
    engine::seedRandom(42);
    const int expected = engine::randomInt(0, 1 << 30);
    engine::seedRandom(42);
    play->feedback().showPoints(Vec2(300, 600), 100);
    play->feedback().showBallLost(300);
    play->feedback().shakeField();
    play->feedback().announceLevel();
    EXPECT_EQ(engine::randomInt(0, 1 << 30), expected);
}

}  // namespace
