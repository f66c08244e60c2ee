// Draws the power-ups on the field and keeps the pictures under the build tree
// (shots/play_*.png) for a look: falling items, the shield, the big ball's trail, bullets
// in flight and the bomb's blast. The test itself checks that each frame draws and saves.
#include <filesystem>

#include "PlayFixture.h"
#include "engine/render/Renderer.h"
#include "pieces/Brick.h"
#include "powerups/ItemKinds.h"

namespace {

using engine::Vec2;

class Shots : public PlayFixture {
protected:
    bool shot(const std::string& name) {
        const std::filesystem::path dir = std::filesystem::path(TESSELLON_BINARY_DIR) / "shots";
        std::filesystem::create_directories(dir);
        engine::Renderer* r = harness->app().renderer();
        return r && harness->app().renderNow() &&
               r->savePNG((dir / ("play_" + name + ".png")).string());
    }
};

TEST_F(Shots, PowerUpsDrawOnTheField) {
    start({.level = 7});
    tapField();
    harness->step(20);
    // Items falling across the field, the shield, bullets climbing.
    const int kinds[] = {ITEM_MAGNET,   ITEM_MANTA,     ITEM_LONG_BADLE, ITEM_SHORT_BADLE,
                         ITEM_BIG_BALL, ITEM_FAST_BALL, ITEM_SLOW_BALL,  ITEM_SCURITY,
                         ITEM_LIFE,     ITEM_GOLD,      ITEM_BOMB,       ITEM_BULLET};
    float x = 80;
    for (int kind : kinds) {
        ASSERT_TRUE(play->powerUps().dropItem(kind, Vec2(x, 700 + (x > 400 ? 60 : 0))))
            << itemKindName(kind);
        x += 52;
    }
    play->powerUps().ScurityAction();
    play->powerUps().BulletAction();
    for (int i = 0; i < 3; ++i) {
        tapField();
        harness->step(8);
    }
    EXPECT_TRUE(shot("items_shield_bullets"));

    // The big ball's trail, with three balls.
    play->powerUps().BigBallAction();
    play->powerUps().MantaAction();
    harness->step(40);
    EXPECT_TRUE(shot("big_ball_trail"));

    // The bomb's blast where the paddle was.
    play->powerUps().BombAction();
    harness->step(12);
    EXPECT_TRUE(shot("bomb"));
}

// The feedback a player sees, frame by frame: coloured debris and the points of a break, the
// glow of a lost ball, the bomb's shake and the announcement of a new endless layout.
TEST_F(Shots, FeedbackDrawsOnTheField) {
    start({.level = 25});
    int broken = 0;
    const std::vector<engine::Node*> bricks = play->bricks().layer()->getChildren();
    for (engine::Node* brick : bricks) {
        if (brick->getTag() != TAG_BRICK || pieces::isGrey(brick)) continue;
        play->breakingBrick(brick, 100);
        if (++broken == 6) break;
    }
    harness->step(6);
    EXPECT_TRUE(shot("feedback_break"));
    harness->step(18);
    EXPECT_TRUE(shot("feedback_points_rising"));

    MyBall* b = ball();
    b->setPosition(250, gm()->getOrigin().y - 1.0f);
    harness->step(8);
    EXPECT_TRUE(shot("feedback_ball_lost"));

    play->powerUps().BombAction();
    harness->step(3);
    EXPECT_TRUE(shot("feedback_bomb_shake"));
    harness->step(40);
    EXPECT_EQ(play->getDrawOffset(), Vec2());  // the shake has settled
}

TEST_F(Shots, EndlessAnnouncesTheNextLayout) {
    start({.level = 1, .mode = MODE_ENDLESS});
    const std::vector<engine::Node*> bricks = play->bricks().layer()->getChildren();
    for (engine::Node* brick : bricks) {
        if (brick->getTag() == TAG_BRICK && !pieces::isGrey(brick) && brick->getParent())
            play->breakingBrick(brick, 100);
    }
    harness->step(40);
    EXPECT_TRUE(shot("feedback_endless_announce"));
}

// The win popup of a level that cost one life: two gold stars and a hollow one.
TEST_F(Shots, WinPopupStarsShowTheLivesLost) {
    start({.level = 2});
    MyBall* b = ball();
    b->setPosition(300, gm()->getOrigin().y - 1.0f);
    harness->step(1);
    for (engine::Node* brick : std::vector<engine::Node*>(play->bricks().layer()->getChildren()))
        if (brick->getTag() == TAG_BRICK && !pieces::isGrey(brick) && brick->getParent())
            play->breakingBrick(brick, 100);
    harness->step(70);
    EXPECT_TRUE(shot("feedback_win_two_stars"));
}

}  // namespace
