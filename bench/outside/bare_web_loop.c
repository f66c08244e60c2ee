// bare_web_loop: the least a browser page built with Emscripten does to show frames, to
// measure the browser build against: a WebGL canvas the size the game's has, cleared to a
// colour that changes and so presented every frame of requestAnimationFrame.
// bench/web.mjs --bare builds it (emcc) into build/web-bare and measures it as the game.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>
#include <GLES2/gl2.h>

static int frame = 0;

static void tick(void) {
    ++frame;
    glClearColor((float)(frame % 256) / 255.0f, 0.3f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

int main(void) {
    // The game's canvas size, from the page's address (?w=...&h=...).
    const int w = EM_ASM_INT({ return +(new URLSearchParams(location.search).get('w')) || 768; });
    const int h = EM_ASM_INT({ return +(new URLSearchParams(location.search).get('h')) || 1024; });
    emscripten_set_canvas_element_size("#canvas", w, h);
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.alpha = 0;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE gl = emscripten_webgl_create_context("#canvas", &attrs);
    if (gl <= 0) return 1;
    emscripten_webgl_make_context_current(gl);
    emscripten_set_main_loop(tick, 0, 1);
    return 0;
}
