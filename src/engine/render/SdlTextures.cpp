// SdlRenderer's textures: a Texture's pixels uploaded once per renderer on first use (a
// picture without a see-through pixel in the format drawn into, to be copied without
// blending), the handle a Texture keeps them in, and the forgetting on either side when a
// Texture or a renderer goes first.
#include <SDL.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/internal/SdlRenderer.h"

namespace engine {

namespace {

// The renderer-side data of one Texture: one SDL texture per renderer that drew it.
struct TextureHandle {
    Texture* texture = nullptr;
    // Unique for the life of the process: a new picture at an old address is told apart.
    uint64_t serial = 0;
    std::vector<std::pair<SdlRenderer*, SdlTexturePtr>> perRenderer;
};

void destroyTextureHandle(void* h) {
    auto* handle = static_cast<TextureHandle*>(h);
    for (auto& [owner, tex] : handle->perRenderer) owner->forgetTexture(handle->texture);
    delete handle;  // with its SDL textures
}

// True when every pixel of an ARGB8888 picture is fully covered.
bool isOpaque(SDL_Surface* s) {
    if (s->format->format != SDL_PIXELFORMAT_ARGB8888) return false;
    const bool lock = SDL_MUSTLOCK(s);
    if (lock) SDL_LockSurface(s);
    bool opaque = true;
    for (int y = 0; y < s->h && opaque; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) +
                                                            y * s->pitch);
        uint32_t all = 0xFF000000u;
        for (int x = 0; x < s->w; ++x) all &= row[x];
        opaque = (all & 0xFF000000u) == 0xFF000000u;
    }
    if (lock) SDL_UnlockSurface(s);
    return opaque;
}

}  // namespace

void SdlRenderer::forgetTexture(Texture* t) {
    prepared_.erase(t);
    opaque_.erase(t);
    if (sprites_) sprites_->forget(t);
}

SDL_Texture* SdlRenderer::textureFor(Texture* t) {
    if (!t) return nullptr;
    auto* handle = static_cast<TextureHandle*>(t->handle());
    if (handle) {
        for (auto& [owner, tex] : handle->perRenderer)
            if (owner == this) return tex.get();
    }
    // Getting ready does not wait for a picture still being decoded: a later pass will.
    if (preparing_ && !t->isDecoded()) {
        prepareUnfinished_ = true;
        return nullptr;
    }
    auto* surface = static_cast<SDL_Surface*>(t->pixels());
    if (!surface) return nullptr;
    // A picture without a see-through pixel (a background) is kept in the format drawn
    // into and copied without blending: a plain copy of memory.
    const bool opaque = isOpaque(surface);
    SdlTexturePtr tex;
    if (opaque && targetFormat_ != SDL_PIXELFORMAT_ARGB8888) {
        if (const SurfacePtr conv{SDL_ConvertSurfaceFormat(surface, targetFormat_, 0)}) {
            tex.reset(SDL_CreateTexture(renderer_.get(), targetFormat_, SDL_TEXTUREACCESS_STATIC,
                                        conv->w, conv->h));
            if (tex && SDL_UpdateTexture(tex.get(), nullptr, conv->pixels, conv->pitch) != 0)
                tex.reset();
        }
    }
    if (!tex) tex.reset(SDL_CreateTextureFromSurface(renderer_.get(), surface));
    if (!tex) {
        log("renderer: cannot upload picture %s: %s", t->path().c_str(), SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureScaleMode(tex.get(), SDL_ScaleModeLinear);
    if (!handle) {
        static uint64_t nextSerial = 0;
        handle = new TextureHandle();
        handle->texture = t;
        handle->serial = ++nextSerial;
        t->setHandle(handle, &destroyTextureHandle);
    }
    SDL_Texture* drawn = tex.get();
    handle->perRenderer.emplace_back(this, std::move(tex));
    prepared_.insert(t);
    if (opaque) opaque_.insert(t);
    return drawn;
}

void SdlRenderer::prepareTexture(Texture* t) { textureFor(t); }

uint64_t SdlRenderer::serialOf(Texture* t) {
    if (!t || !textureFor(t)) return 0;
    return static_cast<TextureHandle*>(t->handle())->serial;
}

void SdlRenderer::releaseTextures() {
    // Textures outlive renderers (the TextureCache keeps them for the process).
    for (Texture* t : prepared_) {
        auto* handle = static_cast<TextureHandle*>(t->handle());
        if (!handle) continue;
        auto& v = handle->perRenderer;
        std::erase_if(v, [this](const auto& entry) { return entry.first == this; });
    }
    prepared_.clear();
}

}  // namespace engine
