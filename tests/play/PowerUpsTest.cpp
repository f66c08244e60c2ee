// Power-ups: the drop roll, falling and caught items, and every effect with its timer.
#include <map>

#include "PlayFixture.h"
#include "engine/core/Random.h"
#include "engine/render/Particles.h"
#include "engine/render/Sprite.h"
#include "powerups/ItemKinds.h"
#include "powerups/PowerUpConstants.h"

namespace {

using engine::Vec2;

constexpr int kFramesPerSecond = 60;

// Fixture shared by the tests below. They feed item kinds straight into the catch handler and then
// step frames, so what is checked is the effect and its timer, without having to steer a paddle
// under a falling item.
class PowerUps : public PlayFixture {
protected:
    // The added half rounds to the nearest frame. 9.9 s has to give 594 frames, but 9.9f is stored
    // slightly below 9.9, so a bare cast could drop to 593 and shift the tight checks around a
    // timer's end.
    void seconds(float s) { harness->step(static_cast<int>(s * kFramesPerSecond + 0.5f)); }
    // Looks are compared by their rectangle in the sprite sheet. An unknown frame name gives an
    // empty rectangle instead of a null dereference.
    static engine::Rect frameRect(const std::string& frame) {
        const engine::SpriteFrame* f =
            engine::SpriteFrameCache::instance().getSpriteFrameByName(frame);
        return f ? f->rect : engine::Rect();
    }
    // The loop keeps overwriting the result, so the last match in child order is returned, which
    // the tests use to get the item or bullet added most recently. Null when nothing carries the
    // tag.
    engine::Node* lastChildWithTag(int tag) const {
        engine::Node* found = nullptr;
        for (engine::Node* c : play->getChildren())
            if (c->getTag() == tag) found = c;
        return found;
    }
};

TEST(DropRoll, OddsOverSixtyThousandRolls) {
    // One roll in DROP_ROLL_MAX picks a row of the table; one of GOLD_ROLL_MAX + 1 of the
    // rest drops a coin. Each count is binomial: five standard deviations bound a correct
    // roll for any seed (a miss has odds below 1 in a million per count), while a table off
    // by a single slot misses by some 30 of them with today's twelve kinds.
    engine::seedRandom(20261222);
    constexpr int n = 60000;
    const double table = 1.0 / powerups::DROP_ROLL_MAX;
    // The table's share is split evenly over its rows, which assumes that a kind does not occur in
    // two rows.
    const double perRow = table / static_cast<double>(powerups::dropTable().size());
    const double coinRoll = (1.0 - table) / (powerups::GOLD_ROLL_MAX + 1);
    const double nothing = (1.0 - table) - coinRoll;
    std::map<int, int> counts;
    for (int i = 0; i < n; ++i) ++counts[PowerUpState::rollItemKind()];
    // A count passes when it lies within five standard deviations of n * p. For example, p = 0.01
    // gives a mean of 600 and a deviation of about 24.4, so counts from 479 to 721 pass.
    const auto within = [](int count, double p) {
        const double mean = n * p;
        const double sd = std::sqrt(n * p * (1.0 - p));
        return std::abs(count - mean) <= 5.0 * sd;
    };
    for (int kind : powerups::dropTable()) {
        // Gold can come up in two ways, by its own table row and by the separate coin roll, so its
        // two chances add up.
        const double p = perRow + (kind == ITEM_GOLD ? coinRoll : 0.0);
        EXPECT_TRUE(within(counts[kind], p)) << itemKindName(kind) << " " << counts[kind];
    }
    EXPECT_TRUE(within(counts[ITEM_NONE], nothing)) << counts[ITEM_NONE];
    // The lookups above have already inserted the table's kinds and ITEM_NONE, with zero if they
    // were not rolled. A larger size therefore means a rolled kind outside the table, and a
    // smaller one a repeated row.
    EXPECT_EQ(counts.size(), powerups::dropTable().size() + 1);  // every kind and nothing
}

TEST_F(PowerUps, ItemFallsOutOnTimeUnlessCaughtFirst) {
    start();
    // Uncaught: y / visible height x 7 s, then gone.
    const float y = 1024.0f * 3.0f / 7.0f;  // 3 s of fall
    ASSERT_TRUE(play->powerUps().dropItem(ITEM_LIFE, Vec2(200, y)));
    // The reference keeps the node alive after the field drops it, so that getParent() can still
    // be asked once the item is gone.
    engine::RefPtr<engine::Node> falling(lastChildWithTag(ITEM_LIFE));
    ASSERT_TRUE(falling);
    const engine::PhysicsBody* body = falling->getPhysicsBody();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->getCategoryBitmask(), ITEM_CATEGORY_MASK);
    EXPECT_EQ(body->getCollisionBitmask(), ITEM_COLLISION_MASK);
    EXPECT_EQ(body->getContactTestBitmask(), CONTACT_TEST_MASK);
    // The body is 80 percent of the drawn width, so the item's scale has to be part of the
    // expected value.
    EXPECT_NEAR(body->getShapeSize().width,
                falling->getContentSize().width * falling->getScaleX() * 0.8f, 0.01f);
    // Three seconds are 180 frames. The item must still be there after 178 and be gone after 181,
    // which leaves a small margin for the frame on which the fall ends.
    harness->step(3 * kFramesPerSecond - 2);
    EXPECT_NE(falling->getParent(), nullptr);
    harness->step(3);
    EXPECT_EQ(falling->getParent(), nullptr);

