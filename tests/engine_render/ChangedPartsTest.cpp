// A window of the software renderer draws only where the draw calls changed since the last
// frame. Whatever a frame looked like drawn that way, drawn whole it looks the same: a
// moving ball and paddle, bricks breaking, a popup coming up and a fade to another screen.
// Runs the game in a window under the dummy video driver.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/SceneHandler.h"
#include "engine/platform/App.h"
#include "engine/render/Renderer.h"
#include "engine/render/internal/SdlRenderer.h"
#include "game/GameConstants.h"
#include "game/GameManager.h"
#include "game/GameOptions.h"
#include "game/SceneIds.h"
#include "play/PlayScene.h"
#include "support/Harness.h"

namespace {

using engine::Color4B;

// Every pixel of the frame as the window shows it now.
std::vector<uint32_t> framePixels(engine::SdlRenderer& r, const std::string& file) {
    std::vector<uint32_t> out;
    if (!r.savePNG(file)) return out;
    const engine::Size s = r.getFrameSize();
    for (int y = 0; y < int(s.height); ++y) {
        for (int x = 0; x < int(s.width); ++x) {
            Color4B c;
            r.readPixel(x, y, c);
            out.push_back(uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b);
        }
    }
    return out;
}

TEST(ChangedParts, FramesDrawnInPartsLookAsDrawnWhole) {
    GameOptions::instance() = GameOptions();
    test::HarnessOptions o;
    o.render = engine::RenderMode::Window;
    SceneHandler::destroyInstance();
    test::Harness h(o);
    auto* r = dynamic_cast<engine::SdlRenderer*>(h.app().renderer());
    if (!r || !r->drawsOnlyChanges()) GTEST_SKIP() << "no software window under this video driver";
    // A large picture's first frames depend on how far its resampling got in time: here
    // it is waited for (LargePicturesShowFinishedSoon covers the other way).
    r->setResampleAcrossFrames(false);
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("tessellon_parts_" + std::to_string(getpid()) + ".png"))
                                 .string();

    h.step(70);
    h.settle();
    GameManager* gm = GameManager::sharedGameManager();
    gm->session().setModeGame(MODE_CLASSIC);
    gm->session().setLevelPlaying(23);
    gm->goPlay();
    h.settle();
    h.step(1);
    PlayScene* play = PlayScene::running();
    ASSERT_NE(play, nullptr);
    const engine::Size visible = h.app().getVisibleSize();
    const engine::Vec2 middle =
        h.app().getVisibleOrigin() + engine::Vec2(visible.width / 2, visible.height / 2);
    h.touchDown(middle);
    h.touchMove(middle + engine::Vec2(40, 0));
    h.touchUp(middle + engine::Vec2(40, 0));

    // What happens on the way, frame by frame.
    const std::vector<std::pair<int, std::function<void()>>> walk = {
        {90, [] {}},  // the ball flies, bricks break
        {30,
         [&] {
             gm->goPause(play);
             SceneHandler::sharedSceneHandler()->runPopupWithID(play, POPUP_PAUSE);
         }},
        {40, [&] { gm->goMapLevel(); }},  // the fade, then the map
    };
    int frame = 0, partial = 0, compared = 0;
    for (const auto& [frames, start] : walk) {
        start();
        for (int i = 0; i < frames; ++i, ++frame) {
            h.step(1);
            ASSERT_TRUE(h.app().renderNow());
            if (!r->lastChangedParts().empty()) ++partial;
            if (frame % 6 != 5) continue;
            SCOPED_TRACE("frame " + std::to_string(frame));
            const std::vector<uint32_t> parts = framePixels(*r, file);
            r->setDrawOnlyChanges(false);
            ASSERT_TRUE(h.app().renderNow());
            const std::vector<uint32_t> whole = framePixels(*r, file);
            r->setDrawOnlyChanges(true);
            ASSERT_TRUE(h.app().renderNow());  // drawn whole again, in the mode under test
            ASSERT_EQ(parts.size(), whole.size());
            size_t differ = 0;
            for (size_t k = 0; k < parts.size(); ++k) differ += parts[k] != whole[k];
            EXPECT_EQ(differ, 0u);
            ++compared;
        }
    }
    // The walk did draw in parts (most play frames change a little of the field).
    EXPECT_GT(partial, 40);
    EXPECT_GT(compared, 20);
    std::filesystem::remove(file);
    GameOptions::instance() = GameOptions();
}

// A large picture seen for the first time (the pause popup's panel) is drawn scaled by SDL
// while it is resampled a part a frame: a few frames later the window shows the same
// picture as when it is waited for.
TEST(ChangedParts, LargePicturesShowFinishedSoon) {
    GameOptions::instance() = GameOptions();
    test::HarnessOptions o;
    o.render = engine::RenderMode::Window;
    SceneHandler::destroyInstance();
    test::Harness h(o);
    auto* r = dynamic_cast<engine::SdlRenderer*>(h.app().renderer());
    if (!r || !r->drawsOnlyChanges()) GTEST_SKIP() << "no software window under this video driver";
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("tessellon_soon_" + std::to_string(getpid()) + ".png"))
                                 .string();
    h.step(70);
    h.settle();
    GameManager* gm = GameManager::sharedGameManager();
    gm->session().setModeGame(MODE_CLASSIC);
    gm->session().setLevelPlaying(1);
    gm->goPlay();
    h.settle();
    h.step(1);
    PlayScene* play = PlayScene::running();
    ASSERT_NE(play, nullptr);
    gm->goPause(play);
    SceneHandler::sharedSceneHandler()->runPopupWithID(play, POPUP_PAUSE);
    // The popup's flight in, then time for the resampling, a few milliseconds a frame,
    // even on a busy machine; before every 120th frame is drawn whole anyway.
    for (int i = 0; i < 90; ++i) {
        h.step(1);
        ASSERT_TRUE(h.app().renderNow());
    }
    const std::vector<uint32_t> soon = framePixels(*r, file);
    r->setResampleAcrossFrames(false);
    r->setDrawOnlyChanges(false);
    ASSERT_TRUE(h.app().renderNow());
    const std::vector<uint32_t> waited = framePixels(*r, file);
    ASSERT_EQ(soon.size(), waited.size());
    ASSERT_FALSE(soon.empty());
    size_t differ = 0;
    for (size_t k = 0; k < soon.size(); ++k) differ += soon[k] != waited[k];
    EXPECT_EQ(differ, 0u);
    std::filesystem::remove(file);
    GameOptions::instance() = GameOptions();
}

}  // namespace
