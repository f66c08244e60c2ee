#include "engine/SdlRenderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "engine/Log.h"

namespace engine {

namespace {

// The renderer-side data of one Texture: one SDL texture per renderer that drew it.
struct TextureHandle {
    Texture* texture = nullptr;
    std::vector<std::pair<SdlRenderer*, SDL_Texture*>> perRenderer;
};

void destroyTextureHandle(void* h) {
    auto* handle = static_cast<TextureHandle*>(h);
    for (auto& [owner, tex] : handle->perRenderer) {
        owner->forgetTexture(handle->texture);
        SDL_DestroyTexture(tex);
    }
    delete handle;
}

// A 2x3 affine taking node-local design points straight to frame pixels.
struct PixelAffine {
    float a, b, c, d, tx, ty;
    SDL_FPoint apply(float x, float y) const { return {a * x + c * y + tx, b * x + d * y + ty}; }
};

PixelAffine toPixels(const Renderer::FrameMapping& m, const Node::Transform& w) {
    return {m.sx * w.a, m.sy * w.b, m.sx * w.c, m.sy * w.d, m.sx * w.tx + m.ox,
            m.sy * w.ty + m.oy};
}

bool nearZero(float v) { return std::fabs(v) < 1e-4f; }

// Below this many pixels a picture's opaque inside is not worth copying apart.
constexpr int kMinSolidArea = 64 * 64;

SDL_Color sdlColor(const Color4B& c) { return {c.r, c.g, c.b, c.a}; }

}  // namespace

// -- creation ----------------------------------------------------------------------------

bool SdlRenderer::initSurface(const Size& frameSize) {
    width_ = std::max(1, int(std::lround(frameSize.width)));
    height_ = std::max(1, int(std::lround(frameSize.height)));
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface_) {
        log("renderer: cannot create a %dx%d frame surface: %s", width_, height_, SDL_GetError());
        return false;
    }
    return true;
}

bool SdlRenderer::initDrawing(SDL_Renderer* renderer) {
    renderer_ = renderer;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    sprites_ = std::make_unique<SdlSpriteCache>(renderer_);
    return true;
}

std::unique_ptr<SdlRenderer> SdlRenderer::createOffscreen(const Size& frameSize) {
    std::unique_ptr<SdlRenderer> r(new SdlRenderer());
    if (!r->initSurface(frameSize)) return nullptr;
    SDL_Renderer* soft = SDL_CreateSoftwareRenderer(r->surface_);
    if (!soft) {
        log("renderer: cannot create the software renderer: %s", SDL_GetError());
        return nullptr;
    }
    r->ownsRenderer_ = true;
    r->initDrawing(soft);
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
    r->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  ww, wh, SDL_WINDOW_RESIZABLE);
    if (!r->window_) {
        log("renderer: cannot open a window: %s", SDL_GetError());
        return nullptr;
    }
    SDL_SetWindowMinimumSize(r->window_, std::max(1, r->width_ / 4), std::max(1, r->height_ / 4));
    // The frame is drawn straight into the window's renderer: with the software one that is
    // the window's own pixels, so presenting copies nothing more.
    SDL_Renderer* wr = SDL_CreateRenderer(r->window_, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!wr) wr = SDL_CreateRenderer(r->window_, -1, 0);
    if (!wr) {
        log("renderer: cannot create the window's renderer: %s", SDL_GetError());
        return nullptr;
    }
    r->ownsRenderer_ = true;
    r->initDrawing(wr);
    if (!r->fitToWindow()) return nullptr;
    return r;
}

