/*
 * Keeps the frame and design sizes and converts points between them, computing the scale afresh on
 * each call so that a size change takes effect at once.
 */
#include "engine/core/ScreenArea.h"

#include <algorithm>

namespace engine::screen {

namespace {

Size frame_{394, 700};
Size design_;

// Design points per frame pixel under the larger-ratio rule; one while there is no design
// size yet.
float designScale() {
    if (design_.width <= 0 || design_.height <= 0) return 1.0f;
    // A 300x600 frame over a 200x300 design gives max(1.5, 2) = 2 pixels per point, so 150x300
    // points are visible, starting at (25, 0).
    return std::max(frame_.width / design_.width, frame_.height / design_.height);
}

}  // namespace

Size frameSize() { return frame_; }

void setFrameSize(const Size& s) { frame_ = s; }

Size designSize() { return design_; }

void setDesignSize(const Size& s) { design_ = s; }

Size visibleSize() {
    const float s = designScale();
    return {frame_.width / s, frame_.height / s};
}

Vec2 visibleOrigin() {
    const Size v = visibleSize();
    return {(design_.width - v.width) * 0.5f, (design_.height - v.height) * 0.5f};
}

Vec2 frameToDesign(const Vec2& framePixel) {
    const float s = designScale();
    const Vec2 o = visibleOrigin();
    // The y axis flips: in that example the top left pixel (0, 0) becomes (25, 300).
    return {o.x + framePixel.x / s, o.y + (frame_.height - framePixel.y) / s};
}

Vec2 designToFrame(const Vec2& design) {
    const float s = designScale();
    const Vec2 o = visibleOrigin();
    return {(design.x - o.x) * s, frame_.height - (design.y - o.y) * s};
}

}  // namespace engine::screen
