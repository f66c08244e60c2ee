// Start-up, the scene base's buttons and the popup stack.
#include <sqlite3.h>

#include "ScreensFixture.h"
#include "engine/render/Sprite.h"
#include "engine/store/Store.h"
#include "game/GameConstants.h"
#include "game/GameOptions.h"
#include "screens/ChoiceItem.h"
#include "screens/LoadingScene.h"
#include "screens/MainScene.h"
#include "screens/MapLevel.h"
#include "screens/PopupAll.h"
#include "screens/PopupSetting.h"
#include "support/TempDir.h"

namespace screens_test {
namespace {

class LoadingTest : public ScreensTest {
    void SetUp() override {}  // each test boots after choosing its options
protected:
    void TearDown() override {
        GameOptions::instance() = GameOptions{};
        ScreensTest::TearDown();
    }
};

TEST_F(LoadingTest, LogoSpansSixtyPercentOfTheWidthThenTheMainMenu) {
    harness = std::make_unique<test::Harness>();
    h().step(2);
    engine::Node* logo = h().find("loading");
    ASSERT_NE(logo, nullptr);
    const float visibleWidth = gm()->getVisibleSize().width;
    EXPECT_NEAR(logo->getContentSize().width * logo->getScaleX(), 0.6f * visibleWidth, 0.01f);
    EXPECT_EQ(logo->getScaleX(), logo->getScaleY());
    EXPECT_EQ(gm()->session().getGameStatus(), STATUS_NONE);
    EXPECT_EQ(gm()->session().getSoLanChoi(), 0);

    // Touches and keys during the logo change nothing.
    h().tap({384, 512});
    h().keyBack();
    h().step(56);
    EXPECT_NE(h().find("loading"), nullptr);
    h().step(kBootFrames - 58);
    EXPECT_NE(screen<MainScene>(), nullptr);
    EXPECT_EQ(h().find("loading"), nullptr);
}

// Another program held the save file all the while the game started: the menu says that
// nothing will be kept, and a game whose store opened says nothing.
TEST_F(LoadingTest, TheMainMenuSaysWhenProgressCannotBeSaved) {
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "free");
        test::TempDir save{"held"};
        engine::openSqliteStore(save.str())->setInteger("Visible_Gold", 700);
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open((save.str() + "/progress.db").c_str(), &other), SQLITE_OK);
        const char* hold = held ? "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE" : "SELECT 1";
        ASSERT_EQ(sqlite3_exec(other, hold, nullptr, nullptr, nullptr), SQLITE_OK);
        test::HarnessOptions options;
        options.saveDir = save.str();
        options.storeOpenWaitMs = 20;
        harness = std::make_unique<test::Harness>(options);
        h().step(kBootFrames);
        ASSERT_NE(screen<MainScene>(), nullptr);
        engine::Node* notice = h().find(MainScene::UNSAVED_NOTICE);
        EXPECT_EQ(notice != nullptr, held);
        harness.reset();
        sqlite3_close(other);
    }
}

