// SdlRenderer drawing only what changed, in a window of the software renderer (which keeps
// its pixels from one frame to the next): the draw calls noted with a hash of what they
// were given and the pixels they may touch, the difference from the last frame's calls as
// a few rectangles apart from each other, and the second walk drawing clipped to them.
#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/render/internal/SdlRenderer.h"

namespace engine {

namespace {

// A running hash of what a draw call was given.
struct DrawHash {
    uint64_t h = 1469598103934665603ull;
    void add(uint64_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); }
    void add(float f) {
        uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        add(uint64_t(bits));
    }
    void add(const Rect& r) {
        add(r.origin.x), add(r.origin.y), add(r.size.width), add(r.size.height);
    }
    void add(const Node::Transform& w) {
        add(w.a), add(w.b), add(w.c), add(w.d), add(w.tx), add(w.ty);
    }
};

}  // namespace

// -- drawing only what changed ---------------------------------------------------------------
//
// A window of the software renderer keeps its pixels from one frame to the next. Each
// frame is walked twice: the first walk only notes every draw call (a hash of what it was
// given and the pixels it may touch); where the calls differ from the last frame's, those
// pixels are drawn again by the second walk, clipped to them, and everything else stays as
// it was. An unchanged frame draws nothing.

void SdlRenderer::noteBox(const SDL_Rect& box) {
    if (!cmds_.empty()) cmds_.back().box = box;
}

// Runs `draw` for the next draw call of the frame: once; or, when only parts of the frame
// are drawn again, once for each of them that it touches, clipped to it.
template <typename Draw>
void SdlRenderer::throughClips(uint64_t hash, Draw&& draw) {
    if (recording_) {
        cmds_.push_back({hash, SDL_Rect{0, 0, 0, 0}});
        draw();
        return;
    }
    if (clips_.empty()) {
        if (fullDraw_) draw();  // else the frame has not changed: nothing to draw
        return;
    }
    const size_t at = drawIndex_++;
    const SDL_Rect* box =
        at < prevCmds_.size() && prevCmds_[at].hash == hash ? &prevCmds_[at].box : nullptr;
    for (const SDL_Rect& clip : clips_) {
        if (box && !SDL_HasIntersection(box, &clip)) continue;
        SDL_RenderSetClipRect(renderer_.get(), &clip);
        draw();
    }
}

void SdlRenderer::drawTexture(Texture* t, const Rect& src, const Rect& dst,
                              const Node::Transform& world, const Color3B& tint, uint8_t opacity,
                              bool additive, bool flipX) {
    // A picture wholly outside the frame (a popup's panel before it slides in) is neither
    // uploaded nor resampled yet: the frames it does show get it ready.
    if (isOffFrame(dst, world)) return;
    if (!retained_ || preparing_)
        return drawTextureNow(t, src, dst, world, tint, opacity, additive, flipX);
    DrawHash h;
    h.add(uint64_t(1)), h.add(serialOf(t)), h.add(src), h.add(dst), h.add(world);
    h.add(uint64_t(tint.r) << 24 | uint64_t(tint.g) << 16 | uint64_t(tint.b) << 8 | opacity);
    h.add(uint64_t(additive) << 1 | uint64_t(flipX));
    throughClips(h.h, [&] { drawTextureNow(t, src, dst, world, tint, opacity, additive, flipX); });
}

void SdlRenderer::drawRect(const Rect& dst, const Node::Transform& world, const Color4B& color) {
    if (!retained_ || preparing_) return drawRectNow(dst, world, color);
    DrawHash h;
    h.add(uint64_t(2)), h.add(dst), h.add(world);
    h.add(uint64_t(color.r) << 24 | uint64_t(color.g) << 16 | uint64_t(color.b) << 8 | color.a);
    throughClips(h.h, [&] { drawRectNow(dst, world, color); });
}

void SdlRenderer::drawGeometry(Texture* t, const std::vector<Vertex>& vertices,
                               const std::vector<int>& indices, bool additive) {
    if (!retained_ || preparing_) return drawGeometryNow(t, vertices, indices, additive);
    DrawHash h;
    h.add(uint64_t(3)), h.add(serialOf(t)), h.add(uint64_t(additive));
    for (const Vertex& v : vertices) {
        h.add(v.position.x), h.add(v.position.y), h.add(v.uv.x), h.add(v.uv.y);
        h.add(uint64_t(v.color.r) << 24 | uint64_t(v.color.g) << 16 | uint64_t(v.color.b) << 8 |
              v.color.a);
    }
    for (int i : indices) h.add(uint64_t(uint32_t(i)));
    throughClips(h.h, [&] { drawGeometryNow(t, vertices, indices, additive); });
}

