// WalkHelpers: what the windowed benchmarks that walk the real game (bench_startup,
// bench_hitches) ask of the running scene: which screen it holds, its play layer, and a way
// to close every popup on it.
#pragma once

#include <vector>

#include "app/SceneHandler.h"
#include "engine/App.h"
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

}  // namespace bench_walk
