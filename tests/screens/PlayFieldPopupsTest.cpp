// Popups over the play field: pausing freezes the balls and resuming gives their flight
// back; the back key asks before leaving; on the result popups it leaves for the main menu.
#include <algorithm>

#include "ScreensFixture.h"
#include "engine/physics/Physics.h"
#include "game/CommonStorage.h"
#include "game/GameConstants.h"
#include "pieces/MyBall.h"
#include "play/PlayScene.h"
#include "screens/ChoiceItem.h"
#include "screens/MainScene.h"
#include "screens/PopupConfirm.h"
#include "screens/ReadyCount.h"

namespace screens_test {
namespace {

class PlayFieldPopups : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        gm()->session().setModeGame(MODE_CLASSIC);
        gm()->session().setLevelPlaying(1);
        go([&] { gm()->goPlay(); });
        play = screen<PlayScene>();
        ASSERT_NE(play, nullptr);
        ASSERT_EQ(play->getBalls().size(), 1u);
    }
    MyBall* ball() { return play->getBalls().empty() ? nullptr : play->getBalls()[0].get(); }
    engine::Vec2 velocity() { return ball()->getPhysicsBody()->getVelocity(); }
    // Releases the finger on the field: the resting ball flies straight up.
    void launch() {
        const engine::Vec2 c =
            gm()->getOrigin() + engine::Vec2(gm()->getVisibleSize().width / 2, 500);
        h().tap(c);
        h().step(3);
        ASSERT_TRUE(ball()->getFlyStatus());
    }
    PopupConfirm* question() {
        std::vector<PopupParent*> open = popups();
        return open.empty() ? nullptr : dynamic_cast<PopupConfirm*>(open.back());
    }

    PlayScene* play = nullptr;
};

// The pause button freezes a flying ball and resume gives it back its exact velocity; a
// ball resting on the paddle stays resting through both.
TEST_F(PlayFieldPopups, PauseAndResumeKeepEachBallsFlight) {
    for (bool flying : {false, true}) {
        SCOPED_TRACE(flying ? "flying" : "resting");
        if (flying) launch();
        const engine::Vec2 before = velocity();
        EXPECT_EQ(before.isZero(), !flying);

        tap("btn_pause");
        h().step(70);
        EXPECT_EQ(gm()->session().getGameStatus(), STATUS_PAUSED);
        EXPECT_TRUE(velocity().isZero());
        const engine::Vec2 frozenAt = ball()->getPosition();
        h().step(30);
        EXPECT_EQ(ball()->getPosition(), frozenAt);

        tap("parent/btn_resume");
        EXPECT_TRUE(gm()->session().getIsPlaying());  // at once, before the slide-out ends
        h().step(kCloseFrames);
        EXPECT_TRUE(popups().empty());
        EXPECT_EQ(gm()->session().getGameStatus(), STATUS_PLAYING);
        EXPECT_EQ(ball()->getFlyStatus(), flying);
        EXPECT_NEAR(velocity().x, before.x, 1e-3f);
        EXPECT_NEAR(velocity().y, before.y, 1e-3f);
    }
}

// Resuming counts the wait down in the middle of the screen (3, 2, 1), the field still
// frozen meanwhile; the count is gone when play goes on.
TEST_F(PlayFieldPopups, ResumeCountsTheWaitDown) {
    launch();
    tap("btn_pause");
    h().step(70);
    const engine::Vec2 frozenAt = ball()->getPosition();
    tap("parent/btn_resume");
    auto count = [&]() -> ReadyCount* {
        for (PopupParent* popup : popups())
            for (engine::Node* c : popup->getChildren())
                if (auto* r = dynamic_cast<ReadyCount*>(c)) return r;
        return nullptr;
    };
    std::vector<int> shown;
    for (int frame = 0; frame < kCloseFrames && count(); ++frame) {
        if (shown.empty() || shown.back() != count()->shown()) shown.push_back(count()->shown());
        EXPECT_EQ(ball()->getPosition(), frozenAt);
        h().step(1);
    }
    EXPECT_EQ(shown, (std::vector<int>{3, 2, 1}));
    h().step(kCloseFrames);
    EXPECT_EQ(count(), nullptr);
    EXPECT_EQ(gm()->session().getGameStatus(), STATUS_PLAYING);
    EXPECT_NE(ball()->getPosition(), frozenAt);
}

