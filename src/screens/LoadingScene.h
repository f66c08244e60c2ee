// LoadingScene: the first screen. Resets the play counter and the game status, shows the
// logo centred on white for one second, loading the atlas and the sounds meanwhile (a
// piece a frame, the slow parts on threads of their own), then moves on (to the main
// menu, or straight into play when the command line asked for a level).
// It has no input handlers: touches and keys during the logo do nothing.
#pragma once

#include <cstddef>

#include "engine/core/Scene.h"

class LoadingScene : public engine::Layer {
public:
    static constexpr float kLogoSeconds = 1.0f;
    static constexpr const char* kLogoPicture = "logo_app.png";
    static constexpr float kLogoWidthShare = 0.6f;  // of the visible width

    static engine::Scene* createScene();
    static LoadingScene* create();

    bool init() override;
    // Leaves the logo; run by the layer's own delayed action.
    void lauchGame();

private:
    void startLoading();
    // One piece of loading a frame while the logo shows.
    void loadNext();

    bool gameReady_ = false;
    bool atlasLoaded_ = false;
    bool preloadSounds_ = false;
    size_t soundsLoaded_ = 0;
};
