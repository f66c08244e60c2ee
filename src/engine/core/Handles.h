// C handles held by std::unique_ptr, each with the function that frees it, so every way
// out of a function lets go of what it made:
//
//   const std::unique_ptr<Mix_Chunk, FreeWith<Mix_FreeChunk>> chunk(Mix_LoadWAV(path));
//   if (!chunk) return std::nullopt;
//
// This header includes no library: engine headers that must stay free of SDL (the
// Texture of Sprite.h) hold a surface through SurfacePtr. engine/SdlHandles.h adds SDL's
// own handles for engine code that includes SDL.
#pragma once

#include <memory>

struct SDL_Surface;

namespace engine {

template <auto Free>
struct FreeWith {
    template <typename T>
    void operator()(T* p) const noexcept {
        if (p) Free(p);
    }
};

struct SurfaceFree {
    void operator()(SDL_Surface* s) const noexcept;  // SDL_FreeSurface
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

}  // namespace engine
