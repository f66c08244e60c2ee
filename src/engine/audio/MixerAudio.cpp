// The SDL_mixer audio back-end: effects are decoded chunks played on a pool of channels,
// music is streamed. Both are cached by file name after their first load.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <map>
#include <set>

#include "engine/audio/Audio.h"
#include "engine/core/Files.h"
#include "engine/core/LaterData.h"
#include "engine/core/Log.h"
#include "engine/core/internal/SdlHandles.h"

namespace engine {

namespace {

constexpr int MIX_FREQUENCY = 44100;  // Hz
constexpr int MIX_CHANNELS_OUT = 2;   // stereo
constexpr int MIX_CHUNK_SIZE = 1024;  // samples per callback
constexpr int EFFECT_CHANNELS = 16;   // effects that may sound at once

using ChunkPtr = std::unique_ptr<Mix_Chunk, FreeWith<Mix_FreeChunk>>;
using MusicPtr = std::unique_ptr<Mix_Music, FreeWith<Mix_FreeMusic>>;

// Every sound is made to peak near full scale on its own (tools/synth), and SDL_mixer adds
// the channels up and cuts at full scale: two effects at once, or one over the music, were
// cut (clipped) at full volume. The mix leaves room for them: a sound at full volume
// goes out at half of it (-6 dB). Measured through SDL's disk driver, every
// effect alone and with any other one over the music then stays below full scale.
constexpr float MIX_HEADROOM = 0.5f;

int mixVolume(float v) {
    return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f);
}
// The volume of the effects' channels and of the music: the setting within the headroom
// (an effect's own gain multiplies it, as SDL_mixer multiplies chunk and channel volumes).
int outputVolume(float v) { return mixVolume(std::clamp(v, 0.0f, 1.0f) * MIX_HEADROOM); }

class MixerAudio : public Audio {
public:
    MixerAudio() {
        Mix_AllocateChannels(EFFECT_CHANNELS);
        Mix_Volume(-1, outputVolume(effectsVolume_));
        Mix_VolumeMusic(outputVolume(musicVolume_));
    }
    ~MixerAudio() override {
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        chunks_.clear();  // while the device is open
        musics_.clear();
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    void preloadEffect(const std::string& file) override { chunk(file); }
    void preloadMusic(const std::string& file) override { music(file); }

    int playEffect(const std::string& file, bool loop, float /*pitch: not supported*/, float pan,
                   float gain) override {
        Mix_Chunk* c = chunk(file);
        if (!c) return 0;
        Mix_VolumeChunk(c, mixVolume(gain));
        int channel = Mix_PlayChannel(-1, c, loop ? -1 : 0);
        if (channel < 0) {
            // Every channel busy: the oldest effect gives way.
            const int oldest = Mix_GroupOldest(-1);
            if (oldest >= 0) Mix_HaltChannel(oldest);
            channel = Mix_PlayChannel(-1, c, loop ? -1 : 0);
        }
        if (channel < 0) return 0;
        const float p = std::clamp(pan, -1.0f, 1.0f);
        const Uint8 left = static_cast<Uint8>(p > 0 ? 255 * (1 - p) : 255);
        const Uint8 right = static_cast<Uint8>(p < 0 ? 255 * (1 + p) : 255);
        Mix_SetPanning(channel, left, right);
        return channel + 1;
    }

    void playMusic(const std::string& file, bool loop) override {
        Mix_Music* m = music(file);
        if (!m) return;
        if (Mix_PlayMusic(m, loop ? -1 : 1) != 0) {
            log("audio: cannot play music %s: %s", file.c_str(), Mix_GetError());
            return;
        }
        Mix_VolumeMusic(outputVolume(musicVolume_));
        current_ = file;
    }

    void stopMusic(bool releaseData) override {
        Mix_HaltMusic();
        if (releaseData) {
            auto it = musics_.find(current_);
            if (it != musics_.end()) musics_.erase(it);
        }
        current_.clear();
    }

    void pauseMusic() override { Mix_PauseMusic(); }
    void resumeMusic() override { Mix_ResumeMusic(); }
    void stopAllEffects() override { Mix_HaltChannel(-1); }

    void setEffectsVolume(float v) override {
        effectsVolume_ = std::clamp(v, 0.0f, 1.0f);
        Mix_Volume(-1, outputVolume(effectsVolume_));
    }
    void setMusicVolume(float v) override {
        musicVolume_ = std::clamp(v, 0.0f, 1.0f);
        Mix_VolumeMusic(outputVolume(musicVolume_));
    }
    float getEffectsVolume() const override { return effectsVolume_; }
    float getMusicVolume() const override { return musicVolume_; }
    bool isMusicPlaying() const override { return Mix_PlayingMusic() != 0; }
    std::string currentMusic() const override { return current_; }

private:
    // Full path of a sound, or "" after one log line (one per file until more data arrives).
    std::string locate(const std::string& file) {
        std::string path = FileUtils::instance().fullPathForFilename(file);
        if (path.empty() && failed_.insert(file).second) {
            log("audio: sound file %s not found in the search folders: it will not play",
                file.c_str());
        }
        return path;
    }

    void loadFailed(const std::string& file) {
        if (failed_.insert(file).second)
            log("audio: cannot load %s: %s", file.c_str(), Mix_GetError());
    }

    // A sound that was missing may be among data that arrived since: it is tried again.
    void forgetMissesOnArrival() {
        if (arrivals_ == laterdata::arrivals()) return;
        arrivals_ = laterdata::arrivals();
        failed_.clear();
    }

    Mix_Chunk* chunk(const std::string& file) {
        if (auto it = chunks_.find(file); it != chunks_.end()) return it->second.get();
        forgetMissesOnArrival();
        if (failed_.count(file)) return nullptr;
        const std::string path = locate(file);
        if (path.empty()) return nullptr;
        ChunkPtr c(Mix_LoadWAV(path.c_str()));
        if (!c) {
            loadFailed(file);
            return nullptr;
        }
        return (chunks_[file] = std::move(c)).get();
    }

    Mix_Music* music(const std::string& file) {
        if (auto it = musics_.find(file); it != musics_.end()) return it->second.get();
        forgetMissesOnArrival();
        if (failed_.count(file)) return nullptr;
        const std::string path = locate(file);
        if (path.empty()) return nullptr;
        // Told by its contents, not its name: the browser's music files are Opus under the
        // names the game asks for.
        SDL_RWops* in = SDL_RWFromFile(path.c_str(), "rb");
        MusicPtr m(in ? Mix_LoadMUS_RW(in, 1) : nullptr);
        if (!m) {
            loadFailed(file);
            return nullptr;
        }
        return (musics_[file] = std::move(m)).get();
    }

    std::map<std::string, ChunkPtr> chunks_;
    std::map<std::string, MusicPtr> musics_;
    std::set<std::string> failed_;
    std::string current_;
    unsigned arrivals_ = laterdata::arrivals();
    float effectsVolume_ = 1.0f;
    float musicVolume_ = 1.0f;
};

}  // namespace

std::unique_ptr<Audio> createMixerAudio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log("audio: no audio device (%s): running silently", SDL_GetError());
        return nullptr;
    }
    Mix_Init(MIX_INIT_MP3);
    if (Mix_OpenAudio(MIX_FREQUENCY, MIX_DEFAULT_FORMAT, MIX_CHANNELS_OUT, MIX_CHUNK_SIZE) != 0) {
        log("audio: no audio device (%s): running silently", Mix_GetError());
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    return std::make_unique<MixerAudio>();
}

}  // namespace engine
