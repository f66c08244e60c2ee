// present_stamp: an LD_PRELOAD library that notes the moment each frame is handed to the
// display, from outside the program: every call of SDL 2's and SDL 1.2's present functions
// (after the real one returns) appends one line to the file named by PRESENT_STAMP_FILE,
// the CLOCK_MONOTONIC time in nanoseconds. It works the same on any program built on SDL,
// ours or not, so first frames and frame intervals compare like for like.
//
//   PRESENT_STAMP_FILE=stamps.txt LD_PRELOAD=build/release/libpresent_stamp.so program
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static int stampFd = -2;

static void stamp(void) {
    if (stampFd == -2) {
        const char* path = getenv("PRESENT_STAMP_FILE");
        stampFd = path ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
    }
    if (stampFd < 0) return;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    char line[32];
    const int n = snprintf(line, sizeof line, "%lld\n",
                           (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
    // One write a line: the file stays whole even when the program is killed.
    if (n > 0 && write(stampFd, line, (size_t)n) < 0) stampFd = -1;
}

static void* next(const char* name) { return dlsym(RTLD_NEXT, name); }

// SDL 2
void SDL_RenderPresent(void* renderer) {
    static void (*real)(void*);
    if (!real) real = (void (*)(void*))next("SDL_RenderPresent");
    if (real) real(renderer);
    stamp();
}

int SDL_UpdateWindowSurface(void* window) {
    static int (*real)(void*);
    if (!real) real = (int (*)(void*))next("SDL_UpdateWindowSurface");
    const int r = real ? real(window) : -1;
    stamp();
    return r;
}

int SDL_UpdateWindowSurfaceRects(void* window, const void* rects, int count) {
    static int (*real)(void*, const void*, int);
    if (!real) real = (int (*)(void*, const void*, int))next("SDL_UpdateWindowSurfaceRects");
    const int r = real ? real(window, rects, count) : -1;
    stamp();
    return r;
}

void SDL_GL_SwapWindow(void* window) {
    static void (*real)(void*);
    if (!real) real = (void (*)(void*))next("SDL_GL_SwapWindow");
    if (real) real(window);
    stamp();
}

// SDL 1.2
int SDL_Flip(void* screen) {
    static int (*real)(void*);
    if (!real) real = (int (*)(void*))next("SDL_Flip");
    const int r = real ? real(screen) : -1;
    stamp();
    return r;
}

void SDL_UpdateRect(void* screen, int x, int y, unsigned w, unsigned h) {
    static void (*real)(void*, int, int, unsigned, unsigned);
    if (!real) real = (void (*)(void*, int, int, unsigned, unsigned))next("SDL_UpdateRect");
    if (real) real(screen, x, y, w, h);
    stamp();
}

void SDL_UpdateRects(void* screen, int count, void* rects) {
    static void (*real)(void*, int, void*);
    if (!real) real = (void (*)(void*, int, void*))next("SDL_UpdateRects");
    if (real) real(screen, count, rects);
    stamp();
}
