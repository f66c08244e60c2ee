// SdlRenderer's present into a browser's 2D canvas. Where the browser's WebGL is itself
// drawn on the processor (no GPU, or one it refuses), a whole WebGL frame a frame costs the
// browser more than the game: the frame is drawn instead as on the desktop, by SDL's
// software renderer into the window's pixels (only what changed), and only the parts drawn
// again are copied into the canvas, straight out of the program's memory; nothing at all
// when nothing changed, so the browser has nothing to composite either. A browser with a
// GPU keeps WebGL (a retained target, see SdlRenderer.cpp).
//
// The choice is made once, when the window opens: a WebGL context asked for with
// failIfMajorPerformanceCaveat is refused where WebGL runs in software. `?webgl` or
// `?canvas2d` in the page's address forces one or the other (to compare them).
#include <SDL.h>

#include <cstring>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/internal/SdlRenderer.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// clang-format off
EM_JS(int, tessellon_canvas_wanted, (), {
    var query = (typeof location !== 'undefined' && location.search) || "";
    if (/[?&]webgl(=|&|$)/.test(query)) return 0;
    if (/[?&]canvas2d(=|&|$)/.test(query)) return 1;
    var probe = document.createElement('canvas');
    var wanted = { failIfMajorPerformanceCaveat: true };
    var gl = probe.getContext('webgl2', wanted) || probe.getContext('webgl', wanted);
    if (!gl) return 1;
    var lose = gl.getExtension('WEBGL_lose_context');
    if (lose) lose.loseContext();
    return 0;
});

// Copies `count` rectangles (x, y, w, h each) of a w x h picture of RGBA bytes at `pixels`
// into the canvas, or all of it when the canvas was emptied meanwhile: setting its size,
// even to the same, wipes it (SDL does on every resize of the page). The picture is looked
// at in place; it is wrapped again when the program's memory has grown (a new buffer) or
// the picture moved.
EM_JS(void, tessellon_canvas_put, (const void* pixels, int w, int h, const int* rects, int count), {
    var canvas = Module['canvas'];
    var put = Module['tessellonCanvas'] || (Module['tessellonCanvas'] = {});
    if (put.canvas !== canvas) {
        if (put.watch) put.watch.disconnect();
        put.canvas = canvas;
        put.ctx = canvas.getContext('2d', { alpha: false });
        put.image = null;
        put.wiped = true;
        put.watch = new MutationObserver(function() { put.wiped = true; });
        put.watch.observe(canvas, { attributes: true, attributeFilter: ['width', 'height'] });
    }
    if (!put.ctx || (!count && !put.wiped)) return;
    if (!put.image || put.buffer !== HEAPU8.buffer || put.pixels !== pixels || put.w !== w ||
        put.h !== h) {
        put.image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, w * h * 4), w, h);
        put.buffer = HEAPU8.buffer;
        put.pixels = pixels;
        put.w = w;
        put.h = h;
    }
    if (put.wiped || canvas.width !== w || canvas.height !== h) {
        put.wiped = false;
        put.ctx.putImageData(put.image, 0, 0);
        return;
    }
    for (var i = 0; i < count; i++) {
        var r = (rects >> 2) + 4 * i;
        put.ctx.putImageData(put.image, 0, 0, HEAP32[r], HEAP32[r + 1], HEAP32[r + 2], HEAP32[r + 3]);
    }
});
// clang-format on
#endif

namespace engine {

#ifdef __EMSCRIPTEN__
SdlRendererPtr SdlRenderer::canvasRenderer(SDL_Window* window) {
    if (!tessellon_canvas_wanted()) return nullptr;
    for (int i = 0, n = SDL_GetNumRenderDrivers(); i < n; ++i) {
        SDL_RendererInfo info;
        if (SDL_GetRenderDriverInfo(i, &info) != 0 || !info.name ||
            std::strcmp(info.name, "software") != 0)
            continue;
        SdlRendererPtr r(SDL_CreateRenderer(window, i, 0));
        log("renderer: %s", r ? "drawing in software into a 2D canvas"
                              : "no software renderer: drawing through WebGL");
        return r;
    }
    return nullptr;
}

void SdlRenderer::presentCanvas(bool nothing) {
    SDL_Surface* s = SDL_GetWindowSurface(window_.get());
    // The canvas takes R, G, B, A bytes: the window's pixels are that, with a fourth byte
    // the renderer leaves as it likes (made opaque here, in the parts copied).
    const uint32_t format = s ? s->format->format : 0u;
    if (!s || s->pitch != s->w * 4 ||
        (format != SDL_PIXELFORMAT_XBGR8888 && format != SDL_PIXELFORMAT_ABGR8888)) {
        present();
        return;
    }
    const SDL_Rect all{0, 0, s->w, s->h};
    // Nothing changed: the canvas keeps the last frame (unless it was emptied).
    std::vector<SDL_Rect> rects;
    if (!nothing && retained_ && !lastClips_.empty()) {
        rects.reserve(lastClips_.size());
        for (const SDL_Rect& c : lastClips_) {
            const SDL_Rect moved{c.x + box_.x, c.y + box_.y, c.w, c.h};
            SDL_Rect in;
            if (SDL_IntersectRect(&moved, &all, &in)) rects.push_back(in);
        }
    } else if (!nothing) {
        rects.push_back(all);
    }
    auto* px = static_cast<uint32_t*>(s->pixels);
    for (const SDL_Rect& r : rects) {
        for (int y = r.y; y < r.y + r.h; ++y) {
            uint32_t* row = px + size_t(y) * size_t(s->w) + size_t(r.x);
            for (int x = 0; x < r.w; ++x) row[x] |= 0xff000000u;
        }
    }
    static_assert(sizeof(SDL_Rect) == 4 * sizeof(int));
    tessellon_canvas_put(s->pixels, s->w, s->h, reinterpret_cast<const int*>(rects.data()),
                         int(rects.size()));
}
#else
SdlRendererPtr SdlRenderer::canvasRenderer(SDL_Window*) { return nullptr; }

void SdlRenderer::presentCanvas(bool nothing) { presentParts(nothing); }
#endif

}  // namespace engine
