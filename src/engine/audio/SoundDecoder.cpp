/*
 * Loads a sound file through SDL_mixer and averages its channels into one float sample per frame.
 * A mixer has to be open first, because the loader converts the file to the open mixer's rate,
 * format and channel count; the raw bytes are then read by that same specification. A mixer opened
 * here stays open, so later calls reuse it.
 */
#include "engine/audio/internal/SoundDecoder.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstring>
#include <memory>

#include "engine/core/Handles.h"

namespace engine {

namespace {

bool ensureMixer(std::string* error) {
    int freq = 0, channels = 0;
    Uint16 format = 0;
    if (Mix_QuerySpec(&freq, &format, &channels) != 0) return true;
    // SDL reads this variable when the audio subsystem starts, so it is set before that; a driver
    // already chosen in the environment is kept.
    if (!SDL_getenv("SDL_AUDIODRIVER")) SDL_setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 ||
        (Mix_Init(MIX_INIT_MP3), Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0)) {
        if (error) *error = std::string("cannot open the mixer: ") + SDL_GetError();
        return false;
    }
    return true;
}

// Scales one sample by its format: 16-bit 16384 gives 0.5, unsigned 8-bit 192 gives (192 - 128) /
// 128 = 0.5. memcpy is used because p need not be aligned for the wider types.
float sampleAt(const Uint8* p, Uint16 format) {
    switch (format) {
        case AUDIO_S16SYS: {
            Sint16 v;
            std::memcpy(&v, p, 2);
            return v / 32768.0f;
        }
        case AUDIO_S32SYS: {
            Sint32 v;
            std::memcpy(&v, p, 4);
            return static_cast<float>(v / 2147483648.0);
        }
        case AUDIO_F32SYS: {
            float v;
            std::memcpy(&v, p, 4);
            return v;
        }
        case AUDIO_U8:
            return (*p - 128) / 128.0f;
        case AUDIO_S8:
            return static_cast<Sint8>(*p) / 128.0f;
        default:
            return 0.0f;
    }
}

}  // namespace

std::optional<SoundDecoder::Sound> SoundDecoder::decodeFile(const std::string& path,
                                                            std::string* error) {
    if (!ensureMixer(error)) return std::nullopt;
    int freq = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&freq, &format, &channels);
    const int bytes = SDL_AUDIO_BITSIZE(format) / 8;
    if (channels < 1 || bytes < 1 || (bytes != 1 && bytes != 2 && bytes != 4)) {
        if (error) *error = "unsupported mixer format";
        return std::nullopt;
    }
    const std::unique_ptr<Mix_Chunk, FreeWith<Mix_FreeChunk>> chunk(Mix_LoadWAV(path.c_str()));
    if (!chunk) {
        if (error) *error = std::string("cannot decode ") + path + ": " + Mix_GetError();
        return std::nullopt;
    }
    Sound s;
    s.sampleRate = freq;
    // 16-bit stereo has 4 bytes a frame, so 176400 bytes make 44100 frames; a partial frame at the
    // end is dropped.
    const size_t frame = static_cast<size_t>(bytes) * static_cast<size_t>(channels);
    const size_t frames = chunk->alen / frame;
    s.samples.resize(frames);
    for (size_t i = 0; i < frames; ++i) {
        float sum = 0;
        for (int c = 0; c < channels; ++c)
            sum += sampleAt(chunk->abuf + i * frame + static_cast<size_t>(c) * bytes, format);
        s.samples[i] = sum / static_cast<float>(channels);
    }
    return s;
}

}  // namespace engine