SdlRenderer::~SdlRenderer() {
    // Textures outlive renderers (the TextureCache keeps them for the process).
    for (Texture* t : prepared_) {
        auto* handle = static_cast<TextureHandle*>(t->handle());
        if (!handle) continue;
        auto& v = handle->perRenderer;
        for (auto it = v.begin(); it != v.end();) {
            if (it->first == this) {
                SDL_DestroyTexture(it->second);
                it = v.erase(it);
            } else {
                ++it;
            }
        }
    }
    prepared_.clear();
    sprites_.reset();
    if (renderer_ && ownsRenderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (surface_) SDL_FreeSurface(surface_);
    if (videoInited_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::unique_ptr<Renderer> createWindowRenderer(const std::string& title, const Size& frameSize) {
    return SdlRenderer::createWindow(title, frameSize);
}

std::unique_ptr<Renderer> createOffscreenRenderer(const Size& frameSize) {
    return SdlRenderer::createOffscreen(frameSize);
}

// -- textures ----------------------------------------------------------------------------

void SdlRenderer::forgetTexture(Texture* t) {
    prepared_.erase(t);
    if (sprites_) sprites_->forget(t);
}

SDL_Texture* SdlRenderer::textureFor(Texture* t) {
    if (!t) return nullptr;
    auto* handle = static_cast<TextureHandle*>(t->handle());
    if (handle) {
        for (auto& [owner, tex] : handle->perRenderer)
            if (owner == this) return tex;
    }
    auto* surface = static_cast<SDL_Surface*>(t->pixels());
    if (!surface) return nullptr;
    SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer_, surface);
    if (!tex) {
        log("renderer: cannot upload picture %s: %s", t->path().c_str(), SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
    if (!handle) {
        handle = new TextureHandle();
        handle->texture = t;
        t->setHandle(handle, &destroyTextureHandle);
    }
    handle->perRenderer.emplace_back(this, tex);
    prepared_.insert(t);
    return tex;
}

void SdlRenderer::prepareTexture(Texture* t) { textureFor(t); }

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
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    if (ow <= 0 || oh <= 0) return false;
    box_ = letterbox(width_, height_, ow, oh);
    return true;
}

void SdlRenderer::beginFrame(const FrameMapping& m) {
    map_ = m;
    ++frame_;
    outputScale_ = 1.0f;
    // A window draws the frame at its own resolution into the letterbox: the frame's
    // mapping, scaled into the box, with the box as viewport so nothing spills onto the bars.
    view_ = {0, 0, width_, height_};
    if (window_ && fitToWindow()) {
        SDL_RenderSetViewport(renderer_, &box_);
        view_ = {0, 0, box_.w, box_.h};
        const float kx = float(box_.w) / float(width_), ky = float(box_.h) / float(height_);
        map_ = {m.sx * kx, m.sy * ky, m.ox * kx, m.oy * ky};
        outputScale_ = kx;
    }
    // The clear waits for the first drawing: when that is an opaque picture over the whole
    // frame (a background), only the bars need it.
    clearPending_ = true;
}

void SdlRenderer::clearIfPending(const SDL_Rect* opaqueCover) {
    if (!clearPending_) return;
    clearPending_ = false;
    const bool covered = opaqueCover && opaqueCover->x <= 0 && opaqueCover->y <= 0 &&
                         opaqueCover->x + opaqueCover->w >= view_.w &&
                         opaqueCover->y + opaqueCover->h >= view_.h;
    if (covered && !window_) return;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    if (window_) SDL_RenderSetViewport(renderer_, nullptr);
    if (covered) {
        // Only the bars: left and right of the box, or above and below it.
        int ow = 0, oh = 0;
        SDL_GetRendererOutputSize(renderer_, &ow, &oh);
        const SDL_Rect bars[4] = {{0, 0, box_.x, oh},
                                  {box_.x + box_.w, 0, ow - box_.x - box_.w, oh},
                                  {0, 0, ow, box_.y},
                                  {0, box_.y + box_.h, ow, oh - box_.y - box_.h}};
        for (const SDL_Rect& bar : bars)
            if (bar.w > 0 && bar.h > 0) SDL_RenderFillRect(renderer_, &bar);
    } else {
        SDL_RenderClear(renderer_);
    }
    if (window_) SDL_RenderSetViewport(renderer_, &box_);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void SdlRenderer::drawTexture(Texture* t, const Rect& src, const Rect& dst,
                              const Node::Transform& world, const Color3B& tint,
                              uint8_t opacity, bool additive, bool flipX) {
    if (opacity == 0 || dst.size.width == 0.0f || dst.size.height == 0.0f) return;
    if (src.size.width <= 0.0f || src.size.height <= 0.0f) return;
    SDL_Texture* tex = textureFor(t);
    if (!tex) return;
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
        SDL_SetTextureBlendMode(from, opaque && opacity == 255 && !additive ? SDL_BLENDMODE_NONE
                                                                            : blend);
        SDL_SetTextureColorMod(from, tint.r, tint.g, tint.b);
        SDL_SetTextureAlphaMod(from, opacity);
        SDL_RenderCopy(renderer_, from, part, &to);
    };
    auto near = [](float v, float want) { return std::fabs(v - want) < 1e-3f; };
    if (near(l[0], 1) && near(l[1], 0) && near(l[2], 0) && near(l[3], 1)) {
        clearIfPending(nullptr);
        copy(tex, &in, SDL_Rect{cx, cy, in.w, in.h});  // pixel for pixel
        return;
    }
    auto* surface = static_cast<SDL_Surface*>(t->pixels());
    if (surface && surface->format->format == SDL_PIXELFORMAT_ARGB8888) {
        if (const SdlSpriteCache::Entry* e = sprites_->get(t, surface, in, l, frame_)) {
            const int x = cx + e->ox, y = cy + e->oy;
            const bool plain = opacity == 255 && !additive;
            const SDL_Rect solid{x + e->solidX, y + e->solidY, e->solidW, e->solidH};
            clearIfPending(plain ? &solid : nullptr);
            if (e->opaque || !plain || e->solidW * e->solidH < kMinSolidArea) {
                copy(e->texture, nullptr, SDL_Rect{x, y, e->w, e->h}, e->opaque);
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
                copy(e->texture, &part, SDL_Rect{x + part.x, y + part.y, part.w, part.h}, i == 0);
            }
            return;
        }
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
            SDL_RenderCopyF(renderer_, tex, &in, &out);
        else
            SDL_RenderCopyExF(renderer_, tex, &in, &out, 0.0, nullptr, SDL_RendererFlip(flip));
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
    SDL_RenderGeometry(renderer_, tex, v, 5, fan, 12);
}

void SdlRenderer::drawRect(const Rect& dst, const Node::Transform& world, const Color4B& color) {
    if (color.a == 0) return;
    clearIfPending(nullptr);
    const PixelAffine m = toPixels(map_, world);
    const float x0 = dst.origin.x, y0 = dst.origin.y;
    const float x1 = x0 + dst.size.width, y1 = y0 + dst.size.height;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    if (nearZero(m.b) && nearZero(m.c)) {
        const SDL_FPoint p0 = m.apply(x0, y1), p1 = m.apply(x1, y0);
        SDL_FRect out{std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::fabs(p1.x - p0.x),
                      std::fabs(p1.y - p0.y)};
        SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
        SDL_RenderFillRectF(renderer_, &out);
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
    SDL_RenderGeometry(renderer_, nullptr, v, 4, quad, 6);
}

void SdlRenderer::drawGeometry(Texture* t, const std::vector<Vertex>& vertices,
                               const std::vector<int>& indices, bool additive) {
    if (vertices.empty()) return;
    clearIfPending(nullptr);
    SDL_Texture* tex = t ? textureFor(t) : nullptr;
    const SDL_BlendMode mode = additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
    if (tex) {
        SDL_SetTextureBlendMode(tex, mode);
        SDL_SetTextureColorMod(tex, 255, 255, 255);
        SDL_SetTextureAlphaMod(tex, 255);
    } else {
        SDL_SetRenderDrawBlendMode(renderer_, mode);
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
    SDL_RenderGeometry(renderer_, tex, out.data(), n, indices.empty() ? nullptr : indices.data(),
                       int(indices.size()));
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

// -- the end of a frame ------------------------------------------------------------------

void SdlRenderer::endFrame() {
    clearIfPending(nullptr);  // nothing was drawn: a black frame
    SDL_RenderFlush(renderer_);
    if (frame_ % 60 == 0) sprites_->trim(frame_);
    if (window_) present();
}


void SdlRenderer::present() { SDL_RenderPresent(renderer_); }

// A window's picture is larger than the frame: read the letterbox back and shrink it into
// the frame surface. (Read after presenting: the software renderer keeps the window's
// pixels; a GPU driver chosen through SDL_RENDER_DRIVER may not.)
void SdlRenderer::frameFromWindow() {
    if (box_.w <= 0 || box_.h <= 0) return;
    pixels_.assign(size_t(box_.w) * size_t(box_.h), 0u);
    const int pitch = box_.w * 4;
    SDL_RenderSetViewport(renderer_, nullptr);
    const bool read =
        SDL_RenderReadPixels(renderer_, &box_, SDL_PIXELFORMAT_ARGB8888, pixels_.data(), pitch) == 0;
    SDL_RenderSetViewport(renderer_, &box_);
    if (!read) {
        log("renderer: cannot read the window's picture back: %s", SDL_GetError());
        return;
    }
    SDL_Surface* big = SDL_CreateRGBSurfaceWithFormatFrom(pixels_.data(), box_.w, box_.h, 32,
                                                          pitch, SDL_PIXELFORMAT_ARGB8888);
    if (!big) return;
    SDL_SoftStretchLinear(big, nullptr, surface_, nullptr);
    SDL_FreeSurface(big);
}

Vec2 SdlRenderer::windowToFrame(const Vec2& p) const {
    if (!window_) return p;
    // Mouse events come in window points; the renderer's output may be in more pixels.
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    if (ww <= 0 || wh <= 0) return p;
    const SDL_Rect box = letterbox(width_, height_, ww, wh);
    return {(p.x - float(box.x)) * float(width_) / float(box.w),
            (p.y - float(box.y)) * float(height_) / float(box.h)};
}

void SdlRenderer::setFullscreen(bool f) {
    if (window_) SDL_SetWindowFullscreen(window_, f ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

bool SdlRenderer::isFullscreen() const {
    return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

bool SdlRenderer::savePNG(const std::string& path) {
    SDL_RenderFlush(renderer_);
    if (window_) frameFromWindow();
    if (IMG_SavePNG(surface_, path.c_str()) != 0) {
        log("renderer: cannot write %s: %s", path.c_str(), IMG_GetError());
        return false;
    }
    return true;
}

bool SdlRenderer::readPixel(int x, int y, Color4B& out) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
    SDL_RenderFlush(renderer_);
    const auto* row = static_cast<const uint8_t*>(surface_->pixels) + y * surface_->pitch;
    uint32_t px = reinterpret_cast<const uint32_t*>(row)[x];
    SDL_GetRGBA(px, surface_->format, &out.r, &out.g, &out.b, &out.a);
    return true;
}

}  // namespace engine
