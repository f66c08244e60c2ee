// SceneRoutes: how the game state reaches the scene factory and the play field, which live
// in folders above it. The app folder fills the routes at start-up (Common::initGame); until
// then navigation does nothing and pausing changes only the game status.
#pragma once

namespace engine {
class Node;
}  // namespace engine

struct SceneRoutes {
    // The factory's operations (SceneHandler): each creates the factory on first use.
    void (*runScene)(int sceneId) = nullptr;
    // The same without the fade (the editor's test play starts at once).
    void (*runSceneAtOnce)(int sceneId) = nullptr;
    void (*runPopup)(engine::Node* owner, int popupId) = nullptr;
    int (*currentSceneId)() = nullptr;
    void (*createFactory)() = nullptr;
    // Freezing and thawing the play layer `node` and its pieces (the play field's own).
    void (*freezePlayLayer)(engine::Node* node) = nullptr;
    void (*thawPlayLayer)(engine::Node* node) = nullptr;

    // The one set of routes of the process.
    static SceneRoutes& get();
};
