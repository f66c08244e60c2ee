// Start-up through the game's application object, the iOS bridge set-up, and pause and
// resume of a play layer's pieces.
#include <gtest/gtest.h>

#include "app/Common.h"
#include "app/SceneHandler.h"
#include "bridge/RecordingBridge.h"
#include "engine/core/Files.h"
#include "engine/core/Scene.h"
#include "game/GameConstants.h"
#include "game/GameManager.h"
#include "pieces/MyBall.h"
#include "support/Harness.h"

namespace {

using Lines = std::vector<std::string>;

// The harness boots the game by default, so the launch has already run when the first check reads
// its results.
TEST(ShellBootTest, LaunchSetsTheFrameIntervalSearchFoldersAndFirstScene) {
    test::Harness h;
    EXPECT_DOUBLE_EQ(h.app().getAnimationInterval(), 1.0 / 60.0);
    EXPECT_EQ(engine::FileUtils::instance().getSearchPaths(),
              (Lines{"ipad/images", "ipad/layers", "ipad/partical", "fonts", "sounds"}));
    EXPECT_EQ(h.app().getDesignSize(), engine::Size(768, 1024));
    EXPECT_NE(h.scene(), nullptr);
    // The desktop build has no bridge to set up.
    EXPECT_TRUE(h.bridge().calls().empty()) << ::testing::PrintToString(h.bridge().calls());

    // Background and foreground only stop and restart the frame loop.
    const int status = GameManager::sharedGameManager()->session().getGameStatus();
    h.sendToBackground();
    EXPECT_FALSE(h.app().isAnimating());
    h.bringToForeground();
    EXPECT_TRUE(h.app().isAnimating());
    EXPECT_EQ(GameManager::sharedGameManager()->session().getGameStatus(), status);
}

TEST(ShellBootTest, OnlyIosSetsUpTheBridgeAndSignsIn) {
    const struct {
        PlatformFamily family;
        Lines calls;
    } cases[] = {
        {PlatformFamily::Ios, {"setUp", "signIn"}},
        {PlatformFamily::Android, {}},
        {PlatformFamily::Desktop, {}},
    };
    for (const auto& c : cases) {
        test::HarnessOptions options;
        // The game is not booted with the harness, because the family has to be set before
        // initGame decides whether to call the bridge. A new harness for each case also starts
        // with no recorded calls.
        options.bootGame = false;
        test::Harness h(options);
        Common::setPlatformFamily(c.family);
        Common::initGame();
        EXPECT_EQ(h.bridge().calls(), c.calls);
        // Every family gets the five search folders.
        EXPECT_EQ(engine::FileUtils::instance().getSearchPaths().size(), 5u);
    }
}

TEST(ShellBootTest, PauseInThePlaySceneFreezesChildrenAndBallsAndResumeGivesThemBack) {
    test::HarnessOptions options;
    options.bootGame = false;
    test::Harness h(options);
    Common::initGame();
    // Pausing reaches the nodes only while the play scene runs; elsewhere it changes just the
    // status.
    SceneHandler::sharedSceneHandler()->runSceneWithID(SCENE_PLAY);
    h.settle();

    engine::Layer* layer = engine::Layer::create();
    engine::Node* item = engine::Node::create();
    layer->addChild(item);
    // Two balls cover both states: one in flight with a speed to lose and regain, and one at rest
    // that must not start moving.
    MyBall* flying = MyBall::createItemSprite(1, 1.0f);
    MyBall* resting = MyBall::createItemSprite(1, 1.0f);
    ASSERT_TRUE(flying && resting) << "the ball picture comes from the atlas";
    flying->setFlyStatus(true);
    flying->setVelocity({120, 300});
    engine::Node* trail = engine::Node::create();
    // A child of the ball and not of the layer, so it shows that pausing goes deeper than the
    // layer's direct children.
    flying->addChild(trail);
    layer->addChild(flying);
    layer->addChild(resting);

    GameManager* gm = GameManager::sharedGameManager();
    gm->goPause(layer);
    EXPECT_EQ(gm->session().getGameStatus(), STATUS_PAUSED);
    for (engine::Node* n :
         {static_cast<engine::Node*>(layer), item, static_cast<engine::Node*>(flying), trail,
          static_cast<engine::Node*>(resting)}) {
        EXPECT_TRUE(n->isPaused());
    }
    // Pausing takes the speed away as well as stopping updates, so the ball has to remember it
    // until the resume.
    EXPECT_EQ(flying->getVelocity(), engine::Vec2());

    gm->goResume(layer);
    EXPECT_EQ(gm->session().getGameStatus(), STATUS_PLAYING);
    for (engine::Node* n :
         {static_cast<engine::Node*>(layer), item, static_cast<engine::Node*>(flying), trail,
          static_cast<engine::Node*>(resting)}) {
        EXPECT_FALSE(n->isPaused());
    }
    // The exact speed from before the pause returns, in both directions of movement.
    EXPECT_EQ(flying->getVelocity(), engine::Vec2(120, 300));
    // The resting ball had no speed to remember, so resuming leaves it at zero.
    EXPECT_EQ(resting->getVelocity(), engine::Vec2());
}

}  // namespace