    // Caught on the way: removed at once, and the fall's own removal never comes.
    ASSERT_TRUE(play->powerUps().dropItem(ITEM_LIFE, Vec2(200, y)));
    engine::RefPtr<engine::Node> caught(lastChildWithTag(ITEM_LIFE));
    seconds(1.0f);
    play->BadleColision(ITEM_LIFE, caught.get());
    EXPECT_EQ(caught->getParent(), nullptr);
    EXPECT_EQ(caught->getNumberOfRunningActions(), 0u);
    // Five seconds after the drop, well past the three that the fall would have taken, so a
    // leftover removal action would have run by now.
    seconds(4.0f);
    EXPECT_EQ(caught->getParent(), nullptr);
    // The game starts with one spare life, so 2 lives and 100 points show that the caught heart
    // counted once and the one that fell out gave nothing.
    EXPECT_EQ(play->results().getLives(), 2);
    EXPECT_EQ(play->results().getScore(), 100);
    EXPECT_EQ(play->results().getStats().itemsCaught.at("heart"), 1);
}

TEST_F(PowerUps, CatchSoundsAndPoints) {
    start();
    const int gold = gm()->progress().getGold();
    struct Case {
        int kind;
        const char* sound;
        int points;
    };
    const Case cases[] = {
        {ITEM_GOLD, "getItem.mp3", 50},
        {ITEM_LONG_BADLE, "getItem.mp3", 100},
        {ITEM_NONE, nullptr, 0},
        {9, nullptr, 0},  // no kind
    };
    for (const Case& c : cases) {
        const int before = play->results().getScore();
        harness->audio().clear();
        // No item node is passed; the kind alone selects the effect, the sound and the points.
        play->BadleColision(c.kind, nullptr);
        EXPECT_EQ(play->results().getScore() - before, c.points) << c.kind;
        // The sound column serves as a yes or no: the log was cleared just before the catch, so
        // the count is exactly 1 or 0.
        EXPECT_EQ(effectCount("getItem.mp3"), c.sound ? 1 : 0) << c.kind;
    }
    EXPECT_EQ(gm()->progress().getGold(), gold + 1);
    // The rows share one game, so the label shows their sum: 50 + 100 + 0 + 0.
    EXPECT_EQ(harness->labelText("score"), "150");
}