struct StartCase {
    const char* name;
    int startLevel;
    bool startEndless, startMap;
    int scene, mode, level;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class LoadingStart : public LoadingTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(LoadingStart, CommandLineChoosesWhereTheLogoLeadsTo) {
    const StartCase& c = GetParam();
    GameOptions::instance().startLevel = c.startLevel;
    GameOptions::instance().startEndless = c.startEndless;
    GameOptions::instance().startMap = c.startMap;
    boot();
    GameOptions::instance().startMap = false;
    EXPECT_EQ(sceneId(), c.scene);
    if (c.scene == SCENE_PLAY) {
        EXPECT_EQ(gm()->session().getModeGame(), c.mode);
        EXPECT_EQ(gm()->session().getLevelPlaying(), c.level);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Options, LoadingStart,
    ::testing::Values(StartCase{"menu", 0, false, false, SCENE_MAIN, 0, 1},
                      StartCase{"level7", 7, false, false, SCENE_PLAY, MODE_CLASSIC, 7},
                      StartCase{"endless", 0, true, false, SCENE_PLAY, MODE_ENDLESS, 1},
                      StartCase{"map", 0, false, true, SCENE_MAP_LEVEL, MODE_CLASSIC, 1}),
    [](const ::testing::TestParamInfo<StartCase>& p) { return std::string(p.param.name); });

using SceneBaseTest = ScreensTest;

// The endless button sets level 1 before the item choice is built, so the choice shows it.
TEST_F(SceneBaseTest, EndlessButtonShowsLevelOneAfterAnotherLevel) {
    gm()->session().setLevelPlaying(7);
    tap("btn_endless");
    h().step(kFadeFrames);
    ASSERT_NE(screen<ChoiceItem>(), nullptr);
    EXPECT_EQ(gm()->session().getModeGame(), MODE_ENDLESS);
    EXPECT_EQ(gm()->session().getLevelPlaying(), 1);
    EXPECT_EQ(h().labelText("text_level"), "Level 1");
}

// The item choice's back button leads to the map in classic mode, to the menu in endless.
TEST_F(SceneBaseTest, BackButtonOfTheItemChoiceFollowsTheMode) {
    tap("btn_classic");
    h().step(kFadeFrames);
    ASSERT_NE(screen<MapLevel>(), nullptr);
    tap("btn_level_0");
    h().step(kFadeFrames);
    tap("btn_backtomain");
    h().step(kFadeFrames);
    EXPECT_NE(screen<MapLevel>(), nullptr);

    go([&] { gm()->goMainMenu(); });
    tap("btn_endless");
    h().step(kFadeFrames);
    tap("btn_backtomain");
    h().step(kFadeFrames);
    EXPECT_NE(screen<MainScene>(), nullptr);
}

// Only a released touch acts; one that leaves the button is cancelled and not even clicks.
TEST_F(SceneBaseTest, CancelledTouchDoesNothing) {
    engine::Node* classic = h().find("btn_classic");
    ASSERT_NE(classic, nullptr);
    const engine::Size s = classic->getContentSize();
    h().audio().clear();
    h().touchDown(classic->convertToWorldSpace({s.width / 2, s.height / 2}));
    h().touchUp(classic->convertToWorldSpace({s.width * 3, -s.height * 3}));
    h().step(kFadeFrames);
    EXPECT_NE(screen<MainScene>(), nullptr);
    for (const std::string& call : h().audio().calls())
        EXPECT_EQ(call.find("sound_button"), std::string::npos);
}

TEST_F(SceneBaseTest, TwoPopupsStackInTheOrderTheyOpened) {
    tap("btn_setting");
    h().step(70);
    tap("btn_help");  // the help button under the settings panel's dimmed backdrop
    const size_t afterBackdrop = popups().size();
    EXPECT_EQ(afterBackdrop, 1u);  // the backdrop swallowed the touch

    SceneHandler::sharedSceneHandler()->runPopupWithID(screen<MainScene>(), POPUP_HELP);
    h().step(70);
    const std::vector<PopupParent*> open = popups();
    ASSERT_EQ(open.size(), 2u);
    EXPECT_NE(dynamic_cast<PopupSetting*>(open[0]), nullptr);
    EXPECT_NE(dynamic_cast<PopupAll*>(open[1]), nullptr);
    for (PopupParent* p : open) {
        EXPECT_EQ(p->getLocalZOrder(), SceneHandler::kPopupZ);
        EXPECT_EQ(p->getOwnerScreen(), screen<MainScene>());
    }
    EXPECT_TRUE(gm()->session().getIsPopup());

    // The back key goes to the top one: help closes, settings stays.
    h().keyBack();
    h().step(kCloseFrames);
    ASSERT_EQ(popups().size(), 1u);
    EXPECT_NE(dynamic_cast<PopupSetting*>(popups()[0]), nullptr);
    h().keyBack();
    h().step(kCloseFrames + 1);
    EXPECT_TRUE(popups().empty());
    EXPECT_FALSE(gm()->session().getIsPopup());
}

// Creating the factory loads the atlas: the map's cloud is one of its frames.
TEST_F(SceneBaseTest, FactoryLoadsTheAtlas) {
    EXPECT_NE(engine::SpriteFrameCache::instance().getSpriteFrameByName("ipad/images/clond.png"),
              nullptr);
}

}  // namespace
}  // namespace screens_test

namespace screens_test {
namespace {

// Every screen and popup the game can ask for has its creator; an id without one opens
// nothing and says so (an empty screen or layer used to leave a paused player stuck).
TEST_F(ScreensTest, EveryScreenAndPopupIdHasACreatorAndAnUnknownOneOpensNothing) {
    for (SceneID id : ALL_SCENE_IDS) EXPECT_TRUE(SceneHandler::hasScene(id)) << id;
    for (PopupID id : ALL_POPUP_IDS) EXPECT_TRUE(SceneHandler::hasPopup(id)) << id;

    std::vector<std::string> said;
    SceneHandler::setUnknownIdHandler([&](const std::string& line) { said.push_back(line); });
    SceneHandler* handler = SceneHandler::sharedSceneHandler();
    engine::Scene* before = h().scene();
    const size_t children = before->getChildren().size();
    const int current = handler->getCurSceneID();
    handler->runSceneWithID(99);
    handler->runPopupWithID(before, 99);
    h().settle();
    EXPECT_EQ(h().scene(), before);
    EXPECT_EQ(before->getChildren().size(), children);
    EXPECT_EQ(handler->getCurSceneID(), current);
    ASSERT_EQ(said.size(), 2u);
    EXPECT_NE(said[0].find("no screen is registered under id 99"), std::string::npos) << said[0];
    EXPECT_NE(said[1].find("no popup is registered under id 99"), std::string::npos) << said[1];
    SceneHandler::setUnknownIdHandler(nullptr);
}

}  // namespace
}  // namespace screens_test