void SdlRenderer::setDrawOnlyChanges(bool on) {
    // Only the software renderer is sure to keep the window's pixels between frames.
    // Another renderer draws into a picture of its own that does (fitTarget).
    SDL_RendererInfo info;
    const bool software = window_ && SDL_GetRendererInfo(renderer_.get(), &info) == 0 &&
                          info.name && std::strcmp(info.name, "software") == 0;
    useTarget_ = on && window_ && !software && SDL_RenderTargetSupported(renderer_.get());
    if (!useTarget_) target_.reset();
    retained_ = on && (software || useTarget_);
    hasDrawn_ = false;  // the next frame is drawn whole
    fullDraw_ = true;
    clips_.clear();
    prevCmds_.clear();
}

bool SdlRenderer::beginRecording(const FrameMapping& m) {
    if (!retained_) return false;
    setMapping(m);
    recording_ = true;
    cmds_.clear();
    return true;
}

void SdlRenderer::endRecording() {
    recording_ = false;
    clips_.clear();
    drawIndex_ = 0;
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &ow, &oh);
    const bool sameWindow = ow == lastOutput_.w && oh == lastOutput_.h && box_.x == lastBox_.x &&
                            box_.y == lastBox_.y && box_.w == lastBox_.w && box_.h == lastBox_.h;
    lastOutput_ = {0, 0, ow, oh};
    lastBox_ = box_;
    // Now and then everything is drawn again anyway.
    fullDraw_ = !sameWindow || !hasDrawn_ || redrawWholeNext_ || ++partialFrames_ >= kFullDrawEvery;
    redrawWholeNext_ = false;
    if (!fullDraw_) fullDraw_ = !findChanges();
    if (fullDraw_) partialFrames_ = 0;
    std::swap(prevCmds_, cmds_);
}

// The rectangles (in the box, apart from each other) that the frame's changes touch; false
// when the frame is better drawn whole.
bool SdlRenderer::findChanges() {
    const std::vector<Cmd>& now = cmds_;
    const std::vector<Cmd>& was = prevCmds_;
    std::unordered_map<uint64_t, std::vector<size_t>> earlier;  // hash -> indices in `was`
    for (size_t i = was.size(); i-- > 0;) earlier[was[i].hash].push_back(i);
    std::vector<bool> kept(was.size(), false);
    std::vector<SDL_Rect> dirty;
    size_t lastMatch = 0;
    bool inOrder = true;
    for (const Cmd& c : now) {
        auto it = earlier.find(c.hash);
        if (it == earlier.end() || it->second.empty()) {
            dirty.push_back(c.box);
            continue;
        }
        const size_t i = it->second.back();
        it->second.pop_back();
        kept[i] = true;
        // The same calls in another order can cover each other differently.
        if (i < lastMatch) inOrder = false;
        lastMatch = i;
    }
    if (!inOrder) return false;
    for (size_t i = 0; i < was.size(); ++i)
        if (!kept[i]) dirty.push_back(was[i].box);

    // Inside the box, grown a pixel, and merged until no two overlap (a pixel drawn in two
    // of them would be blended twice).
    const SDL_Rect view{0, 0, box_.w, box_.h};
    std::vector<SDL_Rect> rects;
    for (SDL_Rect r : dirty) {
        r = {r.x - 1, r.y - 1, r.w + 2, r.h + 2};
        SDL_Rect in;
        if (r.w > 2 && r.h > 2 && SDL_IntersectRect(&r, &view, &in)) rects.push_back(in);
    }
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < rects.size() && !merged; ++i) {
            for (size_t j = i + 1; j < rects.size(); ++j) {
                if (!SDL_HasIntersection(&rects[i], &rects[j])) continue;
                SDL_UnionRect(&rects[i], &rects[j], &rects[i]);
                rects.erase(rects.begin() + long(j));
                merged = true;
                break;
            }
        }
    }
    long area = 0;
    for (const SDL_Rect& r : rects) area += long(r.w) * long(r.h);
    if (rects.size() > kMaxClips || area * 10 > long(view.w) * long(view.h) * 6) return false;
    clips_ = std::move(rects);
    return true;
}

bool SdlRenderer::hasWorkThisFrame() const { return !retained_ || fullDraw_ || !clips_.empty(); }

}  // namespace engine
