// AppDelegate: the game's application object. The engine calls it when launching has
// finished (screen, frame interval, files, first scene) and when the app goes to the
// background or comes back, which only stop and restart the frame loop.
#pragma once

#include "engine/platform/App.h"

class AppDelegate : public engine::ApplicationDelegate {
public:
    // Drawing-surface attributes requested before the surface exists (bits per channel).
    struct GLContextAttrs {
        int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8;
    };
    static constexpr double FRAME_INTERVAL = 1.0 / 60.0;  // seconds

    // The game's title and design size (Common), for the engine.
    engine::AppConfiguration configuration() const override;
    void initGLContextAttrs() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    const GLContextAttrs& glContextAttrs() const { return attrs_; }

private:
    GLContextAttrs attrs_;
};
