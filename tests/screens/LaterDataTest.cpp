// The browser starts at the main menu before the levels' pictures and the music are there:
// the menu's music and the buttons that leave the menu wait for them, with a sign, and then
// work; what the menu itself offers works at once.
#include <string>
#include <vector>

#include "ScreensFixture.h"
#include "engine/core/LaterData.h"
#include "engine/render/Widgets.h"
#include "game/DataWait.h"
#include "game/GameConstants.h"
#include "game/SoundNames.h"
#include "screens/ChoiceItem.h"
#include "screens/MainScene.h"
#include "screens/MapLevel.h"

namespace screens_test {
namespace {

class LaterDataTest : public ScreensTest {
protected:
    void SetUp() override {
        engine::laterdata::expect();
        boot();
    }
    void TearDown() override {
        ScreensTest::TearDown();
        engine::laterdata::reset();
    }
    int musicCalls(const char* music) {
        int n = 0;
        for (const std::string& c : h().audio().calls())
            n += c.find(music) != std::string::npos && c.rfind("playMusic", 0) == 0;
        return n;
    }
    // The effects preloaded so far, in order.
    std::vector<std::string> preloadedEffects() {
        std::vector<std::string> effects;
        for (const std::string& c : h().audio().calls())
            if (c.rfind("preloadEffect ", 0) == 0) effects.push_back(c.substr(14));
        return effects;
    }
    bool preloadedMusic() {
        for (const std::string& c : h().audio().calls())
            if (c.rfind("preloadMusic", 0) == 0) return true;
        return false;
    }
    // The sign, when it is on the screen and shown.
    engine::Label* sign() {
        auto* label = dynamic_cast<engine::Label*>(h().find(datawait::SIGN));
        return label && label->isVisible() ? label : nullptr;
    }
};

TEST_F(LaterDataTest, ButtonsAndMusicWaitForTheDataThenGo) {
    ASSERT_NE(screen<MainScene>(), nullptr);
    EXPECT_EQ(musicCalls(MUSIC_MAIN), 0);
    EXPECT_FALSE(preloadedMusic());
    EXPECT_EQ(sign(), nullptr);

    // Classic, then endless: the menu stays, says it is loading; the last choice counts.
    tap("btn_classic");
    h().step(kFadeFrames * 3);
    EXPECT_EQ(sceneId(), SCENE_MAIN);
    engine::Label* shown = sign();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->getString(), "Loading…");
    tap("btn_endless");
    h().step(kFadeFrames);
    EXPECT_EQ(sceneId(), SCENE_MAIN);

    // The menu's own popups need nothing more.
    tap("btn_help");
    h().step(kCloseFrames);
    EXPECT_EQ(popups().size(), 1u);
    EXPECT_EQ(sceneId(), SCENE_MAIN);

    engine::laterdata::arrive();
    h().step(kFadeFrames + 2);
    EXPECT_EQ(sceneId(), SCENE_CHOICE_ITEM);
    EXPECT_EQ(gm()->session().getModeGame(), MODE_ENDLESS);
    EXPECT_GE(musicCalls(MUSIC_MAIN), 1);
    EXPECT_EQ(sign(), nullptr);

    // From now on nothing waits.
    go([&] { gm()->goMainMenu(); });
    tap("btn_classic");
    h().step(kFadeFrames);
    EXPECT_NE(screen<MapLevel>(), nullptr);
}

// The data may arrive while the player is still on the menu: the music starts by itself,
// once, and no button was held back. Until then only the menu's own sound is read; the
// sounds of play are read once they are there, before any of them is played.
TEST_F(LaterDataTest, MusicStartsWhenTheDataArrivesOnTheMenu) {
    h().step(30);
    EXPECT_EQ(musicCalls(MUSIC_MAIN), 0);
    EXPECT_EQ(preloadedEffects(), std::vector<std::string>{SOUND_BUTTON});
    engine::laterdata::arrive();
    h().step(30);
    EXPECT_EQ(musicCalls(MUSIC_MAIN), 1);
    std::vector<std::string> all{SOUND_BUTTON};
    all.insert(all.end(), std::begin(SOUND_EFFECTS_PRELOAD_ORDER),
               std::end(SOUND_EFFECTS_PRELOAD_ORDER));
    EXPECT_EQ(preloadedEffects(), all);
    EXPECT_EQ(h().find(datawait::SIGN), nullptr);
    tap("btn_endless");
    h().step(kFadeFrames);
    EXPECT_NE(screen<ChoiceItem>(), nullptr);
}

}  // namespace
}  // namespace screens_test
