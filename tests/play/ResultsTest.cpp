// Lost balls, lives, winning and losing in both modes, the stored results, the endless
// slide-in of the next layout with its level, and the stars of a win.
#include "PlayFixture.h"
#include "app/SceneHandler.h"
#include "engine/render/Sprite.h"
#include "game/CommonStorage.h"
#include "pieces/Brick.h"

namespace {

using engine::Vec2;

class Results : public PlayFixture {
protected:
    // Breaks every breakable brick left, as balls would.
    void clearLayout() {
        const std::vector<engine::Node*> bricks = play->bricks().layer()->getChildren();
        for (engine::Node* brick : bricks) {
            if (brick->getTag() == TAG_BRICK && !pieces::isGrey(brick) && brick->getParent()) {
                play->breakingBrick(brick, 100);
            }
        }
    }
    void loseBall(MyBall* b) {
        b->setPosition(b->getPositionX(), gm()->getOrigin().y - 1.0f);
        harness->step(1);
    }
};

TEST_F(Results, BallExactlyAtTheBottomStaysAndJustBelowIsLost) {
    // A wide frame: the visible rectangle starts above the design's bottom.
    start({.frame = {1024, 600}});
    const float bottom = gm()->getOrigin().y;
    ASSERT_GT(bottom, 0.0f);
    MyBall* b = ball();
    b->setPosition(300, bottom);
    harness->step(1);
    EXPECT_EQ(play->getBalls().size(), 1u);
    EXPECT_EQ(play->getBalls().front().get(), b);

    b->setPosition(300, bottom - 0.01f);
    harness->step(1);
    EXPECT_NE(play->getBalls().front().get(), b);  // a fresh ball took its place
    EXPECT_EQ(play->results().getStats().ballsLost, 1);
    EXPECT_EQ(effectCount("sound_ball_drop_lose.mp3"), 1);
}

TEST_F(Results, LivesCountDownToGameOverAndTheScoreIsStored) {
    start({.level = 4});
    EXPECT_EQ(harness->labelText("life"), "2");
    // One of two balls in play: nothing changes.
    play->drawBall();
    loseBall(play->getBalls().back().get());
    EXPECT_EQ(harness->labelText("life"), "2");
    EXPECT_EQ(play->results().getLives(), 1);

    engine::Node* brick = nullptr;
    for (engine::Node* c : play->bricks().layer()->getChildren())
        if (const pieces::BrickLook* l = pieces::lookOf(c); l && l->hits == 1) {
            brick = c;
            break;
        }
    ASSERT_NE(brick, nullptr);
    contact(ball(), brick);
    ASSERT_EQ(play->results().getScore(), 100);

    loseBall(ball());
    EXPECT_EQ(harness->labelText("life"), "1");
    ASSERT_EQ(play->getBalls().size(), 1u);
    EXPECT_EQ(play->getHeldBalls().size(), 1u);
    EXPECT_STREQ(play->results().getStats().result, "running");

    loseBall(ball());
    EXPECT_EQ(harness->labelText("life"), "0");
    EXPECT_EQ(play->results().getLives(), -1);
    EXPECT_STREQ(play->results().getStats().result, "over");
    EXPECT_EQ(gm()->session().getGameStatus(), STATUS_PAUSED);
    EXPECT_FALSE(gm()->session().getIsPlaying());
    EXPECT_EQ(effectCount("sound_game_lose.mp3"), 1);
    EXPECT_EQ(gm()->progress().getScoreByLevel(4), 100);
    EXPECT_EQ(gm()->session().getScore(), 100);
}

TEST_F(Results, ClassicWinWithALowerScoreKeepsTheBestButUnlocks) {
    start({.level = 3});
    gm()->progress().setScoreByLevel(3, 5000);
    CommonStorage::shareCommonStorage()->setIntegerByKey("_current_level_unlock", 2);
    harness->audio().clear();
    clearLayout();
    EXPECT_STREQ(play->results().getStats().result, "win");
    EXPECT_EQ(gm()->progress().getScoreByLevel(3), 5000);
    EXPECT_EQ(gm()->progress().getCurrentLevelUnlock(), 3);
    EXPECT_EQ(effectCount("sound_game_win.mp3"), 1);
    EXPECT_EQ(gm()->session().getGameStatus(), STATUS_PAUSED);
    EXPECT_FALSE(gm()->session().getIsAtPlayingScene());
}

TEST_F(Results, EndlessClearStoresNothingAndSlidesTheNextLayoutIn) {
    start({.level = 1, .mode = MODE_ENDLESS});
    const engine::Vec2 origin = gm()->getOrigin();
    EXPECT_EQ(play->bricks().layer()->getPosition(), origin);  // the first is in place at once
    clearLayout();
    EXPECT_EQ(play->getLevel(), 2);
    EXPECT_EQ(gm()->session().getGameStatus(), STATUS_PLAYING);
    EXPECT_TRUE(gm()->session().getIsPlaying());
    EXPECT_EQ(gm()->progress().getScoreByLevel(ENDLESS_SCORE_LEVEL), 0);
    EXPECT_EQ(gm()->progress().getScoreByLevel(1), 0);
    EXPECT_EQ(effectCount("sound_game_win.mp3"), 0);
    EXPECT_EQ(play->bricks().layer(), nullptr);  // the next one comes on the next frame

    harness->step(1);
    ASSERT_NE(play->bricks().layer(), nullptr);
    EXPECT_TRUE(harness->logContains("load level: Level_1.csb"));
    EXPECT_GT(play->bricks().left(), 0);
    const float half = gm()->getVisibleSize().height * 0.5f;
    EXPECT_NEAR(play->bricks().layer()->getPositionY(), origin.y + half, half / 90.0f);
    harness->step(90);
    EXPECT_NEAR(play->bricks().layer()->getPositionY(), origin.y + half * 0.5f, half / 90.0f);
    harness->step(90);
    EXPECT_EQ(play->bricks().layer()->getPosition(), origin);
}

// The bar's level label follows each new layout, and a banner names it while the layout
// slides in; the banner is gone once the layout has landed.
TEST_F(Results, EndlessLabelFollowsTheLayouts) {
    start({.level = 1, .mode = MODE_ENDLESS});
    EXPECT_EQ(harness->labelText("level"), "1");
    EXPECT_EQ(harness->find("announce"), nullptr);  // the first layout is not announced
    for (int next : {2, 3}) {
        SCOPED_TRACE(next);
        clearLayout();
        EXPECT_EQ(harness->labelText("level"), std::to_string(next));
        harness->step(30);  // half a second into the slide-in
        EXPECT_EQ(harness->labelText("announce"), "LEVEL " + std::to_string(next));
        harness->step(160);
        EXPECT_EQ(play->bricks().layer()->getPosition(), gm()->getOrigin());
        EXPECT_EQ(harness->find("announce"), nullptr);
    }
    EXPECT_EQ(play->getLevel(), 3);
    EXPECT_EQ(harness->labelText("level"), "3");
}

// The win popup's stars count the lives the level cost: lost last balls and bombs alike.
TEST_F(Results, WinStarsCountTheLivesLost) {
    struct Case {
        int ballsLost, bombs, gold;
    };
    const Case cases[] = {{0, 0, 3}, {1, 0, 2}, {0, 1, 2}, {2, 0, 1}, {1, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ballsLost << " lost, " << c.bombs << " bombs");
        harness.reset();  // one harness at a time
        start({.level = 2});
        play->powerUps().LifeAction();  // a spare life more, so that two can be lost
        for (int i = 0; i < c.ballsLost; ++i) loseBall(ball());
        for (int i = 0; i < c.bombs; ++i) {
            play->powerUps().BombAction();
            harness->step(200);  // the paddle and a ball come back
        }
        clearLayout();
        ASSERT_STREQ(play->results().getStats().result, "win");
        const engine::SpriteFrame* gold =
            engine::SpriteFrameCache::instance().getSpriteFrameByName("ipad/images/icon_star.png");
        const engine::SpriteFrame* hollow =
            engine::SpriteFrameCache::instance().getSpriteFrameByName(
                "ipad/images/icon_star_empty.png");
        ASSERT_TRUE(gold && hollow);
        for (int i = 1; i <= 3; ++i) {
            auto* star =
                dynamic_cast<engine::Sprite*>(harness->find("parent/star_" + std::to_string(i)));
            ASSERT_NE(star, nullptr) << i;
            EXPECT_EQ(star->getTextureRect().origin, (i <= c.gold ? gold : hollow)->rect.origin)
                << i;
        }
    }
}

TEST_F(Results, EndlessGameOverStoresUnderTheEndlessLevelWithTheWinSound) {
    start({.level = 1, .mode = MODE_ENDLESS});
    engine::Node* brick = nullptr;
    for (engine::Node* c : play->bricks().layer()->getChildren())
        if (const pieces::BrickLook* l = pieces::lookOf(c); l && l->hits == 1) {
            brick = c;
            break;
        }
    ASSERT_NE(brick, nullptr);
    contact(ball(), brick);
    loseBall(ball());
    loseBall(ball());
    EXPECT_STREQ(play->results().getStats().result, "over");
    EXPECT_EQ(gm()->progress().getScoreByLevel(ENDLESS_SCORE_LEVEL), 100);
    EXPECT_EQ(gm()->progress().getScoreByLevel(1), 0);
    EXPECT_EQ(effectCount("sound_game_win.mp3"), 1);
    EXPECT_EQ(effectCount("sound_game_lose.mp3"), 0);
}

}  // namespace
