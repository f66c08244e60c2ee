// In a window, the popups a screen may open and the layout of the screen it most often
// leads to are built ahead in the frames' spare time. A popup opened on the tree got ready
// for it looks, node for node and pixel for pixel, as one built in the frame that opens it;
// the next screen takes its layout over; a screen that goes drops what was got ready for
// it; headless runs build nothing ahead.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/SceneHandler.h"
#include "engine/input/Script.h"
#include "engine/platform/App.h"
#include "engine/render/Layout.h"
#include "engine/render/internal/SdlRenderer.h"
#include "game/GameConstants.h"
#include "game/GameManager.h"
#include "game/GameOptions.h"
#include "game/SceneIds.h"
#include "play/PlayScene.h"
#include "screens/ChoiceItem.h"
#include "screens/PopupParent.h"
#include "support/Harness.h"

namespace {

using engine::LayoutLoader;

constexpr const char* kPauseLayout = "popup_pause.csb";

// What one run of the game shows of the pause popup over level 1.
struct Seen {
    bool openedOnTreeAhead = false;
    std::string dump;              // the popup's nodes in its first frame
    std::vector<uint32_t> pixels;  // the window a few frames into its slide
    bool skipped = false;
    int frames = 0;  // presented before the pause
};

std::unique_ptr<test::Harness> windowedHarness() {
    GameOptions::instance() = GameOptions();
    test::HarnessOptions o;
    o.render = engine::RenderMode::Window;
    SceneHandler::destroyInstance();
    return std::make_unique<test::Harness>(o);
}

// Presents frames until the spare-time work is done (a loaded machine leaves a frame less
// spare time: more frames then), at most ten seconds' worth.
// Returns the frames presented.
int presentUntilReady(engine::App& app) {
    int frames = 0;
    for (; frames < 600 && app.spareTimeTasks() > 0; ++frames) app.presentFrames(1);
    return frames;
}

PopupParent* openPopup(engine::App& app) {
    for (engine::Node* child : app.getRunningScene()->getChildren()) {
        if (auto* p = dynamic_cast<PopupParent*>(child)) return p;
    }
    return nullptr;
}

// Level 1, then frames presented until the popups are got ready in their spare time (or
// none are), then the pause popup.
// The run without them presents `frames` frames instead.
Seen pauseOverLevelOne(bool ahead, int frames = 0) {
    Seen seen;
    auto h = windowedHarness();
    auto* r = dynamic_cast<engine::SdlRenderer*>(h->app().renderer());
    if (!r || !r->drawsOnlyChanges()) {
        seen.skipped = true;
        return seen;
    }
    r->setResampleAcrossFrames(false);
    h->step(100);
    h->settle();
    GameManager* gm = GameManager::sharedGameManager();
    gm->session().setModeGame(MODE_CLASSIC);
    gm->session().setLevelPlaying(1);
    gm->goPlay();
    h->settle();
    if (ahead) {
        seen.frames = presentUntilReady(h->app());
    } else {
        h->app().clearSpareTimeTasks();
        h->app().presentFrames(frames);
    }
    EXPECT_EQ(h->app().spareTimeTasks(), 0u);
    engine::Node* tree = LayoutLoader::builtAhead(kPauseLayout);
    EXPECT_EQ(tree != nullptr, ahead);

    PlayScene* play = PlayScene::running();
    EXPECT_NE(play, nullptr);
    if (!play) return seen;
    gm->goPause(play);
    SceneHandler::sharedSceneHandler()->runPopupWithID(play, POPUP_PAUSE);
    PopupParent* popup = openPopup(h->app());
    EXPECT_NE(popup, nullptr);
    if (!popup) return seen;
    seen.openedOnTreeAhead = tree && popup->getChildByName("root") == tree;
    seen.dump = engine::formatDump(engine::dumpNode(popup, true));
    h->app().presentFrames(12);
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("tessellon_ahead_" + std::to_string(getpid()) + ".png"))
                                 .string();
    if (r->savePNG(file)) {
        const engine::Size s = r->getFrameSize();
        for (int y = 0; y < int(s.height); ++y) {
            for (int x = 0; x < int(s.width); ++x) {
                engine::Color4B c;
                r->readPixel(x, y, c);
                seen.pixels.push_back(uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b);
            }
        }
    }
    std::filesystem::remove(file);
    return seen;
}

TEST(PopupsAhead, APopupOpenedOnItsTreeBuiltAheadLooksAsOneBuiltAtOnce) {
    const Seen ahead = pauseOverLevelOne(true);
    if (ahead.skipped) GTEST_SKIP() << "no software window under this video driver";
    const Seen fresh = pauseOverLevelOne(false, ahead.frames);
    EXPECT_TRUE(ahead.openedOnTreeAhead);
    EXPECT_FALSE(fresh.openedOnTreeAhead);
    EXPECT_FALSE(ahead.dump.empty());
    EXPECT_EQ(ahead.dump, fresh.dump);
    ASSERT_FALSE(ahead.pixels.empty());
    EXPECT_TRUE(ahead.pixels == fresh.pixels);
}