// A paused field hears no finger: neither a tap or drag anywhere on the screen under the
// pause popup, nor the lift of a finger that went down before the pause, launches the
// resting ball (it would fly on the paused field with no speed correction).
TEST_F(PlayFieldPopups, PausedFieldLaunchesNothing) {
    const engine::Vec2 o = gm()->getOrigin();
    const engine::Size v = gm()->getVisibleSize();
    tap("btn_pause");
    h().step(70);
    for (float fx : {0.1f, 0.5f, 0.75f, 0.9f}) {
        for (float fy : {0.05f, 0.2f, 0.45f, 0.95f}) {
            const engine::Vec2 p = o + engine::Vec2(v.width * fx, v.height * fy);
            h().touchDown(p);
            h().touchMove(p + engine::Vec2(40, 0));
            h().touchUp(p + engine::Vec2(40, 0));
            h().step(3);
            EXPECT_FALSE(ball()->getFlyStatus()) << fx << ", " << fy;
        }
    }
    tap("parent/btn_resume");
    h().step(kCloseFrames);
    ASSERT_EQ(gm()->session().getGameStatus(), STATUS_PLAYING);
    EXPECT_FALSE(ball()->getFlyStatus());
    EXPECT_TRUE(velocity().isZero());

    // Down on the running field, the back key pauses it, the finger lifts under the question.
    const engine::Vec2 c = o + engine::Vec2(v.width / 2, 500);
    h().touchDown(c);
    h().keyBack();
    h().step(3);
    ASSERT_TRUE(play->isPaused());
    h().touchUp(c);
    h().step(3);
    EXPECT_FALSE(ball()->getFlyStatus());
}

// The back key pauses the field and ends "being played" before it asks; "no" gives the
// balls their flight back and the level goes on.
TEST_F(PlayFieldPopups, BackKeyThenNoResumesWhatWasPaused) {
    launch();
    const engine::Vec2 before = velocity();
    h().keyBack();
    EXPECT_EQ(gm()->session().getGameStatus(), STATUS_PAUSED);
    EXPECT_FALSE(gm()->session().getIsPlaying());
    EXPECT_TRUE(velocity().isZero());
    ASSERT_NE(question(), nullptr);
    EXPECT_EQ(question()->getPopupKind(), CONFIRM_MAIN_MENU);
    h().step(70);

    tap("parent/btn_resume");
    h().step(kCloseFrames);
    EXPECT_TRUE(popups().empty());
    EXPECT_TRUE(gm()->session().getIsPlaying());
    EXPECT_EQ(gm()->session().getGameStatus(), STATUS_PLAYING);
    EXPECT_NEAR(velocity().x, before.x, 1e-3f);
    EXPECT_NEAR(velocity().y, before.y, 1e-3f);
}

// "yes" leaves for the main menu at once: no second question.
TEST_F(PlayFieldPopups, BackKeyThenYesLeavesWithoutASecondQuestion) {
    launch();
    h().keyBack();
    h().step(70);
    tap("parent/btn_yes");
    h().step(kCloseFrames);
    EXPECT_EQ(popups().size(), 1u);  // the question itself, sliding out on the old scene
    h().step(kFadeFrames);
    EXPECT_NE(screen<MainScene>(), nullptr);
    EXPECT_TRUE(popups().empty());
}

