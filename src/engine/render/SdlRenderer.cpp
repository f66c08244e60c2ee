#include "engine/render/internal/SdlRenderer.h"

#include <SDL.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "engine/core/Log.h"
#include "engine/render/Sprite.h"

namespace engine {

namespace {
// A 2x3 affine taking node-local design points straight to frame pixels.
struct PixelAffine {
    float a, b, c, d, tx, ty;
    SDL_FPoint apply(float x, float y) const { return {a * x + c * y + tx, b * x + d * y + ty}; }
};

PixelAffine toPixels(const Renderer::FrameMapping& m, const Node::Transform& w) {
    return {m.sx * w.a, m.sy * w.b, m.sx * w.c, m.sy * w.d, m.sx * w.tx + m.ox, m.sy * w.ty + m.oy};
}

bool nearZero(float v) { return std::fabs(v) < 1e-4f; }

// Below this many pixels a picture's opaque inside is not worth copying apart.
constexpr int kMinSolidArea = 64 * 64;

SDL_Color sdlColor(const Color4B& c) { return {c.r, c.g, c.b, c.a}; }

// The pixels a shape with these corners may touch (filtering reaches one pixel further).
SDL_Rect boundsOf(const SDL_FPoint* p, int n) {
    if (n <= 0) return {0, 0, 0, 0};
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (int i = 1; i < n; ++i) {
        x0 = std::min(x0, p[i].x), x1 = std::max(x1, p[i].x);
        y0 = std::min(y0, p[i].y), y1 = std::max(y1, p[i].y);
    }
    const int l = int(std::floor(x0)) - 1, t = int(std::floor(y0)) - 1;
    return {l, t, int(std::ceil(x1)) + 1 - l, int(std::ceil(y1)) + 1 - t};
}

}  // namespace

// -- creation ----------------------------------------------------------------------------

bool SdlRenderer::initSurface(const Size& frameSize) {
    width_ = std::max(1, int(std::lround(frameSize.width)));
    height_ = std::max(1, int(std::lround(frameSize.height)));
    surface_.reset(
        SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!surface_.get()) {
        log("renderer: cannot create a %dx%d frame surface: %s", width_, height_, SDL_GetError());
        return false;
    }
    return true;
}

void SdlRenderer::initDrawing(SdlRendererPtr renderer) {
    renderer_ = std::move(renderer);
    SDL_SetRenderDrawBlendMode(renderer_.get(), SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
    SDL_RenderClear(renderer_.get());
    // What is drawn into: the frame surface, or the window's own pixels.
    targetFormat_ =
        window_ ? SDL_GetWindowPixelFormat(window_.get()) : uint32_t(SDL_PIXELFORMAT_ARGB8888);
    if (targetFormat_ == SDL_PIXELFORMAT_UNKNOWN || SDL_BYTESPERPIXEL(targetFormat_) != 4)
        targetFormat_ = SDL_PIXELFORMAT_ARGB8888;
    sprites_ = std::make_unique<SdlSpriteCache>(renderer_.get(), targetFormat_);
}

std::unique_ptr<SdlRenderer> SdlRenderer::createOffscreen(const Size& frameSize) {
    std::unique_ptr<SdlRenderer> r(new SdlRenderer());
    if (!r->initSurface(frameSize)) return nullptr;
    SdlRendererPtr soft(SDL_CreateSoftwareRenderer(r->surface_.get()));
    if (!soft) {
        log("renderer: cannot create the software renderer: %s", SDL_GetError());
        return nullptr;
    }
    r->initDrawing(std::move(soft));
    return r;
}

std::unique_ptr<SdlRenderer> SdlRenderer::createWindow(const std::string& title,
                                                       const Size& frameSize) {
    // The software path is the cheap one without a GPU; the user's choice wins.
    setenv("SDL_RENDER_DRIVER", "software", 0);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);

    std::unique_ptr<SdlRenderer> r(new SdlRenderer());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        log("renderer: no video for a window: %s", SDL_GetError());
        return nullptr;
    }
    r->videoInited_ = true;
    if (!r->initSurface(frameSize)) return nullptr;