TEST(PopupsAhead, AScreenThatGoesDropsWhatWasGotReadyForIt) {
    auto h = windowedHarness();
    if (!h->app().renderer()) GTEST_SKIP() << "no window under this video driver";
    h->step(100);
    h->settle();
    GameManager* gm = GameManager::sharedGameManager();
    gm->session().setModeGame(MODE_CLASSIC);
    gm->session().setLevelPlaying(1);
    gm->goPlay();
    h->settle();
    presentUntilReady(h->app());
    const char* const layouts[] = {kPauseLayout, "popup_setting.csb", "popup_gamewin.csb",
                                   "popup_gameover.csb", "popup_confirm.csb"};
    for (const char* layout : layouts)
        EXPECT_NE(LayoutLoader::builtAhead(layout), nullptr) << layout;

    // Opened, the pause popup takes its tree; the next one is got ready again.
    PlayScene* play = PlayScene::running();
    ASSERT_NE(play, nullptr);
    gm->goPause(play);
    SceneHandler::sharedSceneHandler()->runPopupWithID(play, POPUP_PAUSE);
    EXPECT_EQ(LayoutLoader::builtAhead(kPauseLayout), nullptr);
    EXPECT_EQ(h->app().spareTimeTasks(), 1u);
    presentUntilReady(h->app());
    EXPECT_NE(LayoutLoader::builtAhead(kPauseLayout), nullptr);

    // Leaving the field drops them all (a getting ready under way too); over the menu only
    // the settings are built ahead.
    SceneHandler::sharedSceneHandler()->runPopupWithID(play, POPUP_PAUSE);
    EXPECT_EQ(h->app().spareTimeTasks(), 1u);
    gm->goMainMenu();
    for (const char* layout : layouts)
        EXPECT_EQ(LayoutLoader::builtAhead(layout), nullptr) << layout;
    EXPECT_EQ(h->app().spareTimeTasks(), 1u);
    h->settle();
    presentUntilReady(h->app());
    for (const char* layout : layouts) {
        if (std::string_view(layout) == "popup_setting.csb")
            EXPECT_NE(LayoutLoader::builtAhead(layout), nullptr);
        else
            EXPECT_EQ(LayoutLoader::builtAhead(layout), nullptr) << layout;
    }
    EXPECT_EQ(h->app().spareTimeTasks(), 0u);
}

// The map builds the item choice's layout ahead; the item choice takes it, and a way
// elsewhere drops it.
TEST(PopupsAhead, TheNextScreenTakesItsLayoutBuiltAhead) {
    auto h = windowedHarness();
    if (!h->app().renderer()) GTEST_SKIP() << "no window under this video driver";
    h->step(100);
    h->settle();
    GameManager* gm = GameManager::sharedGameManager();
    gm->session().setModeGame(MODE_CLASSIC);
    gm->session().setLevelPlaying(1);
    for (bool toChoice : {true, false}) {
        SCOPED_TRACE(toChoice);
        gm->goMapLevel();
        h->settle();
        presentUntilReady(h->app());
        engine::RefPtr<engine::Node> tree(LayoutLoader::builtAhead(ChoiceItem::kLayoutFile));
        ASSERT_NE(tree.get(), nullptr);
        if (toChoice)
            gm->goChoiceItem();
        else
            gm->goMainMenu();
        EXPECT_EQ(LayoutLoader::builtAhead(ChoiceItem::kLayoutFile), nullptr);
        h->settle();
        engine::Node* shown = nullptr;
        for (engine::Node* child : h->app().getRunningScene()->getChildren()) {
            if (dynamic_cast<ChoiceItem*>(child)) shown = child->getChildByName("parent_loader");
        }
        EXPECT_EQ(shown == tree.get(), toChoice);
        EXPECT_EQ(tree->getParent() != nullptr, toChoice);
    }
}

TEST(PopupsAhead, HeadlessRunsBuildNothingAhead) {
    GameOptions::instance() = GameOptions();
    SceneHandler::destroyInstance();
    test::Harness h;
    h.step(100);
    h.settle();
    GameManager* gm = GameManager::sharedGameManager();
    gm->session().setModeGame(MODE_CLASSIC);
    gm->session().setLevelPlaying(1);
    gm->goPlay();
    h.settle();
    EXPECT_EQ(h.app().spareTimeTasks(), 0u);
    h.app().presentFrames(30);
    EXPECT_EQ(LayoutLoader::builtAhead(kPauseLayout), nullptr);
}

}  // namespace
