// The player's own keys: a keys file in $XDG_CONFIG_HOME/tessellon changes which keyboard
// keys are which of the game's controls; bad lines are logged with file and line and left
// out. The fixture (tests/desktop/keys.conf) has good lines and one of each kind of bad one.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/SceneHandler.h"
#include "engine/core/Log.h"
#include "engine/input/KeyBindings.h"
#include "engine/platform/App.h"
#include "game/GameConstants.h"
#include "game/GameManager.h"
#include "game/GameOptions.h"
#include "game/SceneIds.h"
#include "play/PlayScene.h"
#include "support/Harness.h"
#include "support/TempDir.h"

namespace {

using engine::KeyBindings;
using engine::KeyCode;

const std::string FIXTURE = std::string(TESSELLON_SOURCE_DIR) + "/tests/desktop/keys.conf";

TEST(KeyBindings, FileReplacesTheKeysOfTheControlsItNamesAndSkipsBadLines) {
    engine::logsink::setQuiet(true);
    engine::logsink::setCapture(true);
    engine::logsink::clearCaptured();
    KeyBindings keys;
    ASSERT_TRUE(keys.load(FIXTURE));
    struct Case {
        SDL_Keycode key;
        KeyCode want;
    };
    const Case cases[] = {
        {SDLK_j, KeyCode::Left},
        {SDLK_l, KeyCode::Right},
        {SDLK_k, KeyCode::Space},
        {SDLK_SPACE, KeyCode::Space},
        {SDLK_q, KeyCode::P},
        {SDLK_F5, KeyCode::F11},
        // The named controls' defaults are gone.
        {SDLK_LEFT, KeyCode::Unknown},
        {SDLK_a, KeyCode::Unknown},
        {SDLK_RIGHT, KeyCode::Unknown},
        {SDLK_d, KeyCode::Unknown},
        {SDLK_RETURN, KeyCode::Unknown},
        {SDLK_p, KeyCode::Unknown},
        {SDLK_F11, KeyCode::Unknown},
        // Controls only bad lines name keep theirs.
        {SDLK_UP, KeyCode::Up},
        {SDLK_DOWN, KeyCode::Down},
        {SDLK_ESCAPE, KeyCode::Back},
        {SDLK_x, KeyCode::Unknown},
    };
    for (const Case& c : cases) EXPECT_EQ(keys.keyFor(c.key), c.want) << SDL_GetKeyName(c.key);

    // One log line for the file: its bad lines counted, the first three in full.
    std::vector<std::string> said;
    for (const std::string& l : engine::logsink::captured())
        if (l.find("keys: ") != std::string::npos) said.push_back(l);
    ASSERT_EQ(said.size(), 1u);
    for (const std::string& part :
         {FIXTURE + ": 5 lines are ignored", std::string("line 6: unknown control \"jump\""),
          std::string("line 7: right was given its keys on line 3"),
          std::string("line 8: unknown key \"NoSuchKey\""), std::string("and 2 more")})
        EXPECT_NE(said[0].find(part), std::string::npos) << part << "\n" << said[0];
}

// Only a regular file of a keys file's size is read: a FIFO would stop the game at its
// first frame, a device or a huge file would take the memory and flood the log.
TEST(KeyBindings, OnlyASmallRegularFileIsReadAndItsProblemsTakeOneLine) {
    engine::logsink::setQuiet(true);
    engine::logsink::setCapture(true);
    test::TempDir dir{"keys"};
    const std::string fifo = dir.str() + "/fifo.conf";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string big = dir.str() + "/big.conf";
    std::ofstream(big) << "left = J\n";
    std::filesystem::resize_file(big, 1u << 20);
    const std::string many = dir.str() + "/many.conf";
    {
        std::ofstream out(many);
        for (int i = 0; i < 3000; ++i) out << "jump = X\n";
        out << "left = J\n";
    }
    struct Case {
        std::string path;
        bool loaded;
        std::string said;
    };
    const Case cases[] = {
        {fifo, false, "is not a regular file"},      {"/dev/zero", false, "is not a regular file"},
        {dir.str(), false, "is not a regular file"}, {big, false, "bytes, more than the"},
        {many, true, "3000 lines are ignored"},
    };
    for (const Case& c : cases) {
        engine::logsink::clearCaptured();
        KeyBindings keys;
        EXPECT_EQ(keys.load(c.path), c.loaded) << c.path;
        const auto& lines = engine::logsink::captured();
        ASSERT_EQ(lines.size(), 1u) << c.path;
        EXPECT_NE(lines[0].find(c.said), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.path), std::string::npos) << lines[0];
    }
}

