// The audio switches, the preload order and the mixer back-end's missing-file handling.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "app/Common.h"
#include "app/CommonAudio.h"
#include "app/GameConstants.h"
#include "app/GameManager.h"
#include "app/SoundNames.h"
#include "engine/App.h"
#include "engine/Audio.h"
#include "engine/Files.h"
#include "engine/Http.h"
#include "engine/Log.h"
#include "engine/Store.h"

namespace fs = std::filesystem;

namespace {

using Calls = std::vector<std::string>;

class AudioSwitchTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tessellon-audio-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        engine::logsink::setQuiet(true);
        engine::App::instance().setHttp(std::make_unique<engine::ScriptedHttp>());
        relaunch();
    }
    void TearDown() override {
        Common::forgetGameState();
        fs::remove_all(dir);
    }

    // A new process run: fresh game singletons and audio back-end, the same save folder.
    void relaunch() {
        Common::forgetGameState();
        engine::App& app = engine::App::instance();
        app.setStore(engine::openSqliteStore(dir));
        auto recording = std::make_unique<engine::RecordingAudio>();
        audio = recording.get();
        app.setAudio(std::move(recording));
    }

    // The calls made since the last mark.
    Calls since(size_t mark) const { return Calls(audio->calls().begin() + mark, audio->calls().end()); }

    GameManager* gm() { return GameManager::sharedGameManager(); }

    std::string dir;
    engine::RecordingAudio* audio = nullptr;
};

TEST_F(AudioSwitchTest, FreshInstallHasBothOnAndPreloadsInOrder) {
    GameManager* g = gm();
    g->preloadData();
    EXPECT_TRUE(g->getAudioStatus());
    EXPECT_TRUE(g->getMusicStatus());
    EXPECT_FLOAT_EQ(audio->getEffectsVolume(), 1.0f);
    EXPECT_FLOAT_EQ(audio->getMusicVolume(), 1.0f);
    EXPECT_EQ(audio->calls(), (Calls{
        "setEffectsVolume 1.00", "setMusicVolume 1.00",
        "preloadEffect sound_button.mp3", "preloadEffect sound_brick.mp3", "preloadEffect getItem.mp3",
        "preloadEffect sound_pad.mp3", "preloadEffect sound_wall.mp3", "preloadEffect sound_game_win.mp3",
        "preloadEffect sound_game_lose.mp3", "preloadEffect sound_ball_drop_lose.mp3",
        "preloadEffect bomb.mp3", "preloadMusic music_main.mp3", "preloadMusic music_gameplay.mp3",
    }));
}

TEST_F(AudioSwitchTest, MusicOffSurvivesRestartAndTurningItOnDoesNotRestartTheTrack) {
    gm()->goChangeMusicStatus();
    EXPECT_FALSE(engine::App::instance().store().getBool(KEY_MUSICS, true));
    relaunch();

    GameManager* g = gm();
    g->preloadData();
    EXPECT_FALSE(g->getMusicStatus());
    EXPECT_FLOAT_EQ(audio->getMusicVolume(), 0.0f);
    // The menu's way of starting its music: stop, then play; it runs, silently.
    g->stopAllBackgroundMusic();
    g->playBGAudio(MUSIC_MAIN);
    EXPECT_TRUE(audio->isMusicPlaying());

    const size_t mark = audio->calls().size();
    g->goChangeMusicStatus();
    EXPECT_EQ(since(mark), (Calls{"setMusicVolume 1.00"}));
    EXPECT_TRUE(audio->isMusicPlaying());
    EXPECT_EQ(audio->currentMusic(), MUSIC_MAIN);
    EXPECT_TRUE(engine::App::instance().store().getBool(KEY_MUSICS, false));
}

TEST_F(AudioSwitchTest, EffectsOffStillStartEffectsAndTwoTogglesStoreTrue) {
    GameManager* g = gm();
    g->goChangeAudioStatus();
    EXPECT_FALSE(g->getAudioStatus());
    EXPECT_FALSE(engine::App::instance().store().getBool(KEY_AUDIO, true));

    const size_t mark = audio->calls().size();
    g->playEffectAudio(SOUND_PAD);
    EXPECT_EQ(since(mark), (Calls{"playEffect sound_pad.mp3"}));
    EXPECT_FLOAT_EQ(audio->getEffectsVolume(), 0.0f);

    g->goChangeAudioStatus();
    EXPECT_TRUE(g->getAudioStatus());
    EXPECT_FLOAT_EQ(audio->getEffectsVolume(), 1.0f);
    // Stored as a real true, not merely absent.
    EXPECT_TRUE(engine::App::instance().store().getBool(KEY_AUDIO, false));
}

// -- the mixer back-end (SDL's dummy audio driver in tests) -----------------------------

// A short mono 16-bit PCM WAV of silence.
void writeWav(const fs::path& path) {
    const uint32_t rate = 22050, samples = 2205;
    const uint32_t dataBytes = samples * 2;
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4); u32(36 + dataBytes); out.write("WAVE", 4);
    out.write("fmt ", 4); u32(16); u16(1); u16(1); u32(rate); u32(rate * 2); u16(2); u16(16);
    out.write("data", 4); u32(dataBytes);
    std::string silence(dataBytes, '\0');
    out.write(silence.data(), silence.size());
}

TEST(MixerAudioTest, MissingSoundGivesOneLogLineAndPlaysNothing) {
    std::string pattern = (fs::temp_directory_path() / "tessellon-mixer-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path root = pattern;
    fs::create_directories(root / "sounds");
    writeWav(root / "sounds" / "beep.wav");
    std::ofstream(root / "sounds" / "broken.mp3") << "not a sound at all";

    engine::FileUtils& files = engine::FileUtils::instance();
    const std::string oldRoot = files.getDataRoot();
    const std::vector<std::string> oldPaths = files.getSearchPaths();
    files.setDataRoot(root.string());
    files.setSearchPaths({"sounds"});
    engine::logsink::setQuiet(true);
    engine::logsink::clearCaptured();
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
    fs::remove_all(root);
}

}  // namespace
