// Engine-private: SDL's handles held by std::unique_ptr (see engine/Handles.h).
//
//   SurfacePtr s(SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_ARGB8888, 0));
//   if (!s) return nullptr;  // raw is freed here too
#pragma once

#include <SDL.h>

#include <future>
#include <utility>

#include "engine/core/Handles.h"

namespace engine {

using SdlTexturePtr = std::unique_ptr<SDL_Texture, FreeWith<SDL_DestroyTexture>>;
using SdlRendererPtr = std::unique_ptr<SDL_Renderer, FreeWith<SDL_DestroyRenderer>>;
using WindowPtr = std::unique_ptr<SDL_Window, FreeWith<SDL_DestroyWindow>>;
using GameControllerPtr = std::unique_ptr<SDL_GameController, FreeWith<SDL_GameControllerClose>>;

// Runs `work` on a thread of its own, as std::async does. SDL keeps an error message per
// thread and frees it only for threads it made: this one's goes when the work is done.
template <class Work>
auto runOnThread(Work work) {
    return std::async(std::launch::async, [work = std::move(work)]() mutable {
        auto result = work();
        SDL_TLSCleanup();
        return result;
    });
}

}  // namespace engine
