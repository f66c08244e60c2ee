// WalkHelpers: what the windowed benchmarks that walk the real game (bench_startup,
// bench_hitches) ask of the running scene: which screen it holds, its play layer, and a way
// to close every popup on it.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/SceneHandler.h"
#include "engine/platform/App.h"
#include "play/PlayScene.h"

namespace bench_walk {

// Whether the running scene holds a layer of type T (a screen such as MainScene).
template <class T>
bool runningSceneHolds() {
    engine::Scene* scene = engine::App::instance().getRunningScene();
    if (!scene) return false;
    for (engine::Node* child : scene->getChildren()) {
        if (dynamic_cast<T*>(child)) return true;
    }
    return false;
}

// The running scene's play layer, or nullptr.
inline engine::Node* playLayer() {
    engine::Scene* scene = engine::App::instance().getRunningScene();
    if (!scene) return nullptr;
    for (engine::Node* child : scene->getChildren()) {
        if (dynamic_cast<PlayScene*>(child)) return child;
    }
    return nullptr;
}

// Removes every popup (the children at the popups' z) of the running scene.
inline void closePopups() {
    engine::Scene* scene = engine::App::instance().getRunningScene();
    if (!scene) return;
    std::vector<engine::Node*> popups;
    for (engine::Node* child : scene->getChildren()) {
        if (child->getLocalZOrder() == SceneHandler::kPopupZ) popups.push_back(child);
    }
    for (engine::Node* p : popups) p->removeFromParentAndCleanup(true);
}

// Sets the App up for a windowed walk of the real game, seed 1, with the built data and a
// fresh save folder named after `what`, which it returns for the caller to remove.
inline std::filesystem::path configureWindowedWalk(const std::string& what) {
    const std::filesystem::path save = std::filesystem::temp_directory_path() /
                                       ("tessellon_bench_" + what + "_" + std::to_string(getpid()));
    std::filesystem::create_directories(save);
    engine::AppOptions options;
    options.render = engine::RenderMode::Window;
    options.dataDir = TESSELLON_TEST_DATA_DIR;
    options.saveDir = save.string();
    options.seed = 1;
    options.seedGiven = true;
    engine::App::instance().configure(options);
    return save;
}

}  // namespace bench_walk
