// The sound the player hears never clips: every effect of the game, alone and with any
// other one, over the play field's music, at the game's own volumes, is mixed by SDL_mixer
// into SDL's disk audio driver, and the file it writes is read back. No sample of it may
// reach full scale.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "game/SoundNames.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

constexpr int RATE = 44100, CHANNELS = 2;
// Every effect is shorter than this.
constexpr double SECONDS = 2.5;
constexpr auto HANG = std::chrono::seconds(20);

struct Peak {
    int loudest = 0;     // of any sample, 0..32768
    long fullScale = 0;  // samples at 32767 or -32768
};

// Mixes the named sounds, all started in one audio callback, and reads back what the
// device was given.
Peak mix(const fs::path& file, const std::vector<std::string>& effects, bool music) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);  // as fast as the mixer goes, not in real time
    const size_t want = static_cast<size_t>(SECONDS * RATE) * CHANNELS * sizeof(int16_t);
    {
        std::unique_ptr<engine::Audio> audio = engine::createMixerAudio();
        if (!audio) return {-1, -1};
        // The game's volumes: everything on (myAudio sets these from the settings).
        audio->setEffectsVolume(1.0f);
        audio->setMusicVolume(1.0f);
        for (const std::string& e : effects) audio->preloadEffect(e);
        if (music) audio->preloadMusic(MUSIC_GAMEPLAY);
        SDL_LockAudio();
        const uintmax_t before = fs::exists(file) ? fs::file_size(file) : 0;
        if (music) audio->playMusic(MUSIC_GAMEPLAY, true);
        for (const std::string& e : effects) audio->playEffect(e, false, 1.0f, 0.0f, 1.0f);
        SDL_UnlockAudio();
        const auto deadline = std::chrono::steady_clock::now() + HANG;
        while (fs::file_size(file) < before + want && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    }
    std::ifstream in(file, std::ios::binary);
    std::vector<int16_t> samples(fs::file_size(file) / sizeof(int16_t));
    in.read(reinterpret_cast<char*>(samples.data()),
            static_cast<std::streamsize>(samples.size() * sizeof(int16_t)));
    Peak p;
    for (int16_t s : samples) {
        p.loudest = std::max(p.loudest, s < 0 ? -int(s) : int(s));
        if (s == INT16_MAX || s == INT16_MIN) ++p.fullScale;
    }
    fs::remove(file);
    return p;
}

// The driver of the other tests comes back however this one ends.
struct KeepDriver {
    const char* was = std::getenv("SDL_AUDIODRIVER");
    std::string value = was ? was : "";
    ~KeepDriver() {
        if (was)
            setenv("SDL_AUDIODRIVER", value.c_str(), 1);
        else
            unsetenv("SDL_AUDIODRIVER");
    }
};

TEST(MixPeak, NoEffectAloneOrWithAnotherOverTheMusicReachesFullScale) {
    const KeepDriver keep;
    engine::FileUtils& files = engine::FileUtils::instance();
    files.setDataRoot(TESSELLON_TEST_DATA_DIR);
    files.setSearchPaths({"sounds"});
    engine::logsink::setQuiet(true);
    const test::TempDir temp("mix");
    const fs::path raw = temp.path() / "mix.raw";

    std::vector<std::vector<std::string>> cases;
    const std::vector<std::string> effects(std::begin(SOUND_EFFECTS_PRELOAD_ORDER),
                                           std::end(SOUND_EFFECTS_PRELOAD_ORDER));
    for (size_t i = 0; i < effects.size(); ++i) {
        cases.push_back({effects[i]});
        for (size_t j = i + 1; j < effects.size(); ++j) cases.push_back({effects[i], effects[j]});
    }
    int loudest = 0;
    for (const auto& c : cases) {
        for (const bool music : {false, true}) {
            const Peak p = mix(raw, c, music);
            ASSERT_GE(p.loudest, 0) << "the disk audio driver did not open";
            loudest = std::max(loudest, p.loudest);
            EXPECT_EQ(p.fullScale, 0) << ::testing::PrintToString(c) << (music ? " + music" : "")
                                      << ": loudest " << p.loudest;
        }
    }
    std::printf("loudest sample of all mixes: %d of 32767 (%.1f dBFS)\n", loudest,
                20.0 * std::log10(loudest / 32767.0));
}

}  // namespace