    // The first window size: the frame scaled to fill most of the display's usable height.
    // In the browser the canvas holds the frame's own pixels (the page sets its shown size).
    int ww = r->width_, wh = r->height_;
#ifndef __EMSCRIPTEN__
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        float s = std::min(0.9f * float(usable.w) / float(r->width_),
                           0.9f * float(usable.h) / float(r->height_));
        if (s > 0.0f) {
            ww = std::max(1, int(std::lround(float(r->width_) * s)));
            wh = std::max(1, int(std::lround(float(r->height_) * s)));
        }
    }
#endif
    r->window_.reset(SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      ww, wh, SDL_WINDOW_RESIZABLE));
    if (!r->window_) {
        log("renderer: cannot open a window: %s", SDL_GetError());
        return nullptr;
    }
    SDL_SetWindowMinimumSize(r->window_.get(), std::max(1, r->width_ / 4),
                             std::max(1, r->height_ / 4));
    // The frame is drawn straight into the window's renderer: with the software one that is
    // the window's own pixels, so presenting copies nothing more.
    SdlRendererPtr wr;
#ifdef __EMSCRIPTEN__
    // Where the browser's WebGL is itself drawn on the processor: a 2D canvas (SdlCanvas.cpp).
    wr = canvasRenderer(r->window_.get());
    r->canvas2d_ = wr != nullptr;
    // A large picture is resampled at once there, not a part a frame: meanwhile SDL would
    // scale it in every frame, each drawn whole (at a phone's pixels, seconds of slow
    // frames against one slower frame).
    if (wr) r->setResampleAcrossFrames(false);
#endif
    if (!wr) wr.reset(SDL_CreateRenderer(r->window_.get(), -1, SDL_RENDERER_PRESENTVSYNC));
    if (!wr) wr.reset(SDL_CreateRenderer(r->window_.get(), -1, 0));
    if (!wr) {
        log("renderer: cannot create the window's renderer: %s", SDL_GetError());
        return nullptr;
    }
    r->initDrawing(std::move(wr));
    if (!r->fitToWindow()) return nullptr;
    // A window's screen changes let go of the old pictures over the next frames.
    TextureCache::instance().setReleaseAcrossFrames(true);
#ifndef __EMSCRIPTEN__
    // A window's frames go on while its large pictures are decoded.
    TextureCache::instance().setDecodeLargeInBackground(true);
#endif
#ifdef __GLIBC__
    // Pictures (decoded, uploaded, resampled) are the bulk of the memory and come and go
    // with the screens, several of them decoded on other threads: each is given pages of
    // its own, handed back when it goes, instead of leaving holes in the heaps of the
    // threads that made them (a walk through every screen kept 15 MB more).
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    // Fixing that threshold would also keep the heap's trimming at its smallest: the
    // frames' own small allocations would give pages back and fault them in again.
    mallopt(M_TRIM_THRESHOLD, 16 * 1024 * 1024);
#endif
    r->setDrawOnlyChanges(!std::getenv("TESSELLON_DRAW_WHOLE_FRAMES"));
    return r;
}

