// The App's frame and window: the frame size, the design area fitted into it (the larger
// ratio, the overflow cut off equally on both sides) and the mapping between frame pixels
// and design points, window points to frame pixels, full screen, and the window going to
// the background (minimised) and back.
#include <algorithm>

#include "engine/core/ScreenArea.h"
#include "engine/platform/internal/AppImpl.h"

namespace engine {

// -- the view and the screen --------------------------------------------------------------

bool App::hasView() const { return impl_->view; }

void App::createWindow(const std::string& title, const Size& frameSize) {
    impl_->view = true;
    impl_->title = title;
    setFrameSize(frameSize);
}

void App::setFrameSize(const Size& s) {
    if (s.width <= 0 || s.height <= 0) return;
    screen::setFrameSize(s);
}

void App::setDesignResolutionSize(float w, float h) {
    if (w <= 0 || h <= 0) return;
    screen::setDesignSize({w, h});
}

Size App::getVisibleSize() const { return screen::visibleSize(); }
Vec2 App::getVisibleOrigin() const { return screen::visibleOrigin(); }
Vec2 App::frameToDesign(const Vec2& framePixel) const { return screen::frameToDesign(framePixel); }
Vec2 App::designToFrame(const Vec2& design) const { return screen::designToFrame(design); }

// -- the window --------------------------------------------------------------------------

void App::enterBackground() {
    if (impl_->inBackground) return;
    impl_->inBackground = true;
    if (impl_->delegate) impl_->delegate->applicationDidEnterBackground();
}

void App::enterForeground() {
    // A restore without a minimise (un-maximising) is no return from the background.
    if (!impl_->inBackground) return;
    impl_->inBackground = false;
    if (impl_->delegate) impl_->delegate->applicationWillEnterForeground();
}

Vec2 App::windowToFrame(int x, int y) const {
    const Vec2 p(static_cast<float>(x), static_cast<float>(y));
    return impl_->renderer ? impl_->renderer->windowToFrame(p) : p;
}

void App::toggleFullscreen() {
    if (impl_->renderer) impl_->renderer->setFullscreen(!impl_->renderer->isFullscreen());
}

}  // namespace engine