// The pause popup's back-to-main and replay ask first while the level is under way.
TEST_F(PlayFieldPopups, PausePopupAsksBeforeLeavingOrRestarting) {
    struct Case {
        const char* button;
        int kind;
        int sceneAfterYes;
    };
    for (const Case& c : {Case{"parent/btn_backtomain", CONFIRM_MAIN_MENU, SCENE_MAIN},
                          Case{"parent/btn_replay", CONFIRM_RESTART, SCENE_CHOICE_ITEM}}) {
        SCOPED_TRACE(c.button);
        go([&] { gm()->goPlay(); });
        play = screen<PlayScene>();
        tap("btn_pause");
        h().step(70);
        tap(c.button);
        EXPECT_FALSE(gm()->session().getIsPlaying());
        ASSERT_NE(question(), nullptr);
        EXPECT_EQ(question()->getPopupKind(), c.kind);
        h().step(kCloseFrames);
        ASSERT_EQ(popups().size(), 1u);  // the pause popup removed itself
        EXPECT_TRUE(play->isPaused());   // the field waits for the answer
        tap("parent/btn_yes");
        h().step(kCloseFrames + kFadeFrames);
        EXPECT_EQ(sceneId(), c.sceneAfterYes);
    }
    EXPECT_EQ(h().labelText("text_level"), "Level 1");
}

// The back key on a result popup never gives the finished field back: on the win popup
// the balls would fall and the won level end as a game over with the lose sound; on the
// game-over popup a field with no ball and no popup would be left, where falling coins
// still count. It does what the popup's "Menu" button does, and the result stands.
TEST_F(PlayFieldPopups, BackKeyOnAResultPopupLeavesForTheMainMenu) {
    struct Case {
        const char* name;
        bool win;
    };
    for (const Case& c : {Case{"win", true}, Case{"game over", false}}) {
        SCOPED_TRACE(c.name);
        go([&] { gm()->goPlay(); });
        play = screen<PlayScene>();
        ASSERT_NE(play, nullptr);
        CommonStorage::shareCommonStorage()->setIntegerByKey("_current_level_unlock", 0);
        launch();
        const int gold = gm()->progress().getGold();
        h().audio().clear();
        if (c.win)
            play->results().GameWin();
        else
            play->results().GameOver();
        h().step(70);
        ASSERT_EQ(popups().size(), 1u);
        h().keyBack();
        h().step(kCloseFrames + kFadeFrames);
        EXPECT_EQ(sceneId(), SCENE_MAIN);
        EXPECT_NE(screen<MainScene>(), nullptr);
        EXPECT_TRUE(popups().empty());
        EXPECT_FALSE(gm()->session().getIsPopup());
        EXPECT_EQ(gm()->progress().getGold(), gold);
        EXPECT_EQ(gm()->progress().getCurrentLevelUnlock(), c.win ? 1 : 0);
        const auto& calls = h().audio().calls();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "playEffect sound_game_lose.mp3"),
                  c.win ? 0 : 1);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "playEffect sound_game_win.mp3"),
                  c.win ? 1 : 0);
    }
}

// The platform hears which screen the player is on (the browser says it to screen readers):
// the menu and the field from the start, each pause and its end, and the result.
TEST_F(PlayFieldPopups, ThePlatformHearsEachScreenState) {
    using States = std::vector<std::string>;
    EXPECT_EQ(bridge->states(), (States{"menu", "playing"}));
    launch();
    tap("btn_pause");
    h().step(70);
    tap("parent/btn_resume");
    h().step(kCloseFrames);
    h().keyBack();
    h().step(70);
    tap("parent/btn_resume");
    h().step(kCloseFrames);
    play->results().GameWin();
    h().step(70);
    EXPECT_EQ(bridge->states(),
              (States{"menu", "playing", "paused", "playing", "paused", "playing", "won"}));
    h().keyBack();
    h().step(kCloseFrames + kFadeFrames);
    EXPECT_EQ(bridge->states().back(), "menu");
}

// The back key on the pause popup still closes it and the level goes on.
TEST_F(PlayFieldPopups, BackKeyOnThePausePopupResumesTheLevel) {
    launch();
    const engine::Vec2 before = velocity();
    tap("btn_pause");
    h().step(70);
    h().keyBack();
    h().step(kCloseFrames);
    EXPECT_TRUE(popups().empty());
    EXPECT_EQ(gm()->session().getGameStatus(), STATUS_PLAYING);
    EXPECT_FALSE(play->isPaused());
    EXPECT_NEAR(velocity().y, before.y, 1e-3f);
}

}  // namespace
}  // namespace screens_test
