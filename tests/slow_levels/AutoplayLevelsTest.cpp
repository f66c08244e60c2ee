// Whole-game runs: the autoplay clears every level headlessly, and no ball ever leaves the
// field except through the bottom.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Highest classic level the suite plays; the suite's range is half-open, so it adds 1 to take this
// level in.
constexpr int kLevels = 39;
constexpr int kMaxFrames = 72000;  // 20 simulated minutes at 60 frames per second

// A run that did not exit normally keeps exitCode at -1. The report is null when no file was
// written and a discarded value when the file is not JSON, so is_object() rules out both.
struct GameRun {
    int exitCode = -1;
    nlohmann::json report;
};

// Wipes the folder of `tag` first, so a report left by an earlier run can't pass for this one; two
// runs at the same time therefore need different tags. `args` reaches the shell unquoted and
// splits into separate options, while the paths are quoted to survive spaces.
GameRun runGame(const std::string& args, const std::string& tag) {
    const fs::path dir = fs::path(TESSELLON_BINARY_DIR) / "slow_levels" / tag;
    fs::remove_all(dir);
    fs::create_directories(dir / "save");
    const fs::path report = dir / "report.json";
    std::ostringstream cmd;
    cmd << "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" << TESSELLON_EXE << "' --headless"
        << " --data '" << TESSELLON_TEST_DATA_DIR << "' --save '" << (dir / "save").string() << "'"
        << " --log '" << (dir / "log.txt").string() << "' --report '" << report.string() << "' "
        << args << " > /dev/null 2>&1";
    GameRun run;
    const int status = std::system(cmd.str().c_str());
    // std::system gives a wait status, not the exit code itself, so it has to be unpacked.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(report);
    if (in) run.report = nlohmann::json::parse(in, nullptr, false);
    return run;
}

class AutoplayLevel : public ::testing::TestWithParam<int> {};

// Seeds are tried in order and the first win ends the test. A failed exit or a missing report
// stops it at once, so a crash is not hidden by trying another seed.
TEST_P(AutoplayLevel, IsWonWithinTwentyMinutesForOneOfThreeSeeds) {
    const int level = GetParam();
    std::string tried;
    for (int seed = 1; seed <= 3; ++seed) {
        const std::string tag = "level" + std::to_string(level) + "_seed" + std::to_string(seed);
        const GameRun run =
            runGame("--autoplay --level " + std::to_string(level) + " --seed " +
                        std::to_string(seed) + " --max-frames " + std::to_string(kMaxFrames),
                    tag);
        ASSERT_EQ(run.exitCode, 0) << tag;
        ASSERT_TRUE(run.report.is_object()) << tag << ": no report";
        // Checked for lost runs too; the default of -1 makes a report without the field fail.
        EXPECT_EQ(run.report.value("ballsEscaped", -1), 0) << tag;
        const std::string result = run.report.value("result", "");
        // Collects each seed's outcome for the failure message, which is printed only when no seed
        // wins.
        tried += " seed " + std::to_string(seed) + ": " + result + " after " +
                 std::to_string(run.report.value("frames", 0)) + " frames;";
        if (result == "win") {
            EXPECT_EQ(run.report.value("bricksLeft", -1), 0);
            std::printf("level %d: won with seed %d in %d frames\n", level, seed,
                        run.report.value("frames", 0));
            RecordProperty("frames", run.report.value("frames", 0));
            return;
        }
    }
    FAIL() << "level " << level << " was not won:" << tried;
}

INSTANTIATE_TEST_SUITE_P(AllLevels, AutoplayLevel, ::testing::Range(1, kLevels + 1),
                         [](const ::testing::TestParamInfo<int>& p) {
                             return "Level" + std::to_string(p.param);
                         });

TEST(AutoplayReport, FirstLevelWithSeedOneEndsWithAWinAndAFullReport) {
    const GameRun run = runGame("--autoplay --level 1 --seed 1", "report_level1");
    ASSERT_EQ(run.exitCode, 0);
    ASSERT_TRUE(run.report.is_object());
    EXPECT_EQ(run.report.value("mode", ""), "classic");
    EXPECT_EQ(run.report.value("result", ""), "win");
    EXPECT_EQ(run.report.value("level", 0), 1);
    for (const char* key : {"bricksBroken", "hits", "itemsDropped", "itemsCaught"}) {
        EXPECT_TRUE(run.report.contains(key) && run.report[key].is_object()) << key;
    }
    for (const char* key : {"score", "frames", "bricksLeft", "lives", "ballsLost"}) {
        EXPECT_TRUE(run.report.contains(key) && run.report[key].is_number()) << key;
    }
}

// Running out of frames is a normal exit with the result "running". The level test above relies on
// this: a seed that hits kMaxFrames passes the exit code check and the next seed gets its turn.
TEST(AutoplayReport, MaxFramesEndsAnEndlessRunStillRunning) {
    const GameRun run = runGame("--autoplay --endless --seed 2 --max-frames 600", "report_endless");
    ASSERT_EQ(run.exitCode, 0);
    ASSERT_TRUE(run.report.is_object());
    EXPECT_EQ(run.report.value("mode", ""), "endless");
    EXPECT_EQ(run.report.value("result", ""), "running");
}

}  // namespace