TEST_F(PowerUps, ThreeBallsCloneABigFlyingBallOneFrameLater) {
    start();
    tapField();
    harness->step(1);
    // Big is applied before the clones exist, so they can have the big state only by copying it
    // from the flying ball.
    play->powerUps().BigBallAction();
    play->BadleColision(ITEM_MANTA, nullptr);
    EXPECT_EQ(play->getBalls().size(), 1u);  // not inside the catch
    harness->step(1);
    ASSERT_EQ(play->getBalls().size(), 3u);
    EXPECT_TRUE(play->getHeldBalls().empty());
    // Ball 0 is the original; the clones follow it in the list, the left one first.
    const float xs[2] = {ball(1)->getVelocity().x, ball(2)->getVelocity().x};
    EXPECT_LT(xs[0], 0.0f);  // up-left
    EXPECT_GT(xs[1], 0.0f);  // up-right
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(ball(i)->getBallState(), BALL_BIG);
        EXPECT_TRUE(ball(i)->getFlyStatus());
        EXPECT_GT(ball(i)->getVelocity().y, 0.0f);
        // The single child is the particle trail of a big ball; the restore further down has to
        // remove it again.
        ASSERT_EQ(ball(i)->getChildrenCount(), 1u);
        EXPECT_STREQ(ball(i)->getChildren().front()->typeName(), "particles");
        EXPECT_EQ(ball(i)->getTextureRect(), frameRect(MyBall::FRAME_BIG));
    }
    // The shared restore returns the clones too (the balls are stopped so none is lost).
    for (size_t i = 0; i < 3; ++i) ball(i)->setVelocity(Vec2(0, 0));
    seconds(25.0f);
    for (size_t i = 0; i < play->getBalls().size(); ++i) {
        EXPECT_EQ(ball(i)->getBallState(), BALL_NORMAL);
        EXPECT_EQ(ball(i)->getChildrenCount(), 0u);
    }
}

