// The audio switches, stored as booleans, and the preload order.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/Common.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/net/Http.h"
#include "engine/platform/App.h"
#include "engine/store/Store.h"
#include "game/CommonAudio.h"
#include "game/GameConstants.h"
#include "game/GameManager.h"
#include "game/SoundNames.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

using Calls = std::vector<std::string>;

// Drives the game manager's sound switches against a recording audio back-end and a real store in
// a temporary folder, then checks the logged calls, the volumes and the stored booleans.
// relaunch() stands for a new process: it drops the game singletons, opens the store again on the
// same folder and installs an empty recording. The app owns that recording and the fixture keeps a
// plain pointer to it, so pointers and marks taken before a relaunch must not be used after it.
class AudioSwitchTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::logsink::setQuiet(true);
        engine::logsink::setCapture(true);
        engine::App::instance().setHttp(std::make_unique<engine::ScriptedHttp>());
        relaunch();
    }
    // The singletons outlive a test, so they are dropped here to keep one test's switches out of
    // the next.
    void TearDown() override { Common::forgetGameState(); }

    // A new process run: fresh game singletons and audio back-end, the same save folder.
    void relaunch() {
        Common::forgetGameState();
        engine::App& app = engine::App::instance();
        app.setStore(engine::openSqliteStore(dir));
        auto recording = std::make_unique<engine::RecordingAudio>();
        // The pointer has to be taken before the move below, which leaves the unique_ptr empty.
        audio = recording.get();
        app.setAudio(std::move(recording));
    }

    // The calls made since the last mark.
    Calls since(size_t mark) const {
        // The mark is an earlier calls().size() of this same recording. A larger number would
        // start the copy past the end.
        return Calls(audio->calls().begin() + mark, audio->calls().end());
    }

    GameManager* gm() { return GameManager::sharedGameManager(); }

    // Members are initialised in the order they are declared, so temp_ must stay above dir, which
    // takes its path.
    test::TempDir temp_{"audio"};
    std::string dir = temp_.str();
    engine::RecordingAudio* audio = nullptr;
};

TEST_F(AudioSwitchTest, FreshInstallHasBothOnAndPreloadsInOrder) {
    GameManager* g = gm();
    g->preloadData();
    EXPECT_TRUE(g->getAudioStatus());
    EXPECT_TRUE(g->getMusicStatus());
    EXPECT_FLOAT_EQ(audio->getEffectsVolume(), 1.0f);
    EXPECT_FLOAT_EQ(audio->getMusicVolume(), 1.0f);
    // Compares the whole log, so an extra, missing or reordered call fails: volumes first, then
    // the effects, then the two music tracks.
    EXPECT_EQ(audio->calls(), (Calls{
                                  "setEffectsVolume 1.00",
                                  "setMusicVolume 1.00",
                                  "preloadEffect sound_button.mp3",
                                  "preloadEffect sound_brick.mp3",
                                  "preloadEffect getItem.mp3",
                                  "preloadEffect sound_pad.mp3",
                                  "preloadEffect sound_wall.mp3",
                                  "preloadEffect sound_game_win.mp3",
                                  "preloadEffect sound_game_lose.mp3",
                                  "preloadEffect sound_ball_drop_lose.mp3",
                                  "preloadEffect bomb.mp3",
                                  "preloadMusic music_main.mp3",
                                  "preloadMusic music_gameplay.mp3",
                              }));
}

TEST_F(AudioSwitchTest, MusicOffSurvivesRestartAndTurningItOnDoesNotRestartTheTrack) {
    gm()->goChangeMusicStatus();
    // The default passed here is the opposite of what is expected, so a missing key would give
    // true and fail the test.
    EXPECT_FALSE(engine::App::instance().store().getBool(KEY_MUSICS, true));
    relaunch();

    GameManager* g = gm();
    // The manager is new after the relaunch, so the switch it reports can only have come from the
    // store.
    g->preloadData();
    EXPECT_FALSE(g->getMusicStatus());
    EXPECT_FLOAT_EQ(audio->getMusicVolume(), 0.0f);
    // The menu's way of starting its music: stop, then play; it runs, silently.
    g->stopAllBackgroundMusic();
    g->playBGAudio(MUSIC_MAIN);
    // Off means volume 0 and not a stopped track, which is what lets the switch bring the music
    // back midway.
    EXPECT_TRUE(audio->isMusicPlaying());

    const size_t mark = audio->calls().size();
    g->goChangeMusicStatus();
    // The volume call must be the only one; a playMusic here would start the track again from its
    // beginning.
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
    // The effect is still handed to the back-end while the switch is off; the volume of 0 checked
    // below keeps it silent.
    EXPECT_EQ(since(mark), (Calls{"playEffect sound_pad.mp3"}));
    EXPECT_FLOAT_EQ(audio->getEffectsVolume(), 0.0f);

    g->goChangeAudioStatus();
    EXPECT_TRUE(g->getAudioStatus());
    EXPECT_FLOAT_EQ(audio->getEffectsVolume(), 1.0f);
    // Stored as a real true, not merely absent.
    EXPECT_TRUE(engine::App::instance().store().getBool(KEY_AUDIO, false));
}

}  // namespace