SdlRenderer::~SdlRenderer() {
    releaseTextures();
    sprites_.reset();
    target_.reset();
    // The renderer draws into the window or the surface: it goes first.
    renderer_.reset();
    window_.reset();
    surface_.reset();
    if (videoInited_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::unique_ptr<Renderer> createWindowRenderer(const std::string& title, const Size& frameSize) {
    return SdlRenderer::createWindow(title, frameSize);
}

std::unique_ptr<Renderer> createOffscreenRenderer(const Size& frameSize) {
    return SdlRenderer::createOffscreen(frameSize);
}

namespace {
// The frame's place in a window of `ow` x `oh` pixels: aspect kept, centred.
SDL_Rect letterbox(int fw, int fh, int ow, int oh) {
    const float s = std::min(float(ow) / float(fw), float(oh) / float(fh));
    const int w = std::max(1, int(std::lround(float(fw) * s)));
    const int h = std::max(1, int(std::lround(float(fh) * s)));
    return {(ow - w) / 2, (oh - h) / 2, w, h};
}
}  // namespace

// -- drawing -----------------------------------------------------------------------------

bool SdlRenderer::fitToWindow() {
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &ow, &oh);
    if (ow <= 0 || oh <= 0) return false;
    box_ = letterbox(width_, height_, ow, oh);
    return true;
}

void SdlRenderer::setMapping(const FrameMapping& m) {
    map_ = m;
    outputScale_ = 1.0f;
    // A window draws the frame at its own resolution into the letterbox: the frame's
    // mapping, scaled into the box, with the box as viewport so nothing spills onto the bars.
    view_ = {0, 0, width_, height_};
    if (window_ && fitToWindow()) {
        view_ = {0, 0, box_.w, box_.h};
        const float kx = float(box_.w) / float(width_), ky = float(box_.h) / float(height_);
        map_ = {m.sx * kx, m.sy * ky, m.ox * kx, m.oy * ky};
        outputScale_ = kx;
    }
}

void SdlRenderer::beginFrame(const FrameMapping& m) {
    ++frame_;
    resampleBusy_ = false;
    setMapping(m);
    if (window_.get()) {
        if (useTarget_ && fitTarget()) {
            // A GPU renderer draws into a picture of the box that keeps its pixels.
            SDL_SetRenderTarget(renderer_.get(), target_.get());
            SDL_RenderSetViewport(renderer_.get(), nullptr);
        } else {
            SDL_RenderSetViewport(renderer_.get(), &box_);
        }
    }
    // The clear waits for the first drawing: when that is an opaque picture over the whole
    // frame (a background), only the bars need it. A frame without changes clears nothing.
    clearPending_ = hasWorkThisFrame();
    if (!retained_) return;
    SDL_RenderSetClipRect(renderer_.get(), nullptr);
    drawIndex_ = 0;
    if (fullDraw_) hasDrawn_ = true;
}

void SdlRenderer::beginPreparing(const FrameMapping& m, double budgetMs) {
    // The next frame's beginFrame sets its own mapping again.
    setMapping(m);
    preparing_ = true;
    prepareUnfinished_ = false;
    prepareDeadline_ = std::chrono::steady_clock::now() +
                       std::chrono::microseconds(static_cast<long long>(budgetMs * 1000.0));
}

bool SdlRenderer::endPreparing() {
    preparing_ = false;
    return !prepareUnfinished_;
}

bool SdlRenderer::isOffFrame(const Rect& dst, const Node::Transform& world) const {
    const PixelAffine m = toPixels(map_, world);
    const float x0 = dst.origin.x, y0 = dst.origin.y;
    const float x1 = x0 + dst.size.width, y1 = y0 + dst.size.height;
    const SDL_FPoint p[4] = {m.apply(x0, y0), m.apply(x1, y0), m.apply(x0, y1), m.apply(x1, y1)};
    const SDL_Rect b = boundsOf(p, 4);
    return b.x >= view_.w || b.y >= view_.h || b.x + b.w <= 0 || b.y + b.h <= 0;
}

bool SdlRenderer::mayPrepareMore() {
    if (!preparing_) return true;
    if (std::chrono::steady_clock::now() < prepareDeadline_) return true;
    prepareUnfinished_ = true;
    return false;
}

void SdlRenderer::clearIfPending(const SDL_Rect* opaqueCover) {
    if (!clearPending_) return;
    clearPending_ = false;
    const bool covered = opaqueCover && opaqueCover->x <= 0 && opaqueCover->y <= 0 &&
                         opaqueCover->x + opaqueCover->w >= view_.w &&
                         opaqueCover->y + opaqueCover->h >= view_.h;
    if (!clips_.empty()) {
        // Only parts are drawn again: the bars are as they were; the parts start black
        // unless the cover paints them.
        if (covered) return;
        SDL_Rect current;
        SDL_RenderGetClipRect(renderer_.get(), &current);
        SDL_SetRenderDrawBlendMode(renderer_.get(), SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
        for (const SDL_Rect& clip : clips_) {
            SDL_RenderSetClipRect(renderer_.get(), &clip);
            SDL_RenderFillRect(renderer_.get(), &clip);
        }
        // An empty rectangle is what SDL gives for no clipping at all.
        SDL_RenderSetClipRect(renderer_.get(), SDL_RectEmpty(&current) ? nullptr : &current);
        SDL_SetRenderDrawBlendMode(renderer_.get(), SDL_BLENDMODE_BLEND);
        return;
    }
    const bool inWindow = window_.get() && !drawingIntoTarget();
    if (covered && !inWindow) return;
    SDL_SetRenderDrawBlendMode(renderer_.get(), SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
    if (inWindow) SDL_RenderSetViewport(renderer_.get(), nullptr);
    if (covered) {
        // Only the bars: left and right of the box, or above and below it.
        int ow = 0, oh = 0;
        SDL_GetRendererOutputSize(renderer_.get(), &ow, &oh);
        const SDL_Rect bars[4] = {{0, 0, box_.x, oh},
                                  {box_.x + box_.w, 0, ow - box_.x - box_.w, oh},
                                  {0, 0, ow, box_.y},
                                  {0, box_.y + box_.h, ow, oh - box_.y - box_.h}};
        for (const SDL_Rect& bar : bars)
            if (bar.w > 0 && bar.h > 0) SDL_RenderFillRect(renderer_.get(), &bar);
    } else {
        SDL_RenderClear(renderer_.get());
    }
    if (inWindow) SDL_RenderSetViewport(renderer_.get(), &box_);
    SDL_SetRenderDrawBlendMode(renderer_.get(), SDL_BLENDMODE_BLEND);
}

void SdlRenderer::drawTextureNow(Texture* t, const Rect& src, const Rect& dst,
                                 const Node::Transform& world, const Color3B& tint, uint8_t opacity,
                                 bool additive, bool flipX) {
    if (opacity == 0 || dst.size.width == 0.0f || dst.size.height == 0.0f) return;
    if (src.size.width <= 0.0f || src.size.height <= 0.0f) return;
    SDL_Texture* tex = textureFor(t);
    if (!tex) return;
    if (preparing_) {
        prepareDraw(t, src, dst, world, flipX);
        return;
    }
    const SDL_BlendMode blend = additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;

    const PixelAffine m = toPixels(map_, world);
    const float x0 = dst.origin.x, y0 = dst.origin.y;
    const float x1 = x0 + dst.size.width, y1 = y0 + dst.size.height;
    const SDL_Rect in{int(std::lround(src.origin.x)), int(std::lround(src.origin.y)),
                      int(std::lround(src.size.width)), int(std::lround(src.size.height))};

    // Where one picture pixel to the right and one down land in the frame, and where the
    // picture's top left corner lands.
    const float kx = (flipX ? -1.0f : 1.0f) * dst.size.width / src.size.width;
    const float ky = -dst.size.height / src.size.height;
    const float l[4] = {m.a * kx, m.b * kx, m.c * ky, m.d * ky};
    const SDL_FPoint corner = m.apply(flipX ? x1 : x0, y1);
    const int cx = int(std::lround(corner.x)), cy = int(std::lround(corner.y));

    auto copy = [&](SDL_Texture* from, const SDL_Rect* part, const SDL_Rect& to,
                    bool opaque = false) {
        // A picture with no see-through pixel, drawn fully opaque, needs no blending.
        SDL_SetTextureBlendMode(from,
                                opaque && opacity == 255 && !additive ? SDL_BLENDMODE_NONE : blend);
        SDL_SetTextureColorMod(from, tint.r, tint.g, tint.b);
        SDL_SetTextureAlphaMod(from, opacity);
        SDL_RenderCopy(renderer_.get(), from, part, &to);
    };
    auto near = [](float v, float want) { return std::fabs(v - want) < 1e-3f; };
    if (near(l[0], 1) && near(l[1], 0) && near(l[2], 0) && near(l[3], 1)) {
        if (recording_) return noteBox(SDL_Rect{cx, cy, in.w, in.h});
        clearIfPending(nullptr);
        copy(tex, &in, SDL_Rect{cx, cy, in.w, in.h}, opaque_.count(t) > 0);  // pixel for pixel
        return;
    }
    auto* surface = static_cast<SDL_Surface*>(t->pixels());
    if (surface && surface->format->format == SDL_PIXELFORMAT_ARGB8888 &&
        resampledInTime(t, surface, in, l)) {
        if (const SdlSpriteCache::Entry* e = sprites_->get(t, surface, in, l, frame_)) {
            const int x = cx + e->ox, y = cy + e->oy;
            const bool plain = opacity == 255 && !additive;
            const SDL_Rect solid{x + e->solidX, y + e->solidY, e->solidW, e->solidH};
            if (recording_) return noteBox(SDL_Rect{x, y, e->w, e->h});
            clearIfPending(plain ? &solid : nullptr);
            if (e->solid) {
                // The opaque inside, kept in the format drawn into, then the edges.
                copy(e->solid.get(), nullptr,
                     SDL_Rect{x + e->solidX, y + e->solidY, e->solidW, e->solidH}, true);
                for (int i = 0; i < 4; ++i) {
                    if (!e->strips[i]) continue;
                    copy(e->strips[i].get(), nullptr,
                         SDL_Rect{x + e->stripX[i], y + e->stripY[i], e->stripW[i], e->stripH[i]});
                }
                return;
            }
            if (e->opaque || !plain || e->solidW * e->solidH < kMinSolidArea) {
                copy(e->texture.get(), nullptr, SDL_Rect{x, y, e->w, e->h}, e->opaque);
                return;
            }
            // A large picture with only its edges partly covered: its inside is copied,
            // only the edges are blended.
            const SDL_Rect parts[5] = {
                {e->solidX, e->solidY, e->solidW, e->solidH},
                {0, 0, e->w, e->solidY},
                {0, e->solidY + e->solidH, e->w, e->h - e->solidY - e->solidH},
                {0, e->solidY, e->solidX, e->solidH},
                {e->solidX + e->solidW, e->solidY, e->w - e->solidX - e->solidW, e->solidH}};
            for (int i = 0; i < 5; ++i) {
                const SDL_Rect& part = parts[i];
                if (part.w <= 0 || part.h <= 0) continue;
                copy(e->texture.get(), &part, SDL_Rect{x + part.x, y + part.y, part.w, part.h},
                     i == 0);
            }
            return;
        }
    }
    if (recording_) {
        SDL_FPoint q[4] = {m.apply(x0, y0), m.apply(x1, y0), m.apply(x1, y1), m.apply(x0, y1)};
        return noteBox(boundsOf(q, 4));
    }
    clearIfPending(nullptr);

    // Not cacheable (too large): let SDL scale or turn it.
    SDL_SetTextureBlendMode(tex, blend);
    if (nearZero(m.b) && nearZero(m.c)) {
        SDL_SetTextureColorMod(tex, tint.r, tint.g, tint.b);
        SDL_SetTextureAlphaMod(tex, opacity);
        const SDL_FPoint p0 = m.apply(x0, y1), p1 = m.apply(x1, y0);
        SDL_FRect out{std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::fabs(p1.x - p0.x),
                      std::fabs(p1.y - p0.y)};
        int flip = SDL_FLIP_NONE;
        if ((p1.x < p0.x) != flipX) flip |= SDL_FLIP_HORIZONTAL;
        if (p1.y < p0.y) flip |= SDL_FLIP_VERTICAL;
        if (flip == SDL_FLIP_NONE)
            SDL_RenderCopyF(renderer_.get(), tex, &in, &out);
        else
            SDL_RenderCopyExF(renderer_.get(), tex, &in, &out, 0.0, nullptr,
                              SDL_RendererFlip(flip));
        return;
    }
    // Four triangles around the centre: SDL turns a two-triangle quad that happens to be
    // axis-aligned into a plain copy, and gets the orientation wrong when it is both
    // mirrored and turned a quarter.
    const float tw = float(std::max(1, t->width())), th = float(std::max(1, t->height()));
    float u0 = src.origin.x / tw, u1 = (src.origin.x + src.size.width) / tw;
    const float v0 = src.origin.y / th, v1 = (src.origin.y + src.size.height) / th;
    if (flipX) std::swap(u0, u1);
    const SDL_Color c{tint.r, tint.g, tint.b, opacity};
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
    const SDL_Vertex v[5] = {
        {m.apply(x0, y1), c, {u0, v0}},  // top left
        {m.apply(x1, y1), c, {u1, v0}},  // top right
        {m.apply(x1, y0), c, {u1, v1}},  // bottom right
        {m.apply(x0, y0), c, {u0, v1}},  // bottom left
        {m.apply((x0 + x1) / 2, (y0 + y1) / 2), c, {(u0 + u1) / 2, (v0 + v1) / 2}},
    };
    static const int fan[12] = {0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4};
    SDL_RenderGeometry(renderer_.get(), tex, v, 5, fan, 12);
}

bool SdlRenderer::resampledInTime(Texture* t, SDL_Surface* surface, const SDL_Rect& in,
                                  const float l[4]) {
    // Offscreen frames (shots, tests) always wait for the resampled picture.
    if (!window_ || !resampleAcrossFrames_) return true;
    const float area = std::fabs(l[0] * l[3] - l[1] * l[2]) * float(in.w) * float(in.h);
    if (area < kLargeResampleArea || sprites_->has(t, in, l)) return true;
    if (recording_) return false;  // noted with the bounds of its corners
    // A large picture seen for the first time (a popup, a new screen, the logo) is
    // resampled a part a frame, from the next frame on: until it is done SDL scales it,
    // and the frame after is drawn whole to show the finished one.
    if (!resampleBusy_) {
        resampleBusy_ = true;
        if (resampling_ != t) {
            resampling_ = t;
            redrawWholeNext_ = true;
            return false;
        }
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::microseconds(int(kResampleBudgetMs * 1000));
        if (sprites_->prepare(t, surface, in, l, frame_, deadline)) return true;
    }
    redrawWholeNext_ = true;
    return false;
}

void SdlRenderer::prepareDraw(Texture* t, const Rect& src, const Rect& dst,
                              const Node::Transform& world, bool flipX) {
    auto* surface = static_cast<SDL_Surface*>(t->pixels());
    if (!surface || surface->format->format != SDL_PIXELFORMAT_ARGB8888) return;
    // The same picture rectangle and pixel matrix as drawTexture finds.
    const PixelAffine m = toPixels(map_, world);
    const SDL_Rect in{int(std::lround(src.origin.x)), int(std::lround(src.origin.y)),
                      int(std::lround(src.size.width)), int(std::lround(src.size.height))};
    const float kx = (flipX ? -1.0f : 1.0f) * dst.size.width / src.size.width;
    const float ky = -dst.size.height / src.size.height;
    const float l[4] = {m.a * kx, m.b * kx, m.c * ky, m.d * ky};
    auto near = [](float v, float want) { return std::fabs(v - want) < 1e-3f; };
    if (near(l[0], 1) && near(l[1], 0) && near(l[2], 0) && near(l[3], 1))
        return;  // pixel for pixel
    if (!sprites_->prepare(t, surface, in, l, frame_, prepareDeadline_)) prepareUnfinished_ = true;
}

void SdlRenderer::drawRectNow(const Rect& dst, const Node::Transform& world, const Color4B& color) {
    if (color.a == 0 || preparing_) return;
    const PixelAffine m = toPixels(map_, world);
    const float x0 = dst.origin.x, y0 = dst.origin.y;
    const float x1 = x0 + dst.size.width, y1 = y0 + dst.size.height;
    if (recording_) {
        SDL_FPoint q[4] = {m.apply(x0, y0), m.apply(x1, y0), m.apply(x1, y1), m.apply(x0, y1)};
        return noteBox(boundsOf(q, 4));
    }
    clearIfPending(nullptr);
    SDL_SetRenderDrawBlendMode(renderer_.get(), SDL_BLENDMODE_BLEND);
    if (nearZero(m.b) && nearZero(m.c)) {
        const SDL_FPoint p0 = m.apply(x0, y1), p1 = m.apply(x1, y0);
        SDL_FRect out{std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::fabs(p1.x - p0.x),
                      std::fabs(p1.y - p0.y)};
        SDL_SetRenderDrawColor(renderer_.get(), color.r, color.g, color.b, color.a);
        // An opaque colour covers what is under it: a plain fill, the same pixels.
        if (color.a == 255) SDL_SetRenderDrawBlendMode(renderer_.get(), SDL_BLENDMODE_NONE);
        SDL_RenderFillRectF(renderer_.get(), &out);
        SDL_SetRenderDrawBlendMode(renderer_.get(), SDL_BLENDMODE_BLEND);
        return;
    }
    const SDL_Color c = sdlColor(color);
    const SDL_Vertex v[4] = {
        {m.apply(x0, y1), c, {0, 0}},
        {m.apply(x1, y1), c, {0, 0}},
        {m.apply(x1, y0), c, {0, 0}},
        {m.apply(x0, y0), c, {0, 0}},
    };
    static const int quad[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(renderer_.get(), nullptr, v, 4, quad, 6);
}

void SdlRenderer::drawGeometryNow(Texture* t, const std::vector<Vertex>& vertices,
                                  const std::vector<int>& indices, bool additive) {
    if (vertices.empty()) return;
    if (preparing_) {
        if (t) textureFor(t);
        return;
    }
    if (recording_) {
        std::vector<SDL_FPoint> q;
        q.reserve(vertices.size());
        for (const Vertex& v : vertices)
            q.push_back({map_.sx * v.position.x + map_.ox, map_.sy * v.position.y + map_.oy});
        return noteBox(boundsOf(q.data(), int(q.size())));
    }
    clearIfPending(nullptr);
    SDL_Texture* tex = t ? textureFor(t) : nullptr;
    const SDL_BlendMode mode = additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
    if (tex) {
        SDL_SetTextureBlendMode(tex, mode);
        SDL_SetTextureColorMod(tex, 255, 255, 255);
        SDL_SetTextureAlphaMod(tex, 255);
    } else {
        SDL_SetRenderDrawBlendMode(renderer_.get(), mode);
    }
    std::vector<SDL_Vertex> out;
    out.reserve(vertices.size());
    for (const Vertex& v : vertices) {
        out.push_back({{map_.sx * v.position.x + map_.ox, map_.sy * v.position.y + map_.oy},
                       sdlColor(v.color),
                       {v.uv.x, v.uv.y}});
    }
    // Indices that point past the vertices would be read out of bounds by SDL.
    const int n = int(out.size());
    for (int i : indices)
        if (i < 0 || i >= n) return;
    SDL_RenderGeometry(renderer_.get(), tex, out.data(), n,
                       indices.empty() ? nullptr : indices.data(), int(indices.size()));
    SDL_SetRenderDrawBlendMode(renderer_.get(), SDL_BLENDMODE_BLEND);
}

// -- the end of a frame ------------------------------------------------------------------

void SdlRenderer::endFrame() {
    clearIfPending(nullptr);  // nothing was drawn: a black frame
    const bool drewParts = retained_ && !clips_.empty();
    const bool drewNothing = retained_ && clips_.empty() && !fullDraw_;
    if (retained_) {
        SDL_RenderSetClipRect(renderer_.get(), nullptr);
        lastClips_ = clips_;
        clips_.clear();
        fullDraw_ = true;  // unless the next frame's first walk finds otherwise
    }
    SDL_RenderFlush(renderer_.get());
    if (frame_ % 60 == 0) sprites_->trim(frame_);
    if (!window_.get()) return;
    if (canvas2d_)
        presentCanvas(drewNothing);
    else if (drawingIntoTarget())
        presentTarget(drewNothing);
    else if (drewParts || drewNothing)
        presentParts(drewNothing);
    else
        present();
}

bool SdlRenderer::drawingIntoTarget() const {
    return target_ && SDL_GetRenderTarget(renderer_.get()) == target_.get();
}

bool SdlRenderer::fitTarget() {
    int w = 0, h = 0;
    if (target_) SDL_QueryTexture(target_.get(), nullptr, nullptr, &w, &h);
    if (target_ && w == box_.w && h == box_.h) return true;
    target_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                    SDL_TEXTUREACCESS_TARGET, box_.w, box_.h));
    if (!target_) {
        log("renderer: no picture to draw into (%s): every frame is drawn whole", SDL_GetError());
        useTarget_ = false;
        setDrawOnlyChanges(false);
        return false;
    }
    SDL_SetTextureBlendMode(target_.get(), SDL_BLENDMODE_NONE);
    // A new picture holds nothing yet: the frame is drawn whole into it.
    hasDrawn_ = false;
    fullDraw_ = true;
    clips_.clear();
    return true;
}

void SdlRenderer::presentTarget(bool nothing) {
    SDL_SetRenderTarget(renderer_.get(), nullptr);
    // Nothing changed: the window shows the last frame still (a browser's canvas keeps it
    // until it is drawn again), so nothing is handed over at all.
    if (nothing && presentedTarget_) return;
    SDL_RenderSetViewport(renderer_.get(), nullptr);
    SDL_SetRenderDrawBlendMode(renderer_.get(), SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
    SDL_RenderClear(renderer_.get());
    SDL_RenderCopy(renderer_.get(), target_.get(), nullptr, &box_);
    SDL_SetRenderDrawBlendMode(renderer_.get(), SDL_BLENDMODE_BLEND);
    present();
    presentedTarget_ = true;
}

void SdlRenderer::present() { SDL_RenderPresent(renderer_.get()); }

void SdlRenderer::presentParts(bool nothing) {
    // The window's own pixels hold the frame: only the parts drawn again are handed to the
    // display (none at all when nothing changed, still one present a frame). Presenting no
    // longer waits for the display here: the frame loop keeps the pace.
    std::vector<SDL_Rect> rects;
    if (!nothing) {
        rects.reserve(lastClips_.size());
        for (const SDL_Rect& c : lastClips_)
            rects.push_back({c.x + box_.x, c.y + box_.y, c.w, c.h});
    }
    if (SDL_UpdateWindowSurfaceRects(window_.get(), rects.data(), int(rects.size())) != 0)
        present();
}

// -- the window --------------------------------------------------------------------------

Vec2 SdlRenderer::windowToFrame(const Vec2& p) const {
    if (!window_.get()) return p;
    // Mouse events come in window points; the renderer's output may be in more pixels.
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_.get(), &ww, &wh);
    if (ww <= 0 || wh <= 0) return p;
    const SDL_Rect box = letterbox(width_, height_, ww, wh);
    return {(p.x - float(box.x)) * float(width_) / float(box.w),
            (p.y - float(box.y)) * float(height_) / float(box.h)};
}

void SdlRenderer::setFullscreen(bool f) {
    if (window_.get())
        SDL_SetWindowFullscreen(window_.get(), f ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

bool SdlRenderer::isFullscreen() const {
    return window_ && (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

}  // namespace engine
