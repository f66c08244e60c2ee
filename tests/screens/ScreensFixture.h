// The game booted in-process to its main menu, with a scripted network and a recording
// platform bridge, plus the few helpers the screens' tests share.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/SceneHandler.h"
#include "bridge/PlatformBridge.h"
#include "bridge/RecordingBridge.h"
#include "engine/net/Http.h"
#include "engine/platform/App.h"
#include "game/CommonInternet.h"
#include "game/GameConfig.h"
#include "game/GameManager.h"
#include "screens/PopupParent.h"
#include "support/Harness.h"

namespace screens_test {

// Frames of the logo's second and the fade into the main menu.
inline constexpr int kBootFrames = 100;
// A popup's slide-out and its delayed step, and a fade between screens (plus a margin).
inline constexpr int kCloseFrames = 62;
inline constexpr int kFadeFrames = 32;

class ScreensTest : public ::testing::Test {
protected:
    // `online`: the connectivity probe of the main menu gets a successful answer.
    void boot(bool online = false) {
        harness = std::make_unique<test::Harness>();
        auto http = std::make_unique<engine::ScriptedHttp>();
        if (online) {
            engine::HttpResponse ok;
            ok.succeeded = true;
            ok.status = 200;
            http->setAnswer(GameConfig::get().probeUrl, ok);
        }
        harness->app().setHttp(std::move(http));
        bridge = static_cast<RecordingBridge*>(
            PlatformBridge::install(std::make_unique<RecordingBridge>()));
        harness->step(kBootFrames);
    }
    void SetUp() override { boot(); }
    void TearDown() override {
        harness.reset();
        PlatformBridge::install(nullptr);
    }

    test::Harness& h() { return *harness; }
    GameManager* gm() { return GameManager::sharedGameManager(); }
    int sceneId() { return SceneHandler::sharedSceneHandler()->getCurSceneID(); }

    // The running scene's screen layer of type T, or nullptr.
    template <typename T>
    T* screen() {
        engine::Scene* s = h().scene();
        if (!s) return nullptr;
        for (engine::Node* child : s->getChildren()) {
            if (auto* t = dynamic_cast<T*>(child)) return t;
        }
        return nullptr;
    }

    // The popups on the running scene, in drawing order (the last is on top).
    std::vector<PopupParent*> popups() {
        std::vector<PopupParent*> out;
        if (engine::Scene* s = h().scene()) {
            for (engine::Node* child : s->getChildren()) {
                if (auto* p = dynamic_cast<PopupParent*>(child)) out.push_back(p);
            }
        }
        return out;
    }

    // Runs a navigation and steps through its fade.
    template <typename F>
    void go(F&& navigate) {
        navigate();
        h().step(kFadeFrames);
    }

    // Taps a node that must exist.
    void tap(const std::string& path) { ASSERT_TRUE(h().tapNode(path)) << "no node " << path; }

    int countCalls(const std::string& call) const {
        int n = 0;
        for (const std::string& c : bridge->calls()) n += c == call;
        return n;
    }

    std::unique_ptr<test::Harness> harness;
    RecordingBridge* bridge = nullptr;
};

}  // namespace screens_test
