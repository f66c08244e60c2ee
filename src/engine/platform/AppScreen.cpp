// The App's frame and window: the frame size, the design area fitted into it (the larger
// ratio, the overflow cut off equally on both sides) and the mapping between frame pixels
// and design points, window points to frame pixels, full screen, and the window going to
// the background (minimised) and back.
#include <algorithm>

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
    frameSize_ = s;
}

void App::setDesignResolutionSize(float w, float h) {
    if (w <= 0 || h <= 0) return;
    designSize_ = {w, h};
}

namespace {
// Design points per frame pixel under the larger-ratio rule; one while there is no design
// size yet.
float designScale(const Size& frame, const Size& design) {
    if (design.width <= 0 || design.height <= 0) return 1.0f;
    return std::max(frame.width / design.width, frame.height / design.height);
}
}  // namespace

Size App::getVisibleSize() const {
    const float s = designScale(frameSize_, designSize_);
    return {frameSize_.width / s, frameSize_.height / s};
}

Vec2 App::getVisibleOrigin() const {
    const Size v = getVisibleSize();
    return {(designSize_.width - v.width) * 0.5f, (designSize_.height - v.height) * 0.5f};
}

Vec2 App::frameToDesign(const Vec2& framePixel) const {
    const float s = designScale(frameSize_, designSize_);
    const Vec2 o = getVisibleOrigin();
    return {o.x + framePixel.x / s, o.y + (frameSize_.height - framePixel.y) / s};
}

Vec2 App::designToFrame(const Vec2& design) const {
    const float s = designScale(frameSize_, designSize_);
    const Vec2 o = getVisibleOrigin();
    return {(design.x - o.x) * s, frameSize_.height - (design.y - o.y) * s};
}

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