TEST(KeyBindings, NoFileKeepsTheDefaultsAndThePlaceFollowsXdgConfigHome) {
    engine::logsink::setQuiet(true);
    engine::logsink::setCapture(true);
    engine::logsink::clearCaptured();
    KeyBindings keys;
    EXPECT_FALSE(keys.load("no/such/keys.conf"));
    EXPECT_TRUE(engine::logsink::captured().empty());
    EXPECT_EQ(keys.keyFor(SDLK_a), KeyCode::A);
    EXPECT_EQ(keys.keyFor(SDLK_KP_ENTER), KeyCode::Enter);

    const char* was = std::getenv("XDG_CONFIG_HOME");
    const std::string keep = was ? was : "";
    const char* home = std::getenv("HOME");
    const std::string keepHome = home ? home : "";
    setenv("XDG_CONFIG_HOME", "/somewhere", 1);
    EXPECT_EQ(KeyBindings::defaultPath(), "/somewhere/tessellon/keys.conf");
    setenv("XDG_CONFIG_HOME", "relative", 1);  // ignored, as the base-directory rules say
    setenv("HOME", "/home/player", 1);
    EXPECT_EQ(KeyBindings::defaultPath(), "/home/player/.config/tessellon/keys.conf");
    if (home) setenv("HOME", keepHome.c_str(), 1);
    if (was)
        setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

// The windowed game reads the file and its keys drive the paddle; the old ones do nothing.
TEST(KeyBindings, WindowedGamePlaysWithThePlayersKeys) {
    const std::filesystem::path config =
        std::filesystem::temp_directory_path() / ("tessellon_keys_" + std::to_string(getpid()));
    std::filesystem::create_directories(config / "tessellon");
    std::filesystem::copy_file(FIXTURE, config / "tessellon" / "keys.conf",
                               std::filesystem::copy_options::overwrite_existing);
    const char* was = std::getenv("XDG_CONFIG_HOME");
    const std::string keep = was ? was : "";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);

    auto h = test::Harness::windowedGame();
    auto send = [&](Uint32 type, SDL_Keycode sym, int frames) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = sym;
        SDL_PushEvent(&e);
        h->step(frames);
    };
    if (h->app().renderer()) {
        h->step(70);
        h->settle();
        GameManager* gm = GameManager::sharedGameManager();
        gm->session().setModeGame(MODE_CLASSIC);
        gm->session().setLevelPlaying(1);
        gm->goPlay();
        h->settle();
        h->step(1);
        PlayScene* p = PlayScene::running();
        ASSERT_NE(p, nullptr);
        const float start = p->getPaddle()->getPositionX();
        send(SDL_KEYDOWN, SDLK_LEFT, 20);  // no longer a key of the game
        send(SDL_KEYUP, SDLK_LEFT, 1);
        EXPECT_FLOAT_EQ(p->getPaddle()->getPositionX(), start);
        send(SDL_KEYDOWN, SDLK_j, 20);
        send(SDL_KEYUP, SDLK_j, 1);
        EXPECT_LT(p->getPaddle()->getPositionX(), start - 20);
        // Two keys on launch: held together, the finger lifts with the last of them.
        ASSERT_EQ(p->getHeldBalls().size(), 1u);
        send(SDL_KEYDOWN, SDLK_k, 2);
        send(SDL_KEYDOWN, SDLK_SPACE, 2);
        send(SDL_KEYUP, SDLK_k, 2);
        EXPECT_EQ(p->getHeldBalls().size(), 1u);
        send(SDL_KEYUP, SDLK_SPACE, 2);
        EXPECT_TRUE(p->getHeldBalls().empty());
    }
    h.reset();
    GameOptions::instance() = GameOptions();
    if (was)
        setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(config);
}

}  // namespace
