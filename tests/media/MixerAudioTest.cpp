// The SDL_mixer back-end (SDL's dummy audio driver in tests): sounds are found through the
// search folders; one that is missing or does not decode is reported once and plays nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/audio/Audio.h"
#include "engine/core/Files.h"
#include "engine/core/LaterData.h"
#include "engine/core/Log.h"
#include "game/SoundNames.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// A short mono 16-bit PCM WAV of silence.
void writeWav(const fs::path& path) {
    const uint32_t rate = 22050, samples = 2205;
    const uint32_t dataBytes = samples * 2;
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + dataBytes);
    out.write("WAVE", 4);
    out.write("fmt ", 4);
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(dataBytes);
    std::string silence(dataBytes, '\0');
    out.write(silence.data(), silence.size());
}

TEST(MixerAudioTest, MissingSoundGivesOneLogLineAndPlaysNothing) {
    const test::TempDir temp("mixer");
    const fs::path& root = temp.path();
    fs::create_directories(root / "sounds");
    writeWav(root / "sounds" / "beep.wav");
    std::ofstream(root / "sounds" / "broken.mp3") << "not a sound at all";

    engine::FileUtils& files = engine::FileUtils::instance();
    const std::string oldRoot = files.getDataRoot();
    const std::vector<std::string> oldPaths = files.getSearchPaths();
    files.setDataRoot(root.string());
    files.setSearchPaths({"sounds"});
    engine::logsink::setQuiet(true);
    engine::logsink::setCapture(true);
    engine::logsink::clearCaptured();
    // No sound card on test machines: SDL's dummy driver (unless the environment says otherwise).
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    {
        std::unique_ptr<engine::Audio> audio = engine::createMixerAudio();
        ASSERT_NE(audio, nullptr) << "the dummy audio driver should always open";
        engine::logsink::clearCaptured();

        EXPECT_GT(audio->playEffect("beep.wav", false, 1.0f, 0.0f, 1.0f), 0);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(audio->playEffect("sound_missing.mp3", false, 1.0f, 0.0f, 1.0f), 0);
            audio->playMusic("music_missing.mp3", true);
            audio->preloadEffect("broken.mp3");
        }
        EXPECT_FALSE(audio->isMusicPlaying());

        const auto& lines = engine::logsink::captured();
        ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
        EXPECT_NE(lines[0].find("sound_missing.mp3"), std::string::npos);
        EXPECT_NE(lines[1].find("music_missing.mp3"), std::string::npos);
        EXPECT_NE(lines[2].find("broken.mp3"), std::string::npos);
    }
    files.setDataRoot(oldRoot);
    files.setSearchPaths(oldPaths);
}

// The browser's music comes after the program: a sound missing before the rest of the data
// arrived is looked for again after it (once, and then forgotten as before).
TEST(MixerAudioTest, SoundsMissingUntilTheDataArrivesPlayAfterIt) {
    const test::TempDir temp("mixer-later");
    const fs::path& root = temp.path();
    fs::create_directories(root / "sounds");
    engine::FileUtils& files = engine::FileUtils::instance();
    const std::string oldRoot = files.getDataRoot();
    const std::vector<std::string> oldPaths = files.getSearchPaths();
    files.setDataRoot(root.string());
    files.setSearchPaths({"sounds"});
    engine::logsink::setQuiet(true);
    engine::logsink::setCapture(true);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    engine::laterdata::expect();
    {
        std::unique_ptr<engine::Audio> audio = engine::createMixerAudio();
        ASSERT_NE(audio, nullptr);
        engine::logsink::clearCaptured();
        audio->playMusic("song.wav", true);
        EXPECT_EQ(audio->playEffect("late.wav", false, 1.0f, 0.0f, 1.0f), 0);
        EXPECT_FALSE(audio->isMusicPlaying());
        // The files arrive; until the platform says so, the misses stand.
        writeWav(root / "sounds" / "song.wav");
        writeWav(root / "sounds" / "late.wav");
        audio->playMusic("song.wav", true);
        EXPECT_FALSE(audio->isMusicPlaying());
        engine::laterdata::arrive();
        audio->playMusic("song.wav", true);
        EXPECT_TRUE(audio->isMusicPlaying());
        EXPECT_GT(audio->playEffect("late.wav", false, 1.0f, 0.0f, 1.0f), 0);
        // What is still missing after the arrival is reported once more, then forgotten.
        audio->playMusic("never.wav", true);
        audio->playMusic("never.wav", true);
        const auto& lines = engine::logsink::captured();
        int never = 0;
        for (const std::string& line : lines) never += line.find("never.wav") != std::string::npos;
        EXPECT_EQ(never, 1) << ::testing::PrintToString(lines);
    }
    engine::laterdata::reset();
    files.setDataRoot(oldRoot);
    files.setSearchPaths(oldPaths);
}

// Every sound the game names loads from the built data tree: effects as chunks, music as
// streams, with no log line.
TEST(MixerAudioTest, EveryShippedSoundLoads) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    engine::FileUtils& files = engine::FileUtils::instance();
    const std::string oldRoot = files.getDataRoot();
    const std::vector<std::string> oldPaths = files.getSearchPaths();
    files.setDataRoot(TESSELLON_TEST_DATA_DIR);
    files.setSearchPaths({"sounds"});
    engine::logsink::setQuiet(true);
    engine::logsink::setCapture(true);
    {
        std::unique_ptr<engine::Audio> audio = engine::createMixerAudio();
        ASSERT_NE(audio, nullptr);
        engine::logsink::clearCaptured();
        for (const char* effect : SOUND_EFFECTS_PRELOAD_ORDER) {
            EXPECT_GT(audio->playEffect(effect, false, 1.0f, 0.0f, 1.0f), 0) << effect;
        }
        for (const char* music : {MUSIC_MAIN, MUSIC_GAMEPLAY}) {
            audio->playMusic(music, true);
            EXPECT_TRUE(audio->isMusicPlaying()) << music;
            EXPECT_EQ(audio->currentMusic(), music);
        }
        audio->stopMusic(false);
        EXPECT_FALSE(audio->isMusicPlaying());
        EXPECT_TRUE(engine::logsink::captured().empty())
            << ::testing::PrintToString(engine::logsink::captured());
    }
    files.setDataRoot(oldRoot);
    files.setSearchPaths(oldPaths);
}

}  // namespace
