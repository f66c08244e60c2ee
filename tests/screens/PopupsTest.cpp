// The popups: settings and the ball speed, the free coins, the three questions, the result
// popups' scores and the next-level button.
#include "ScreensFixture.h"
#include "engine/store/Store.h"
#include "game/GameConstants.h"
#include "screens/ChoiceItem.h"
#include "screens/MainScene.h"
#include "screens/MapLevel.h"

namespace screens_test {
namespace {

using PopupsTest = ScreensTest;

void openOnMenu(int popupId) {
    SceneHandler::sharedSceneHandler()->runPopupWithID(
        engine::App::instance().getRunningScene()->getChildren()[0], popupId);
}

// The speed goes 2 -> 4 and down to 1 and back; the button that would leave 1..4 hides,
// and every touch stores the value at once.
TEST_F(PopupsTest, SpeedButtonsWalkOneToFourAndBack) {
    tap("btn_setting");
    h().step(70);
    EXPECT_EQ(countCalls("showFullScreenAd"), 1);
    struct Touch {
        const char* button;
        int speed;
        bool upShown, downShown;
    };
    const Touch touches[] = {
        {"btn_level_up", 3, true, true},    {"btn_level_up", 4, false, true},
        {"btn_level_down", 3, true, true},  {"btn_level_down", 2, true, true},
        {"btn_level_down", 1, true, false}, {"btn_level_up", 2, true, true},
    };
    for (const Touch& t : touches) {
        SCOPED_TRACE(t.speed);
        tap(std::string("parent/") + t.button);
        EXPECT_EQ(gm()->progress().getSpeedLevel(), t.speed);
        EXPECT_EQ(engine::App::instance().store().getInteger(KEY_SPEED_LEVEL), t.speed);
        EXPECT_EQ(h().labelText("BitmapFontLabel_1_1_0"), std::to_string(t.speed));
        EXPECT_EQ(h().find("btn_level_up")->isVisible(), t.upShown);
        EXPECT_EQ(h().find("btn_level_down")->isVisible(), t.downShown);
    }
}

TEST_F(PopupsTest, SettingsOpenedAtAnEndHidesThatButton) {
    for (int speed : {SPEED_SLOW, SPEED_SUPER}) {
        SCOPED_TRACE(speed);
        gm()->progress().setSpeedLevel(speed);
        tap("btn_setting");
        h().step(70);
        EXPECT_EQ(h().find("btn_level_down")->isVisible(), speed != SPEED_SLOW);
        EXPECT_EQ(h().find("btn_level_up")->isVisible(), speed != SPEED_SUPER);
        tap("parent/btn_backtomain");
        h().step(kCloseFrames);
        EXPECT_TRUE(popups().empty());
    }
    EXPECT_EQ(countCalls("showFullScreenAd"), 2);  // one per opening
}

TEST_F(PopupsTest, SoundButtonShowsTheSwitchAtOnce) {
    tap("btn_setting");
    h().step(70);
    EXPECT_TRUE(h().buttonBright("parent/btn_sound"));
    tap("parent/btn_sound");
    EXPECT_FALSE(gm()->getAudioStatus());
    EXPECT_FALSE(h().buttonBright("parent/btn_sound"));
    tap("parent/btn_music");
    EXPECT_FALSE(gm()->getMusicStatus());
    EXPECT_FALSE(h().buttonBright("parent/btn_music"));
}

// Reduce motion is off on a fresh install; each touch flips it, stores it at once, and the
// next opening shows what was stored.
TEST_F(PopupsTest, ReduceMotionSwitchIsStoredAtEachTouch) {
    engine::Store& store = engine::App::instance().store();
    tap("btn_setting");
    h().step(70);
    EXPECT_FALSE(h().buttonBright("parent/btn_reduce_motion"));
    tap("parent/btn_reduce_motion");
    EXPECT_EQ(store.getInteger(KEY_REDUCE_MOTION), 1);
    EXPECT_TRUE(h().buttonBright("parent/btn_reduce_motion"));
    tap("parent/btn_backtomain");
    h().step(kCloseFrames);

    tap("btn_setting");
    h().step(70);
    EXPECT_TRUE(h().buttonBright("parent/btn_reduce_motion"));
    tap("parent/btn_reduce_motion");
    EXPECT_EQ(store.getInteger(KEY_REDUCE_MOTION), 0);
    EXPECT_FALSE(h().buttonBright("parent/btn_reduce_motion"));
    // The speed and the sound are left as they were.
    EXPECT_EQ(gm()->progress().getSpeedLevel(), SPEED_MEDIUM);
    EXPECT_TRUE(gm()->getAudioStatus());
}

// The aim switch: dark while aim is off (nothing stored yet), each tap stores 1 or 0 at once
// with the click, and the popup opens showing the stored state.
TEST_F(PopupsTest, AimSwitchStoresEachTouchAndOpensAsStored) {
    tap("btn_setting");
    h().step(70);
    EXPECT_FALSE(h().buttonBright("parent/btn_aim"));
    for (int stored : {1, 0, 1}) {
        SCOPED_TRACE(stored);
        tap("parent/btn_aim");
        EXPECT_EQ(engine::App::instance().store().getInteger(KEY_AIM), stored);
        EXPECT_EQ(gm()->progress().getAimOn(), stored == 1);
        EXPECT_EQ(h().buttonBright("parent/btn_aim"), stored == 1);
    }
    tap("parent/btn_backtomain");
    h().step(kCloseFrames);
    tap("btn_setting");
    h().step(70);
    EXPECT_TRUE(h().buttonBright("parent/btn_aim"));
}

class CoinPopupTest : public ScreensTest {
    void SetUp() override {}

protected:
    void openOnMap() {
        go([&] { gm()->goMapLevel(); });
        tap("btn_coin");
        h().step(70);
        ASSERT_EQ(popups().size(), 1u);
    }
    void close() {
        tap("parent/btn_resume");
        h().step(kCloseFrames);
    }
};

// Online and not yet used this run: 80 coins at once, the map's label follows, and the
// offer stays off for the rest of the run.
TEST_F(CoinPopupTest, FreeCoinsOncePerRunWhileOnline) {
    boot(/*online=*/true);
    ASSERT_TRUE(CommonInternet::sharedCommonInternet()->getIsConnectAviable());
    openOnMap();
    EXPECT_TRUE(h().buttonEnabled("parent/btn_free_coin"));
    EXPECT_TRUE(h().buttonBright("parent/btn_free_coin"));
    tap("parent/btn_free_coin");
    EXPECT_EQ(gm()->progress().getGold(), 580);
    EXPECT_EQ(h().labelText("btn_coin/text_coin"), "580");
    EXPECT_FALSE(h().buttonEnabled("parent/btn_free_coin"));
    EXPECT_FALSE(h().buttonBright("parent/btn_free_coin"));
    EXPECT_EQ(countCalls("showFullScreenAd"), 1);
    tap("parent/btn_free_coin");  // disabled: nothing more
    EXPECT_EQ(gm()->progress().getGold(), 580);
    close();

    openOnMap();
    EXPECT_FALSE(h().buttonEnabled("parent/btn_free_coin"));
    EXPECT_FALSE(h().buttonBright("parent/btn_free_coin"));
}

TEST_F(CoinPopupTest, OfflineTheOfferIsOff) {
    boot(/*online=*/false);
    ASSERT_FALSE(CommonInternet::sharedCommonInternet()->getIsConnectAviable());
    openOnMap();
    EXPECT_FALSE(h().buttonEnabled("parent/btn_free_coin"));
    tap("parent/btn_free_coin");
    EXPECT_EQ(gm()->progress().getGold(), 500);
    EXPECT_EQ(h().labelText("btn_coin/text_coin"), "500");
}

// On the main menu (no gold label) the grant is stored and nothing else changes.
TEST_F(CoinPopupTest, GrantFromTheMainMenuIsStored) {
    boot(/*online=*/true);
    tap("btn_coin");
    h().step(70);
    tap("parent/btn_free_coin");
    EXPECT_EQ(engine::App::instance().store().getInteger(KEY_VISIBLE_GOLD), 580);
}

struct ConfirmCase {
    const char* name;
    int popupId;
    const char* text;
    int sceneAfterYes;  // 0: the application ends
};

void PrintTo(const ConfirmCase& c, std::ostream* os) { *os << c.name; }

class ConfirmKinds : public ScreensTest, public ::testing::WithParamInterface<ConfirmCase> {};

// Outside a level each question's yes acts after the slide-out; no leaves the menu as it was.
TEST_P(ConfirmKinds, YesActsAndNoCloses) {
    const ConfirmCase& c = GetParam();
    openOnMenu(c.popupId);
    h().step(70);
    EXPECT_EQ(h().labelText("parent/text"), c.text);
    tap("parent/btn_resume");
    h().step(kCloseFrames);
    EXPECT_TRUE(popups().empty());
    EXPECT_NE(screen<MainScene>(), nullptr);

    openOnMenu(c.popupId);
    h().step(70);
    tap("parent/btn_yes");
    if (c.sceneAfterYes == 0) {
        EXPECT_TRUE(engine::App::instance().isEnding());
        return;
    }
    h().step(kCloseFrames - 10);
    EXPECT_EQ(sceneId(), SCENE_MAIN);  // still sliding out
    h().step(10 + kFadeFrames);
    EXPECT_EQ(sceneId(), c.sceneAfterYes);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ConfirmKinds,
    ::testing::Values(
        ConfirmCase{"quit", POPUP_CONFIRM_QUIT, "want to quit ?", 0},
        ConfirmCase{"main_menu", POPUP_CONFIRM_MAIN_MENU, "back to main ?", SCENE_MAIN},
        ConfirmCase{"restart", POPUP_CONFIRM_RESTART, "restart game ?", SCENE_CHOICE_ITEM}),
    [](const ::testing::TestParamInfo<ConfirmCase>& p) { return std::string(p.param.name); });

// The next-level button raises the level while it is at most 38, then opens its choice.
TEST_F(PopupsTest, NextLevelStopsAtThirtyNine) {
    for (const auto& [before, after] : {std::pair{5, 6}, std::pair{38, 39}, std::pair{39, 39}}) {
        SCOPED_TRACE(before);
        go([&] { gm()->goMainMenu(); });
        gm()->session().setLevelPlaying(before);
        openOnMenu(POPUP_GAME_WIN);
        h().step(70);
        tap("parent/btn_nextlevel");
        EXPECT_EQ(gm()->session().getLevelPlaying(), after);
        h().step(kCloseFrames + kFadeFrames);
        ASSERT_NE(screen<ChoiceItem>(), nullptr);
        EXPECT_EQ(h().labelText("text_level"), "Level " + std::to_string(after));
    }
}

// Once a popup starts closing its buttons do nothing more: a second tap on "next level"
// during the slide-out does not skip a further level.
TEST_F(PopupsTest, SecondTapWhileClosingDoesNothing) {
    go([&] { gm()->goMainMenu(); });
    gm()->session().setLevelPlaying(5);
    openOnMenu(POPUP_GAME_WIN);
    h().step(70);
    tap("parent/btn_nextlevel");
    h().step(5);
    tap("parent/btn_nextlevel");
    EXPECT_EQ(gm()->session().getLevelPlaying(), 6);
    h().step(kCloseFrames + kFadeFrames);
    ASSERT_NE(screen<ChoiceItem>(), nullptr);
    EXPECT_EQ(h().labelText("text_level"), "Level 6");
}

// The result popups show the last score and the best, which a new record raises.
TEST_F(PopupsTest, ResultPopupsShowScoreAndBest) {
    struct Case {
        int popupId, score, best;
        const char *shownScore, *shownBest;
    };
    const Case cases[] = {
        {POPUP_GAME_WIN, 1500, 900, "1500", "1500"},
        {POPUP_GAME_WIN, 300, 900, "300", "900"},
        {POPUP_GAME_OVER, 1200, 1200, "1200", "1200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        gm()->session().setScore(c.score);
        gm()->session().setHighScore(c.best);
        openOnMenu(c.popupId);
        EXPECT_EQ(h().labelText("parent/score_2"), c.shownScore);
        EXPECT_EQ(h().labelText("parent/highscore_2"), c.shownBest);
        h().keyBack();
        h().step(kCloseFrames);
    }
    EXPECT_TRUE(popups().empty());
}

// The panel slides in from beyond the right edge and settles at its layout place.
TEST_F(PopupsTest, PanelSlidesInFromTheRight) {
    openOnMenu(POPUP_HELP);
    engine::Node* panel = h().find("parent");
    ASSERT_NE(panel, nullptr);
    const float rightEdge = gm()->getOrigin().x + gm()->getVisibleSize().width;
    EXPECT_GT(panel->getWorldBoundingBox().origin.x, rightEdge - 1.0f);
    h().step(61);
    EXPECT_NEAR(panel->getWorldPosition().x, gm()->getOrigin().x + gm()->getVisibleSize().width / 2,
                0.5f);
}

}  // namespace
}  // namespace screens_test