// A ball that has not been launched gives clones that are held as well. A tap then releases one
// held ball at a time, so the count goes 3, 2, 1, 0.
TEST_F(PowerUps, ThreeBallsOfARestingBallWaitOnThePaddle) {
    start();
    play->BadleColision(ITEM_MANTA, nullptr);
    harness->step(1);
    ASSERT_EQ(play->getBalls().size(), 3u);
    ASSERT_EQ(play->getHeldBalls().size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(ball(i)->getVelocity(), Vec2(0, 0));
    for (size_t left = 3; left > 0; --left) {
        tapField();
        harness->step(1);
        EXPECT_EQ(play->getHeldBalls().size(), left - 1);
    }
}

TEST_F(PowerUps, ThreeBallsWithNoBallInPlayDoNothing) {
    start();
    play->BadleColision(ITEM_MANTA, nullptr);
    // The bomb goes off after the catch but before the next frame, so the postponed cloning runs
    // when there is no ball left to copy.
    play->powerUps().BombAction();
    harness->step(1);
    EXPECT_TRUE(play->getBalls().empty());
}

// The paddle has one look but two independent timers. The magnet is caught at 0 s and runs 25 s;
// the bullet is caught at 5 s and runs 10 s, so it ends at 15 s, inside the magnet's time.
TEST_F(PowerUps, MagnetAndBulletLooksReplaceEachOtherWhileTheModesKeepTheirTimes) {
    start();
    Badle* paddle = play->getPaddle();
    play->BadleColision(ITEM_MAGNET, nullptr);
    EXPECT_TRUE(play->powerUps().magnetOn());
    EXPECT_EQ(paddle->getTextureRect(), frameRect(Badle::FRAME_MAGNET));
    EXPECT_TRUE(harness->logContains("setMagnet"));
    seconds(5.0f);
    play->BadleColision(ITEM_BULLET, nullptr);
    EXPECT_TRUE(paddle->getIsBullet());
    EXPECT_FALSE(paddle->getIsMagnet());
    EXPECT_EQ(paddle->getTextureRect(), frameRect(Badle::FRAME_BULLET));
    EXPECT_TRUE(play->powerUps().magnetOn());  // the look changed, not the mode

    seconds(9.9f);  // 14.9 s
    EXPECT_TRUE(play->powerUps().bulletOn());
    EXPECT_TRUE(paddle->getIsBullet());
    seconds(0.2f);  // 15.1 s
    EXPECT_FALSE(play->powerUps().bulletOn());
    EXPECT_FALSE(paddle->getIsBullet());
    // When the bullet mode ends the paddle goes to the normal look, not back to the magnet look,
    // although the magnet mode runs on for ten more seconds.
    EXPECT_EQ(paddle->getTextureRect(), frameRect(Badle::FRAME_NORMAL));
    EXPECT_TRUE(play->powerUps().magnetOn());
    seconds(9.8f);  // 24.9 s
    EXPECT_TRUE(play->powerUps().magnetOn());
    seconds(0.2f);  // 25.1 s
    EXPECT_FALSE(play->powerUps().magnetOn());
    EXPECT_TRUE(harness->logContains("remove Magnet"));
}

TEST_F(PowerUps, SecondCatchRestartsTheTimeFromItself) {
    start();
    struct Case {
        int kind;
        // A pointer to the query for the mode, so that one loop can check both kinds.
        bool (PowerUpState::*on)() const;
        float again, total;
    };
    // The total is the time of the second catch plus one full duration: 5 + 10 for the bullet and
    // 20 + 25 for the magnet. Time left over from the first catch is not added.
    const Case cases[] = {
        {ITEM_BULLET, &PowerUpState::bulletOn, 5.0f, 15.0f},
        {ITEM_MAGNET, &PowerUpState::magnetOn, 20.0f, 45.0f},
    };
    for (const Case& c : cases) {
        play->BadleColision(c.kind, nullptr);
        seconds(c.again);
        play->BadleColision(c.kind, nullptr);
        // Checks 0.1 s before and 0.1 s after the expected end. For the bullet that is 9.9 s and
        // 10.1 s after the second catch.
        seconds(c.total - c.again - 0.1f);
        EXPECT_TRUE((play->powerUps().*c.on)()) << c.kind;
        seconds(0.2f);
        EXPECT_FALSE((play->powerUps().*c.on)()) << c.kind;
    }
    // Big, then fast 20 s later: normal 45 s after the first.
    play->BadleColision(ITEM_BIG_BALL, nullptr);
    seconds(20.0f);
    // Ball effects share one restore timer. If the big ball's own 25 s still counted, the ball
    // would turn normal 5 s after this catch; instead it stays fast for a full 25 s.
    play->BadleColision(ITEM_FAST_BALL, nullptr);
    seconds(24.9f);
    EXPECT_EQ(ball()->getBallState(), BALL_FAST);
    seconds(0.2f);
    EXPECT_EQ(ball()->getBallState(), BALL_NORMAL);
    EXPECT_FALSE(play->powerUps().hasBallEffect());
}

TEST_F(PowerUps, EveryReleaseInTheBulletModeFiresOneBullet) {
    start();
    play->powerUps().BulletAction();
    for (int i = 1; i <= 5; ++i) {
        tapField();
        harness->step(1);
        // The first tap also launches the ball, yet it fires a bullet like the later ones.
        EXPECT_EQ(childrenWithTag(TAG_BULLET), i);
    }
    engine::Node* bullet = lastChildWithTag(TAG_BULLET);
    EXPECT_STREQ(bullet->getPhysicsBody()->shapeName(), "box");
    // A bullet has the category of a ball, so contact code that looks at the category alone treats
    // it as one.
    EXPECT_EQ(bullet->getPhysicsBody()->getCategoryBitmask(), BALL_CATEGORY_MASK);
    seconds(10.0f);
    // Counted after the mode has run out. Comparing with this number instead of zero keeps the
    // check independent of how many earlier bullets are still around.
    const int before = childrenWithTag(TAG_BULLET);
    tapField();
    harness->step(1);
    EXPECT_EQ(childrenWithTag(TAG_BULLET), before);
}

// spareLives is the number of spare lives before the bomb under test, and labelAfter is the life
// label right after it goes off.
struct BombCase {
    const char* name;
    int spareLives;
    const char* labelAfter;
};

// The base fixture is already a test class, so only the parameter interface is mixed in.
class Bomb : public PowerUps, public ::testing::WithParamInterface<BombCase> {};

TEST_P(Bomb, BlowsUpPaddleAndBallsAndEndsEveryEffect) {
    const BombCase& c = GetParam();
    start();
    // A bomb costs one life, and 130 frames are enough for a new paddle to appear. The game starts
    // with one spare life, so the loop is skipped for OneSpare and runs once for NoneSpare.
    while (play->results().getLives() > c.spareLives)
        play->powerUps().BombAction(), harness->step(130);
    tapField();
    play->BadleColision(ITEM_MAGNET, nullptr);
    play->BadleColision(ITEM_BULLET, nullptr);
    play->BadleColision(ITEM_SLOW_BALL, nullptr);
    // A second ball, so that the bomb has more than one to remove.
    play->drawBall();
    // Saved now because the paddle is gone after the bomb; the blast has to appear at this spot.
    const Vec2 at = play->getPaddle()->getPosition();
    const int score = play->results().getScore();
    harness->audio().clear();

    play->BadleColision(ITEM_BOMB, nullptr);
    EXPECT_EQ(effectCount("bomb.mp3"), 1);
    EXPECT_EQ(play->results().getScore(), score);
    EXPECT_EQ(play->getPaddle(), nullptr);
    EXPECT_TRUE(play->getBalls().empty());
    EXPECT_TRUE(play->getHeldBalls().empty());
    EXPECT_FALSE(play->powerUps().magnetOn());
    EXPECT_FALSE(play->powerUps().bulletOn());
    EXPECT_FALSE(play->powerUps().hasBallEffect());
    EXPECT_EQ(harness->labelText("life"), c.labelAfter);
    engine::Node* blast = nullptr;
    for (engine::Node* n : play->getChildren())
        if (std::string(n->typeName()) == "particles") blast = n;
    ASSERT_NE(blast, nullptr);
    EXPECT_EQ(blast->getPosition(), at);
    // Holds the blast past its removal, so that its parent can be checked below.
    engine::RefPtr<engine::Node> keepBlast(blast);

    // Without a paddle, touches do nothing, not even the starting items.
    gm()->session().setFirstitem({ITEM_LIFE, ITEM_NONE, ITEM_NONE});
    harness->touchDown(at);
    harness->touchMove(at + Vec2(50, 0));
    harness->touchUp(at + Vec2(50, 0));
    // The paddle comes back about two seconds, or 120 frames, after the blast: still missing after
    // 118 and there after 122 if a life was left.
    harness->step(118);
    EXPECT_EQ(play->getPaddle(), nullptr);
    EXPECT_EQ(keepBlast->getParent(), nullptr);  // the finished blast has left the field
    EXPECT_EQ(gm()->session().getFirstitem().size(), 3u);
    harness->step(4);
    if (c.spareLives > 0) {
        ASSERT_NE(play->getPaddle(), nullptr);
        EXPECT_EQ(play->getPaddle()->getstatus(), PADDLE_NORMAL);
        EXPECT_FLOAT_EQ(play->getPaddle()->getScaleX(), 1.0f);
        EXPECT_EQ(play->getHeldBalls().size(), 1u);
        EXPECT_STREQ(play->results().getStats().result, "running");
    } else {
        EXPECT_STREQ(play->results().getStats().result, "over");
    }
}

// The label shows the spare lives plus one. With one spare it drops from 2 to 1; with none it
// still reads 1 right after the blast, and the results turn to "over" later.
INSTANTIATE_TEST_SUITE_P(SpareLives, Bomb,
                         ::testing::Values(BombCase{"OneSpare", 1, "1"},
                                           BombCase{"NoneSpare", 0, "1"}),
                         [](const ::testing::TestParamInfo<BombCase>& p) { return p.param.name; });

TEST_F(PowerUps, SecondShieldReplacesTheFirstWhole) {
    start();
    play->BadleColision(ITEM_SCURITY, nullptr);
    EXPECT_EQ(play->getChildByName("scurity"), nullptr);  // the next frame, not in the catch
    harness->step(1);
    engine::Node* first = play->getChildByName("scurity");
    ASSERT_NE(first, nullptr);
    const size_t pieces = first->getChildrenCount();
    // At least two pieces are needed, so that the first shield is damaged but still standing when
    // the second is caught.
    ASSERT_GT(pieces, 1u);
    contact(first->getChildren().front(), ball());
    EXPECT_EQ(first->getChildrenCount(), pieces - 1);

    play->BadleColision(ITEM_SCURITY, nullptr);
    harness->step(1);
    int shields = 0;
    // A lookup by name returns a single node, so the children are counted to find a first shield
    // left behind.
    for (engine::Node* c : play->getChildren()) shields += c->getName() == "scurity" ? 1 : 0;
    EXPECT_EQ(shields, 1);
    engine::Node* second = play->getChildByName("scurity");
    EXPECT_NE(second, first);
    EXPECT_EQ(second->getChildrenCount(), pieces);
    for (engine::Node* piece : second->getChildren()) {
        EXPECT_EQ(piece->getTag(), TAG_SHIELD);
        EXPECT_EQ(piece->getPhysicsBody()->getCategoryBitmask(), BRICK_MASK);
    }
}

TEST_F(PowerUps, LifeStopsAtFourSpare) {
    start();
    // One spare life at the start plus three gives exactly the limit of 4, so the catch below is
    // the one that is refused. It still earns its 100 points.
    for (int i = 0; i < 3; ++i) play->powerUps().LifeAction();
    EXPECT_EQ(play->results().getLives(), 4);
    EXPECT_EQ(harness->labelText("life"), "5");
    play->BadleColision(ITEM_LIFE, nullptr);
    EXPECT_EQ(play->results().getLives(), 4);
    EXPECT_EQ(harness->labelText("life"), "5");
    EXPECT_EQ(play->results().getScore(), 100);
}

TEST_F(PowerUps, FirstReleaseAppliesTheStartingItemsOnce) {
    start();
    gm()->session().setFirstitem({ITEM_LIFE, ITEM_BULLET, ITEM_NONE});
    harness->audio().clear();
    tapField();
    harness->step(1);
    EXPECT_EQ(play->results().getLives(), 2);
    EXPECT_EQ(play->results().getScore(), 200);
    EXPECT_EQ(effectCount("getItem.mp3"), 2);
    // The starting items are applied before the same release fires, so the bullet mode just gained
    // already shoots once. The score of 200 comes from two items; ITEM_NONE adds nothing.
    EXPECT_EQ(childrenWithTag(TAG_BULLET), 1);
    EXPECT_TRUE(ball()->getFlyStatus());
    EXPECT_TRUE(gm()->session().getFirstitem().empty());

    tapField();
    harness->step(1);
    EXPECT_EQ(play->results().getLives(), 2);
    EXPECT_EQ(play->results().getScore(), 200);
    EXPECT_EQ(effectCount("getItem.mp3"), 2);
}

// A starting magnet catches balls that land on the paddle later, never the ball its own
// release launches: whatever else was bought with it (a longer paddle grew under the
// launched ball, and the magnet took it back), the first release sends every ball up.
TEST_F(PowerUps, EveryStartingChoiceWithTheMagnetLaunchesOnTheFirstRelease) {
    const int others[] = {ITEM_MANTA,  ITEM_LIFE,       ITEM_SLOW_BALL, ITEM_BIG_BALL,
                          ITEM_BULLET, ITEM_LONG_BADLE, ITEM_SCURITY};
    std::vector<std::vector<int>> choices = {{ITEM_MAGNET, ITEM_NONE, ITEM_NONE}};
    for (int a : others) {
        choices.push_back({ITEM_MAGNET, a, ITEM_NONE});
        choices.push_back({a, ITEM_NONE, ITEM_MAGNET});  // the magnet applied last
        // Taking b > a lists a pair once. With seven other items that makes 1 + 7 * 2 + 21 = 36
        // choices.
        for (int b : others)
            if (b > a) choices.push_back({a, ITEM_MAGNET, b});
    }
    for (const std::vector<int>& choice : choices) {
        SCOPED_TRACE(::testing::Message()
                     << "items " << choice[0] << ", " << choice[1] << ", " << choice[2]);
        // Lives, modes and paddle width would carry over from one choice to the next, so a new
        // game is built, after the old harness is gone.
        harness.reset();
        start();
        gm()->session().setFirstitem(choice);
        tapField();
        harness->step(20);
        EXPECT_TRUE(play->getHeldBalls().empty());
        // Without this check an empty list would skip the loop below and pass.
        ASSERT_FALSE(play->getBalls().empty());
        for (const auto& b : play->getBalls()) {
            EXPECT_TRUE(b->getFlyStatus());
            EXPECT_GT(b->getPositionY(), play->getPaddle()->getPositionY() + 60);
        }
    }
}

TEST_F(PowerUps, PulseDoesNotStackAndReturnsToTheScale) {
    start();
    engine::Node* brick = nullptr;
    for (engine::Node* c : play->bricks().layer()->getChildren())
        if (c->getTag() == TAG_BRICK) {
            brick = c;
            break;
        }
    ASSERT_NE(brick, nullptr);
    const float sx = brick->getScaleX();
    play->feedback().nodePlasticEffect(brick);
    engine::Action* pulse = brick->getActionByTag(powerups::PULSE_ACTION_TAG);
    ASSERT_NE(pulse, nullptr);
    // Six frames in, the brick is in mid-pulse. A second pulse started from this scale would take
    // the enlarged or shrunken size as the one to return to.
    harness->step(6);
    play->feedback().nodePlasticEffect(brick);
    // The same action object proves that the second call left the running pulse alone, neither
    // adding another nor restarting it.
    EXPECT_EQ(brick->getActionByTag(powerups::PULSE_ACTION_TAG), pulse);
    EXPECT_EQ(brick->getNumberOfRunningActions(), 1u);
    harness->step(7);
    EXPECT_EQ(brick->getActionByTag(powerups::PULSE_ACTION_TAG), nullptr);
    EXPECT_FLOAT_EQ(brick->getScaleX(), sx);
}

TEST_F(PowerUps, EffectsByIdScaleWithTheScreen) {
    start({.frame = {1080, 1920}});  // width factor 0.75
    for (int id = 0; id < 3; ++id) {
        engine::RefPtr<engine::ParticleSystem> scaled(play->feedback().createEffectWithId(id));
        // The same effect loaded directly from its file gives the unscaled sizes to compare with.
        engine::RefPtr<engine::ParticleSystem> plain(
            engine::ParticleSystem::create(powerups::EFFECT_FILES[id]));
        ASSERT_TRUE(scaled) << id;
        ASSERT_TRUE(plain);
        EXPECT_FLOAT_EQ(scaled->getStartSize(), plain->getStartSize() * 0.75f);
        EXPECT_FLOAT_EQ(scaled->getEndSizeVar(), plain->getEndSizeVar() * 0.75f);
    }
    // Ids outside the list on either side give null instead of reading past the file table.
    EXPECT_EQ(play->feedback().createEffectWithId(5), nullptr);
    EXPECT_EQ(play->feedback().createEffectWithId(-1), nullptr);
}

}  // namespace
