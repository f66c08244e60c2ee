// Whole-game paths: the game binary runs a script headlessly through the real layouts and
// data; a failed expect ends it with a non-zero exit code.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/store/Store.h"
#include "game/GameConstants.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

const fs::path kScripts = fs::path(TESSELLON_SOURCE_DIR) / "tests/slow_paths/scripts";

struct GameRun {
    int exitCode = -1;
    std::string output;
};

// Runs the game with `script` in `workDir` (also its save folder); stdout and stderr are
// kept for the failure message.
GameRun runGame(const fs::path& workDir, const std::string& script,
                const std::vector<std::string>& extra) {
    std::vector<std::string> args = {TESSELLON_EXE,  "--headless",
                                     "--seed",       "1",
                                     "--data",       TESSELLON_TEST_DATA_DIR,
                                     "--save",       workDir.string(),
                                     "--script",     (kScripts / script).string(),
                                     "--max-frames", "60000"};
    args.insert(args.end(), extra.begin(), extra.end());
    const fs::path out = workDir / (script + ".out");
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(workDir.c_str()) != 0) ::_exit(126);
        std::FILE* f = std::freopen(out.c_str(), "w", stdout);
        if (!f || ::dup2(::fileno(stdout), 2) < 0) ::_exit(126);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    GameRun run;
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    std::ifstream in(out);
    run.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return run;
}

// Every dumped node with the given tag and a physics body, depth first.
void collectBodies(const nlohmann::json& node, int tag, std::vector<nlohmann::json>& found) {
    if (!node.is_object()) return;
    if (node.value("tag", -2) == tag && node.contains("body") && node["body"].is_object()) {
        found.push_back(node["body"]);
    }
    if (node.contains("children")) {
        for (const auto& child : node["children"]) collectBodies(child, tag, found);
    }
}

float speedOf(const nlohmann::json& body) {
    const auto& v = body.at("velocity");
    const float x = v.is_array() ? v.at(0).get<float>() : v.at("x").get<float>();
    const float y = v.is_array() ? v.at(1).get<float>() : v.at("y").get<float>();
    return std::sqrt(x * x + y * y);
}

struct PathCase {
    const char* name;
    const char* script;
    std::vector<std::string> extra;
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class SlowPaths : public ::testing::TestWithParam<PathCase> {};

// With TESSELLON_SHOTS_DIR set, the pictures a script took are kept there for looking at.
void keepShots(const fs::path& dir) {
    const char* keep = std::getenv("TESSELLON_SHOTS_DIR");
    if (!keep || !*keep) return;
    fs::create_directories(keep);
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() == ".png") {
            fs::copy_file(entry.path(), fs::path(keep) / entry.path().filename(),
                          fs::copy_options::overwrite_existing);
        }
    }
}

TEST_P(SlowPaths, ScriptRunsToTheEnd) {
    const PathCase& c = GetParam();
    // A fresh folder for the test: the save store and the script's dumps and shots.
    const test::TempDir work("paths-" + std::string(c.name));
    const fs::path& dir = work.path();
    const GameRun run = runGame(dir, c.script, c.extra);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    keepShots(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SlowPaths,
    ::testing::Values(PathCase{"classic", "classic.txt", {}},
                      PathCase{"classic_win", "classic_win.txt", {"--autoplay"}},
                      PathCase{"endless", "endless.txt", {}},
                      PathCase{"quit_no", "quit_no.txt", {}},
                      PathCase{"shots_menus", "shots_menus.txt", {}}),
    [](const ::testing::TestParamInfo<PathCase>& p) { return std::string(p.param.name); });

// Speed 3 chosen in the settings is stored at once and gives the next ball 1.25 times the
// launch speed of half the visible height (1024 design points high on the 394 x 700 frame).
TEST(SlowPathsSettings, SpeedThreeIsStoredAndUsedByANewBall) {
    const test::TempDir work("paths-settings");
    const fs::path& dir = work.path();
    const GameRun first = runGame(dir, "settings_speed.txt", {});
    ASSERT_EQ(first.exitCode, 0) << first.output;

    std::ifstream in(dir / "ball.json");
    ASSERT_TRUE(in.good()) << "no dump written\n" << first.output;
    const nlohmann::json dump = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(dump.is_discarded());
    std::vector<nlohmann::json> balls;
    collectBodies(dump.contains("root") ? dump["root"] : dump, 3 /* ball tag */, balls);
    ASSERT_EQ(balls.size(), 1u) << dump.dump(1);
    EXPECT_NEAR(speedOf(balls[0]), 1024.0f / 2.0f * 1.25f, 1.0f) << balls[0].dump();

    const GameRun second = runGame(dir, "settings_stored.txt", {});
    EXPECT_EQ(second.exitCode, 0) << second.output;
}

// A player who has won twelve levels: the map opens on level 13's page; the theme button
// switches the menu's colours.
TEST(SlowPathsShots, MapOfAnAdvancedPlayerAndTheSecondTheme) {
    const test::TempDir work("paths-shots_map");
    const fs::path& dir = work.path();
    engine::openSqliteStore(dir.string())->setInteger(KEY_CURRENT_LEVEL_UNLOCK, 12);
    const GameRun run = runGame(dir, "shots_map.txt", {});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    keepShots(dir);
}

}  // namespace
