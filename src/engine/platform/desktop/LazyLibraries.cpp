// The libraries the first frame does not need are opened when first used, not when the
// program starts: sound (SDL_mixer), fonts (SDL_ttf), pictures (SDL_image) and the network
// (libcurl) bring about a hundred shared libraries between them (their codecs, TLS and so
// on), and the dynamic linker took longer to load and bind them than the window took to
// show its first frame. Each function the engine calls is defined here and hands over to
// the real one, found in its library the first time it is called. warmLazyLibraries opens
// them all on a thread of their own while the window opens.
//
// A library that cannot be opened ends the program as the dynamic linker would have.
#include "engine/platform/LazyLibraries.h"

// The browser build links its libraries into the program: nothing to open there.
#ifndef __EMSCRIPTEN__
#define CURL_DISABLE_TYPECHECK 1

#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#ifndef TESSELLON_NO_CURL
#include <curl/curl.h>
#endif
#include <dlfcn.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <thread>

namespace engine {

namespace {

// A build without the network has no libcurl to open.
#ifdef TESSELLON_NO_CURL
enum Library { kMixer, kTtf, kImage, kLibraryCount, kCurl = kLibraryCount };
#else
enum Library { kMixer, kTtf, kImage, kCurl, kLibraryCount };
#endif

constexpr const char* kSonames[kLibraryCount + 1] = {
    "libSDL2_mixer-2.0.so.0", "libSDL2_ttf-2.0.so.0", "libSDL2_image-2.0.so.0", "libcurl.so.4"};

void* openLibrary(Library which) {
    // Opened once; the loader keeps it open for the rest of the run.
    static void* handles[kLibraryCount] = {};
    static std::once_flag once[kLibraryCount];
    std::call_once(once[which], [which] {
        handles[which] = dlopen(kSonames[which], RTLD_NOW | RTLD_LOCAL);
        if (!handles[which]) {
            std::fprintf(stderr, "tessellon: error while loading shared libraries: %s\n",
                         dlerror());
            _exit(127);
        }
    });
    return handles[which];
}

void* symbol(Library which, const char* name) {
    void* fn = dlsym(openLibrary(which), name);
    if (!fn) {
        std::fprintf(stderr, "tessellon: symbol lookup error: %s: undefined symbol: %s\n",
                     kSonames[which], name);
        _exit(127);
    }
    return fn;
}

}  // namespace

void warmLazyLibraries() {
    std::thread([] {
        for (int i = 0; i < kLibraryCount; ++i) openLibrary(Library(i));
    }).detach();
}

}  // namespace engine

using engine::kCurl;
using engine::kImage;
using engine::kMixer;
using engine::kTtf;

