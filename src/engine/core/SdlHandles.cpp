/*
 * Releases an SDL surface for its owning handle, skipping null.
 */
#include "engine/core/internal/SdlHandles.h"

namespace engine {

void SurfaceFree::operator()(SDL_Surface* s) const noexcept {
    if (s) SDL_FreeSurface(s);
}

}  // namespace engine
