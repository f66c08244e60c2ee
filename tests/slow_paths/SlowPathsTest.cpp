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

#include "app/GameConstants.h"
#include "engine/Store.h"

namespace fs = std::filesystem;

namespace {

const fs::path kScripts = fs::path(TESSELLON_SOURCE_DIR) / "tests/slow_paths/scripts";

struct GameRun {
    int exitCode = -1;
    std::string output;
};

// A fresh folder for one test: the save store and the script's dumps and shots.
fs::path makeWorkDir(const std::string& name) {
    fs::path dir = fs::temp_directory_path() /
                   ("tessellon_paths_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Runs the game with `script` in `workDir` (also its save folder); stdout and stderr are
// kept for the failure message.
GameRun runGame(const fs::path& workDir, const std::string& script, const std::vector<std::string>& extra) {
    std::vector<std::string> args = {TESSELLON_EXE, "--headless", "--seed", "1",
                                     "--data", TESSELLON_TEST_DATA_DIR,
                                     "--save", workDir.string(), "--script", (kScripts / script).string(),
                                     "--max-frames", "60000",
                                     // the probe goes to a closed loopback port, never out
                                     "--config", TESSELLON_SOURCE_DIR "/tests/support/offline-config.json"};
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
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    std::ifstream in(out);
    run.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return run;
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
    const fs::path dir = makeWorkDir(c.name);
    const GameRun run = runGame(dir, c.script, c.extra);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    keepShots(dir);
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SlowPaths,
    ::testing::Values(PathCase{"quit_no", "quit_no.txt", {}}),
    [](const ::testing::TestParamInfo<PathCase>& p) { return std::string(p.param.name); });

// A player who has won twelve levels: the map opens on level 13's page; the theme button
// switches the menu's colours.
TEST(SlowPathsShots, MapOfAnAdvancedPlayerAndTheSecondTheme) {
    const fs::path dir = makeWorkDir("shots_map");
    engine::openSqliteStore(dir.string())->setInteger(KEY_CURRENT_LEVEL_UNLOCK, 12);
    const GameRun run = runGame(dir, "shots_map.txt", {});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    keepShots(dir);
    fs::remove_all(dir);
}

}  // namespace
