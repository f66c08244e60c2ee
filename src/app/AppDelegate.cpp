#include "app/AppDelegate.h"

#include "app/Common.h"
#include "screens/LoadingScene.h"

engine::AppConfiguration AppDelegate::configuration() const {
    return {Common::WINDOW_TITLE, Common::DESIGN_SIZE, LoadingScene::kLogoPicture,
            Common::searchPaths()};
}

void AppDelegate::initGLContextAttrs() {
    // The SDL renderer picks its own surface format; the request is kept for the record.
    attrs_ = GLContextAttrs{};
}

bool AppDelegate::applicationDidFinishLaunching() {
    engine::App& app = engine::App::instance();
    // A desktop build gets no view from the platform: open the window.
    if (!app.hasView()) app.createWindow(Common::WINDOW_TITLE, Common::desktopFrameSize());
    app.setAnimationInterval(FRAME_INTERVAL);
    // Screen and file set-up.
    Common::initGame();
    if (engine::Scene* scene = LoadingScene::createScene()) app.runWithScene(scene);
    return true;
}

void AppDelegate::applicationDidEnterBackground() { engine::App::instance().stopAnimation(); }

void AppDelegate::applicationWillEnterForeground() { engine::App::instance().startAnimation(); }
