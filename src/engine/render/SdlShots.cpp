// SdlRenderer's shots: the last frame written as a PNG file and read pixel by pixel. In a
// window the picture is read back from the window and shrunk to the frame's size first, so
// a shot never depends on the window's size.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/internal/SdlRenderer.h"

namespace engine {

// A window's picture is larger than the frame: read the letterbox back and shrink it into
// the frame surface. (Read after presenting: the software renderer keeps the window's
// pixels; a GPU driver chosen through SDL_RENDER_DRIVER may not.)
void SdlRenderer::frameFromWindow() {
    if (box_.w <= 0 || box_.h <= 0) return;
    pixels_.assign(size_t(box_.w) * size_t(box_.h), 0u);
    const int pitch = box_.w * 4;
    bool read = false;
    if (target_) {
        // A GPU renderer's frame is in its own picture of the box.
        SDL_Texture* was = SDL_GetRenderTarget(renderer_.get());
        SDL_SetRenderTarget(renderer_.get(), target_.get());
        const SDL_Rect all{0, 0, box_.w, box_.h};
        read = SDL_RenderReadPixels(renderer_.get(), &all, SDL_PIXELFORMAT_ARGB8888, pixels_.data(),
                                    pitch) == 0;
        SDL_SetRenderTarget(renderer_.get(), was);
    } else {
        SDL_RenderSetViewport(renderer_.get(), nullptr);
        read = SDL_RenderReadPixels(renderer_.get(), &box_, SDL_PIXELFORMAT_ARGB8888,
                                    pixels_.data(), pitch) == 0;
        SDL_RenderSetViewport(renderer_.get(), &box_);
    }
    if (!read) {
        log("renderer: cannot read the window's picture back: %s", SDL_GetError());
        return;
    }
    const SurfacePtr big(SDL_CreateRGBSurfaceWithFormatFrom(pixels_.data(), box_.w, box_.h, 32,
                                                            pitch, SDL_PIXELFORMAT_ARGB8888));
    if (!big) return;
    SDL_SoftStretchLinear(big.get(), nullptr, surface_.get(), nullptr);
}

bool SdlRenderer::savePNG(const std::string& path) {
    SDL_RenderFlush(renderer_.get());
    if (window_) frameFromWindow();
    SDL_RWops* out = SDL_RWFromFile(path.c_str(), "wb");
    // The file is closed here, not by the encoder, so that a write the disk refused at the
    // end (a full disk shows only when the buffer goes out) counts as a failure too.
    bool ok = out && IMG_SavePNG_RW(surface_.get(), out, 0) == 0;
    if (out && SDL_RWclose(out) != 0) ok = false;
    if (!ok) log("renderer: cannot write %s: %s", path.c_str(), SDL_GetError());
    return ok;
}

bool SdlRenderer::readPixel(int x, int y, Color4B& out) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
    SDL_RenderFlush(renderer_.get());
    const auto* row = static_cast<const uint8_t*>(surface_->pixels) + y * surface_->pitch;
    uint32_t px = reinterpret_cast<const uint32_t*>(row)[x];
    SDL_GetRGBA(px, surface_->format, &out.r, &out.g, &out.b, &out.a);
    return true;
}

}  // namespace engine
