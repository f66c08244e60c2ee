// The headless harness: the whole game (or an empty running scene) in this process, with
// a temporary store folder, the built data tree, a fixed frame size and seed, and the
// recording back-ends. Time advances only by stepping frames.
//
//   test::Harness h;                 // boots the real game at 394 x 700, seed 1
//   h.step(90);                      // the logo's second and the fade
//   h.tapNode("btn_play");
//   EXPECT_EQ(h.labelText("text_coin"), "500");
//
// The game on top of the engine harness (support/EngineHarness.h, which engine tests use
// alone). One harness at a time per process; its destructor resets the App, the game's
// singletons and GameOptions, so the next test starts from a fresh install. The platform
// bridge is a RecordingBridge and HTTP a ScriptedHttp (unknown addresses fail: the game is
// offline) unless the options say otherwise; set GameOptions before constructing the
// harness.
#pragma once

#include <memory>

#include "bridge/RecordingBridge.h"
#include "support/EngineHarness.h"

namespace test {

class Harness : public EngineHarness {
public:
    explicit Harness(const HarnessOptions& options = {});
    ~Harness() override;

    RecordingBridge& bridge() const { return *bridge_; }

    // The real game in a window of the design size (768 x 1024) with no item drops, from a
    // fresh GameOptions and scene factory: the set-up of the desktop's own event tests. Its
    // renderer() is null where the video driver opens no window.
    static std::unique_ptr<Harness> windowedGame();

private:
    RecordingBridge* bridge_ = nullptr;
};

}  // namespace test