// A function of `lib` with these parameters, handing its arguments over to the real one.
#define FORWARD(lib, ret, name, params, args)                                                   \
    extern "C" ret name params {                                                                \
        static const auto real = reinterpret_cast<decltype(&name)>(engine::symbol(lib, #name)); \
        return real args;                                                                       \
    }

// -- sound ---------------------------------------------------------------------------------
FORWARD(kMixer, int, Mix_Init, (int flags), (flags))
FORWARD(kMixer, void, Mix_Quit, (), ())
FORWARD(kMixer, int, Mix_OpenAudio, (int f, Uint16 fmt, int ch, int size), (f, fmt, ch, size))
FORWARD(kMixer, void, Mix_CloseAudio, (), ())
FORWARD(kMixer, int, Mix_QuerySpec, (int* f, Uint16* fmt, int* ch), (f, fmt, ch))
FORWARD(kMixer, int, Mix_AllocateChannels, (int n), (n))
FORWARD(kMixer, Mix_Chunk*, Mix_LoadWAV, (const char* file), (file))
FORWARD(kMixer, Mix_Music*, Mix_LoadMUS, (const char* file), (file))
FORWARD(kMixer, Mix_Music*, Mix_LoadMUS_RW, (SDL_RWops * src, int freesrc), (src, freesrc))
FORWARD(kMixer, void, Mix_FreeChunk, (Mix_Chunk * c), (c))
FORWARD(kMixer, void, Mix_FreeMusic, (Mix_Music * m), (m))
FORWARD(kMixer, int, Mix_GroupOldest, (int tag), (tag))
FORWARD(kMixer, int, Mix_HaltChannel, (int channel), (channel))
FORWARD(kMixer, int, Mix_HaltMusic, (), ())
FORWARD(kMixer, int, Mix_PlayChannel, (int channel, Mix_Chunk* c, int loops), (channel, c, loops))
FORWARD(kMixer, int, Mix_PlayMusic, (Mix_Music * m, int loops), (m, loops))
FORWARD(kMixer, int, Mix_PlayingMusic, (), ())
FORWARD(kMixer, void, Mix_PauseMusic, (), ())
FORWARD(kMixer, void, Mix_ResumeMusic, (), ())
FORWARD(kMixer, int, Mix_SetPanning, (int channel, Uint8 left, Uint8 right), (channel, left, right))
FORWARD(kMixer, int, Mix_Volume, (int channel, int volume), (channel, volume))
FORWARD(kMixer, int, Mix_VolumeChunk, (Mix_Chunk * c, int volume), (c, volume))
FORWARD(kMixer, int, Mix_VolumeMusic, (int volume), (volume))

// -- fonts ---------------------------------------------------------------------------------
FORWARD(kTtf, int, TTF_Init, (), ())
FORWARD(kTtf, int, TTF_WasInit, (), ())
FORWARD(kTtf, TTF_Font*, TTF_OpenFont, (const char* file, int size), (file, size))
FORWARD(kTtf, TTF_Font*, TTF_OpenFontRW, (SDL_RWops * src, int freesrc, int size),
        (src, freesrc, size))
FORWARD(kTtf, void, TTF_CloseFont, (TTF_Font * f), (f))
FORWARD(kTtf, int, TTF_FontHeight, (const TTF_Font* f), (f))
FORWARD(kTtf, int, TTF_FontLineSkip, (const TTF_Font* f), (f))
FORWARD(kTtf, void, TTF_SetFontOutline, (TTF_Font * f, int outline), (f, outline))
FORWARD(kTtf, int, TTF_GlyphIsProvided32, (TTF_Font * f, Uint32 ch), (f, ch))
FORWARD(kTtf, void, TTF_SetFontWrappedAlign, (TTF_Font * f, int align), (f, align))
FORWARD(kTtf, int, TTF_SizeUTF8, (TTF_Font * f, const char* text, int* w, int* h), (f, text, w, h))
FORWARD(kTtf, SDL_Surface*, TTF_RenderUTF8_Blended_Wrapped,
        (TTF_Font * f, const char* text, SDL_Color fg, Uint32 wrap), (f, text, fg, wrap))

// -- pictures ------------------------------------------------------------------------------
FORWARD(kImage, int, IMG_Init, (int flags), (flags))
FORWARD(kImage, SDL_Surface*, IMG_Load, (const char* file), (file))
FORWARD(kImage, int, IMG_SavePNG, (SDL_Surface * s, const char* file), (s, file))
FORWARD(kImage, int, IMG_SavePNG_RW, (SDL_Surface * s, SDL_RWops* dst, int freedst),
        (s, dst, freedst))

// -- the network ---------------------------------------------------------------------------
#ifndef TESSELLON_NO_CURL
FORWARD(kCurl, CURLcode, curl_global_init, (long flags), (flags))
FORWARD(kCurl, CURL*, curl_easy_init, (), ())
FORWARD(kCurl, void, curl_easy_cleanup, (CURL * h), (h))
FORWARD(kCurl, const char*, curl_easy_strerror, (CURLcode code), (code))
FORWARD(kCurl, CURLM*, curl_multi_init, (), ())
FORWARD(kCurl, CURLMcode, curl_multi_cleanup, (CURLM * m), (m))
FORWARD(kCurl, CURLMcode, curl_multi_add_handle, (CURLM * m, CURL* h), (m, h))
FORWARD(kCurl, CURLMcode, curl_multi_remove_handle, (CURLM * m, CURL* h), (m, h))
FORWARD(kCurl, CURLMcode, curl_multi_perform, (CURLM * m, int* running), (m, running))
FORWARD(kCurl, CURLMcode, curl_multi_poll,
        (CURLM * m, struct curl_waitfd* fds, unsigned int n, int ms, int* numfds),
        (m, fds, n, ms, numfds))
FORWARD(kCurl, CURLMcode, curl_multi_wakeup, (CURLM * m), (m))
FORWARD(kCurl, CURLMsg*, curl_multi_info_read, (CURLM * m, int* left), (m, left))
FORWARD(kCurl, struct curl_slist*, curl_slist_append, (struct curl_slist * list, const char* s),
        (list, s))
FORWARD(kCurl, void, curl_slist_free_all, (struct curl_slist * list), (list))

// Every option and answer of these two is one value the size of a pointer or a long (a
// number, a curl_off_t, a pointer to data or to a function): on this platform they all
// travel the same way, so one such value is handed over.
extern "C" CURLcode curl_easy_setopt(CURL* h, CURLoption option, ...) {
    static const auto real =
        reinterpret_cast<decltype(&curl_easy_setopt)>(engine::symbol(kCurl, "curl_easy_setopt"));
    va_list ap;
    va_start(ap, option);
    void* value = va_arg(ap, void*);
    va_end(ap);
    return real(h, option, value);
}

extern "C" CURLcode curl_easy_getinfo(CURL* h, CURLINFO info, ...) {
    static const auto real =
        reinterpret_cast<decltype(&curl_easy_getinfo)>(engine::symbol(kCurl, "curl_easy_getinfo"));
    va_list ap;
    va_start(ap, info);
    void* value = va_arg(ap, void*);
    va_end(ap);
    return real(h, info, value);
}
#endif  // TESSELLON_NO_CURL

#endif  // __EMSCRIPTEN__
