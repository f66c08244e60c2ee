// The desktop game against a service of its own: it wins levels with the autoplay and
// plays an endless game, opens the leaderboards (which sends its runs), and stands on the
// classic board of its speed with the total of its wins and on the endless board with its
// best, as the service computed them from the runs it played again.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

#include "BoardsFixture.h"
#include "game/RunFile.h"

namespace {

using boardstest::request;
using nlohmann::json;
namespace fs = std::filesystem;

std::string readAll(const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the game on `save` with `config` and `args`; its exit status.
int game(const fs::path& save, const fs::path& config, const std::string& args) {
    const std::string cmd = std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '") +
                            TESSELLON_EXE + "' --headless --data '" + TESSELLON_TEST_DATA_DIR +
                            "' --config '" + config.string() + "' --save '" + save.string() + "' " +
                            args + " > '" + save.string() + "/game.log' 2>&1";
    return std::system(cmd.c_str());
}

int scoreOf(const fs::path& run) { return json::parse(readAll(run)).at("score").get<int>(); }

TEST(GameBoards, AGameWinsLevelsOpensTheBoardsAndStandsOnThemWithItsTotals) {
    boardstest::Service service;
    const int port = service.port();
    ASSERT_GT(port, 0);
    const test::TempDir dir{"game-boards"};
    const fs::path save = dir.path() / "save", config = dir.path() / "config.json";
    fs::create_directories(save);
    json c =
        json::parse(readAll(fs::path(TESSELLON_SOURCE_DIR) / "tests/support/offline-config.json"));
    c["boardsUrl"] = "http://127.0.0.1:" + std::to_string(port);
    std::ofstream(config) << c.dump();

    // A key of a fixed name, so the runs are the same from one test run to the next (the
    // game's making of a key is the screens' tests' business).
    boardstest::Player("Zoe").keepIn(save);
    // Levels 1 and 2 won at the default speed (2), then an endless game lost.
    const std::string scripts = std::string(TESSELLON_SOURCE_DIR);
    for (int level = 1; level <= 2; ++level)
        ASSERT_EQ(
            game(save, config,
                 "--seed " + std::to_string(level) + " --autoplay --level " +
                     std::to_string(level) + " --report '" + (save / "report.json").string() + "'"),
            0)
            << readAll(save / "game.log");
    ASSERT_EQ(game(save, config,
                   "--seed 3 --script '" + scripts + "/tests/slow_paths/scripts/endless.txt'"),
              0)
        << readAll(save / "game.log");
    const int total = scoreOf(save / RunFile::fileNameFor(false, 1, 2)) +
                      scoreOf(save / RunFile::fileNameFor(false, 2, 2));
    const int endless = scoreOf(save / RunFile::fileNameFor(true, 1, 2));

    // The leaderboards button: the runs go, the board is shown.
    const std::string open = "--script '" + scripts + "/server/tests/open_boards.txt'";
    ASSERT_EQ(game(save, config, open), 0) << readAll(save / "game.log");
    const std::string key = json::parse(readAll(save / "player.json")).at("key");

    // The service plays them again; asked until none waits and both boards have the player
    // (the rank index is written just after a run's verdict), for a minute at most.
    json me;
    const auto onBoard = [&me](const char* board) {
        return me.is_object() && me.contains("boards") && me["boards"].is_object() &&
               me["boards"].contains(board) && me["boards"][board].is_object();
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        me = request(port, "GET", "/v1/players/" + key).json();
        if (me.is_object() && me.value("waiting", -1) == 0 && onBoard("classic-2") &&
            onBoard("endless-2"))
            break;
    }
    ASSERT_EQ(me.value("waiting", -1), 0) << me.dump();
    ASSERT_TRUE(onBoard("classic-2") && onBoard("endless-2")) << me.dump();
    EXPECT_EQ(me["boards"]["classic-2"]["value"].get<int>(), total) << me.dump();
    EXPECT_EQ(me["boards"]["classic-2"]["rank"].get<int>(), 1);
    EXPECT_EQ(me["boards"]["endless-2"]["value"].get<int>(), endless) << me.dump();
    EXPECT_TRUE(me["boards"]["classic-1"].is_null());
    EXPECT_EQ(me.value("name", ""), "Zoe");

    // Opened again: nothing more is sent, and the game shows the player first on the board.
    const fs::path shot = dir.path() / "boards.png";
    std::ofstream(dir.path() / "again.txt")
        << "wait 100\ntapnode btn_leaderboard\nwaitfor boards_state text shown\n"
           "expect my_rank text 1.\nshot "
        << shot.string() << "\nquit\n";
    ASSERT_EQ(game(save, config, "--script '" + (dir.path() / "again.txt").string() + "'"), 0)
        << readAll(save / "game.log");
    EXPECT_TRUE(fs::exists(shot));
    const json sent = json::parse(readAll(save / "boards-sent.json"));
    EXPECT_EQ(sent["runs"].size(), 3u) << sent.dump();

    // A name typed on the boards screen is kept, and the service learns it with the next
    // run sent (level 3 won, the boards opened again).
    std::ofstream(dir.path() / "rename.txt")
        << "wait 100\ntapnode btn_leaderboard\nwaitfor boards_state text shown\n"
           "tapnode name_field\nkey backspace\ntype \xc3\xa9 Ann\nkey enter\n"
           "expect name_field text \"Zo\xc3\xa9 Ann\"\nquit\n";
    ASSERT_EQ(game(save, config, "--script '" + (dir.path() / "rename.txt").string() + "'"), 0)
        << readAll(save / "game.log");
    EXPECT_EQ(json::parse(readAll(save / "player.json")).value("name", ""), "Zo\xc3\xa9 Ann");
    ASSERT_EQ(
        game(save, config,
             "--seed 3 --autoplay --level 3 --report '" + (save / "report.json").string() + "'"),
        0)
        << readAll(save / "game.log");
    ASSERT_EQ(game(save, config, open), 0) << readAll(save / "game.log");
    const auto later = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < later) {
        me = request(port, "GET", "/v1/players/" + key).json();
        if (me.is_object() && me.value("waiting", -1) == 0 && me.value("name", "") != "Zoe") break;
    }
    EXPECT_EQ(me.value("name", ""), "Zo\xc3\xa9 Ann") << me.dump();
}

}  // namespace
