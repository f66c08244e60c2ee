#include "support/Harness.h"

#include <gtest/gtest.h>

#include "app/AppDelegate.h"
#include "app/Common.h"
#include "app/SceneHandler.h"
#include "bridge/PlatformBridge.h"
#include "game/GameOptions.h"

namespace test {

namespace {

// The delegate must outlive the App's use of it: one for the process.
engine::ApplicationDelegate& gameDelegate() {
    static AppDelegate delegate;
    return delegate;
}

}  // namespace

Harness::Harness(const HarnessOptions& options) : EngineHarness(options, Unstarted{}) {
    // A screen or popup asked for under an id nothing is registered under is a fault.
    SceneHandler::setUnknownIdHandler([](const std::string& said) { ADD_FAILURE() << said; });
    bridge_ =
        static_cast<RecordingBridge*>(PlatformBridge::install(std::make_unique<RecordingBridge>()));
    start(options.bootGame ? gameDelegate() : emptySceneDelegate());
}

Harness::~Harness() {
    // The App first: its scenes may still reach the game's singletons as they go.
    engine::App::instance().reset();
    SceneHandler::destroyInstance();
    Common::forgetGameState();
    PlatformBridge::install(nullptr);
    GameOptions::instance() = GameOptions{};
}

std::unique_ptr<Harness> Harness::windowedGame() {
    GameOptions::instance() = GameOptions();
    GameOptions::instance().drops = false;
    HarnessOptions o;
    o.frameSize = {768, 1024};
    o.render = engine::RenderMode::Window;
    SceneHandler::destroyInstance();
    return std::make_unique<Harness>(o);
}

}  // namespace test
