// The engine alone, headless in this process: an empty running scene, a temporary save
// folder, the built data tree, a fixed frame size and seed, recording audio and scripted
// HTTP. No game code runs and none is reached for: engine tests use this one, game tests
// the Harness (support/Harness.h), which adds the game on top. Time advances only by
// stepping frames.
//
//   test::EngineHarness h;            // an empty scene on a 394 x 700 frame, seed 1
//   h.scene()->addChild(node);
//   h.step(60);
//
// One harness at a time per process; its destructor resets the App, so the next test
// starts afresh.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Node.h"
#include "engine/net/Http.h"
#include "engine/platform/App.h"
#include "support/TempDir.h"

namespace test {

// The engine tests' window title and design area (the game's own sizes, for comparison).
inline constexpr const char* kTestTitle = "Tessellon";
inline constexpr engine::Size kDesignSize{768, 1024};

struct HarnessOptions {
    engine::Size frameSize{394, 700};
    uint64_t seed = 1;
    bool bootGame = true;      // Harness only; false: an empty running scene instead of AppDelegate
    std::string dataDir;       // "": the built data tree
    std::string saveDir;       // "": a fresh temporary folder, removed afterwards
    bool scriptedHttp = true;  // false: the real libcurl client
    std::string language = "en";  // the texts' language ("": the environment's)
    int storeOpenWaitMs = engine::StoreOpenWait{}.milliseconds;
    // Window: a real SDL window (tests of the desktop's own events, under a dummy driver).
    engine::RenderMode render = engine::RenderMode::Offscreen;
};

class EngineHarness {
public:
    // Runs an empty scene of the design size; options.bootGame is not looked at.
    explicit EngineHarness(const HarnessOptions& options = {});
    virtual ~EngineHarness();
    EngineHarness(const EngineHarness&) = delete;
    EngineHarness& operator=(const EngineHarness&) = delete;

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

    // The recording audio back-end.
    engine::RecordingAudio& audio() const;
    // The scripted HTTP back-end (answers set here arrive on the next frame).
    engine::ScriptedHttp& http() const { return *http_; }

    // The window being minimised and restored.
    void sendToBackground() { app().enterBackground(); }
    void bringToForeground() { app().enterForeground(); }

    const std::string& saveDir() const { return saveDir_; }
    const std::string& dataDir() const { return dataDir_; }

protected:
    // Configures the App without starting it: the game harness installs its own pieces
    // first, then calls start with its delegate.
    struct Unstarted {};
    EngineHarness(const HarnessOptions& options, Unstarted);
    void start(engine::ApplicationDelegate& delegate);
    // The delegate that runs an empty scene of the design size (one for the process).
    static engine::ApplicationDelegate& emptySceneDelegate();

private:
    std::unique_ptr<TempDir> ownSave_;  // when no save folder was given
    std::string saveDir_;
    std::string dataDir_;
    engine::ScriptedHttp* http_ = nullptr;
};

}  // namespace test
