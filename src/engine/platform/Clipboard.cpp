/*
 * Passes text to and from SDL's clipboard while its video subsystem runs; the text read is copied
 * out before SDL's buffer is freed.
 */
#include "engine/platform/Clipboard.h"

#include <SDL.h>

namespace engine {

bool setClipboardText(const std::string& text) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    return SDL_SetClipboardText(text.c_str()) == 0;
}

std::string clipboardText() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || !SDL_HasClipboardText()) return "";
    char* text = SDL_GetClipboardText();
    if (!text) return "";
    std::string out = text;
    SDL_free(text);
    return out;
}

}  // namespace engine
