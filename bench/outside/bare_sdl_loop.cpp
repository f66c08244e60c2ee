// bare_sdl_loop: the least an SDL 2 program does to show frames, to measure the game
// against: a window of the game's first size (the frame scaled to 90 % of the display's
// usable height), SDL's software renderer as the game uses it, and every frame cleared to
// a colour that changes and presented whole. It ends after `frames` frames (default 600).
//
//   bare_sdl_loop [frames]
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 600;
    setenv("SDL_RENDER_DRIVER", "software", 0);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    int w = 768, h = 1024;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        const float s = std::min(0.9f * float(usable.w) / 768.0f, 0.9f * float(usable.h) / 1024.0f);
        w = int(std::lround(768 * s)), h = int(std::lround(1024 * s));
    }
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w,
                                          h, SDL_WINDOW_RESIZABLE);
    if (!window) return 1;
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!renderer) return 1;
    for (int i = 0; i < frames; ++i) {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT) i = frames;
        SDL_SetRenderDrawColor(renderer, Uint8(i * 3), 80, 160, 255);
        SDL_RenderClear(renderer);
        SDL_RenderPresent(renderer);
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
