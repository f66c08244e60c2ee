// The headless harness: the whole game (or an empty running scene) in this process, with
// a temporary store folder, the built data tree, a fixed frame size and seed, and the
// recording back-ends. Time advances only by stepping frames.
//
//   test::Harness h;                 // boots the real game at 394 x 700, seed 1
//   h.step(90);                      // the logo's second and the fade
//   h.tapNode("btn_play");
//   EXPECT_EQ(h.labelText("text_coin"), "500");
//
// One harness at a time per process; its destructor resets the App, the game's singletons
// and GameOptions, so the next test starts from a fresh install. The platform bridge is a
// RecordingBridge and HTTP a ScriptedHttp (unknown addresses fail: the game is offline)
// unless the options say otherwise; set GameOptions before constructing the harness.
#pragma once

#include <string>
#include <vector>

#include "bridge/RecordingBridge.h"
#include "engine/App.h"
#include "engine/Audio.h"
#include "engine/Http.h"
#include "engine/Node.h"

namespace test {

struct HarnessOptions {
    engine::Size frameSize{394, 700};
    uint64_t seed = 1;
    bool bootGame = true;        // false: an empty running scene instead of AppDelegate
    std::string dataDir;         // "": the built data tree
    std::string saveDir;         // "": a fresh temporary folder, removed afterwards
    bool scriptedHttp = true;    // false: the real libcurl client
    // Window: a real SDL window (tests of the desktop's own events, under a dummy driver).
    engine::RenderMode render = engine::RenderMode::Offscreen;
};

class Harness {
public:
    explicit Harness(const HarnessOptions& options = {});
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    engine::App& app() const { return engine::App::instance(); }
    engine::Scene* scene() const { return app().getRunningScene(); }
    void step(int frames = 1) { app().stepFrames(frames); }
    // Steps until the fade in progress (if any) has ended; at most `maxFrames`.
    void settle(int maxFrames = 600);

    // Touches in design points (world space of the running scene).
    void touchDown(const engine::Vec2& design);
    void touchMove(const engine::Vec2& design);
    void touchUp(const engine::Vec2& design);
    void tap(const engine::Vec2& design);
    // The same in frame pixels (origin top left).
    void touchDownPixel(const engine::Vec2& pixel) { app().injectTouchDown(pixel); }
    void touchMovePixel(const engine::Vec2& pixel) { app().injectTouchMove(pixel); }
    void touchUpPixel(const engine::Vec2& pixel) { app().injectTouchUp(pixel); }
    void tapPixel(const engine::Vec2& pixel);
    void keyBack() { app().injectKeyReleased(engine::KeyCode::Back); }

    // Nodes by slash path from the running scene (each name among all descendants of the
    // previous match; the topmost drawn wins). nullptr when absent.
    engine::Node* find(const std::string& path) const;
    // Taps the centre of the node at `path`; false when it is absent.
    bool tapNode(const std::string& path);
    // Label text, or "" when the path names no label.
    std::string labelText(const std::string& path) const;
    bool buttonEnabled(const std::string& path) const;
    bool buttonBright(const std::string& path) const;

    // Log lines captured since the harness started (or since clearLog).
    const std::vector<std::string>& logLines() const;
    bool logContains(const std::string& text) const;
    void clearLog();

    // The recording back-ends.
    engine::RecordingAudio& audio() const;
    RecordingBridge& bridge() const { return *bridge_; }
    // The scripted HTTP back-end (answers set here arrive on the next frame).
    engine::ScriptedHttp& http() const { return *http_; }

    // The window being minimised and restored.
    void sendToBackground() { app().enterBackground(); }
    void bringToForeground() { app().enterForeground(); }

    const std::string& saveDir() const { return saveDir_; }
    const std::string& dataDir() const { return dataDir_; }

private:
    std::string saveDir_;
    std::string dataDir_;
    bool ownsSaveDir_ = false;
    RecordingBridge* bridge_ = nullptr;
    engine::ScriptedHttp* http_ = nullptr;
};

}  // namespace test
