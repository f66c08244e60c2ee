// The tessellon program from the command line: exit codes, scripts, shots and dumps.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

struct RunResult {
    int exitCode = -1;
    std::string output;  // stdout and stderr
};

class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(dir_ / "save"); }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // A sparse file of `bytes` (no time spent writing it).
    std::string sized(const std::string& name, uintmax_t bytes) const {
        std::ofstream(path(name)) << "wait 1\n";
        fs::resize_file(path(name), bytes);
        return path(name);
    }

    std::string script(const std::string& text) const {
        static int count = 0;
        const std::string p = path("script" + std::to_string(++count) + ".txt");
        std::ofstream(p) << text;
        return p;
    }

    // Runs the game headless in the test's folder with a private save folder.
    RunResult run(const std::string& args) const {
        const std::string cmd =
            "cd '" + dir_.string() + "' && '" TESSELLON_EXE "' --headless --seed 1 --save '" +
            path("save") + "' --data '" TESSELLON_TEST_DATA_DIR "' " +
            // the probe goes to a closed loopback port, never out
            "--config '" TESSELLON_SOURCE_DIR "/tests/support/offline-config.json' " + args +
            " 2>&1";
        RunResult r;
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return r;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
        const int status = pclose(p);
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }

    test::TempDir temp_{"cli"};
    fs::path dir_ = temp_.path();
};

TEST_F(CommandLineTest, HeadlessRunForAFixedNumberOfFramesExitsZero) {
    const RunResult r = run("--max-frames 120");
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

TEST_F(CommandLineTest, ShotWritesAPngOfTheFrameSize) {
    const RunResult r =
        run("--frame-size 300x500 --script '" + script("wait 5\nshot out.png\n") + "'");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::ifstream png(path("out.png"), std::ios::binary);
    ASSERT_TRUE(png) << "no out.png";
    unsigned char header[24] = {};
    png.read(reinterpret_cast<char*>(header), sizeof header);
    ASSERT_EQ(std::string(reinterpret_cast<char*>(header) + 1, 3), "PNG");
    // IHDR: big-endian width and height at bytes 16 and 20.
    auto be32 = [&](int at) {
        return (header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) | header[at + 3];
    };
    EXPECT_EQ(be32(16), 300);
    EXPECT_EQ(be32(20), 500);
}

TEST_F(CommandLineTest, DumpIsJsonWithTheDocumentedKeys) {
    const RunResult r = run("--script '" + script("wait 3\ndump tree.json\n") + "'");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::ifstream in(path("tree.json"));
    const nlohmann::json tree = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(tree.is_discarded()) << "tree.json does not parse";
    EXPECT_EQ(tree["type"], "scene");
    for (const char* key : {"type", "name", "tag", "z", "position", "worldPosition", "size",
                            "scale", "rotation", "visible", "opacity", "children"})
        EXPECT_TRUE(tree.contains(key)) << key;
    EXPECT_EQ(tree["position"].size(), 2u);
}

TEST_F(CommandLineTest, ExpectPassesAndFailsWithWhatItFound) {
    EXPECT_EQ(
        run("--script '" + script("expect / exists true\nexpect no_such_node exists false\n") + "'")
            .exitCode,
        0);
    const RunResult r =
        run("--script '" + script("wait 1\n# the scene itself\nexpect / type \"label\"\n") + "'");
    EXPECT_EQ(r.exitCode, 3) << r.output;
    EXPECT_NE(r.output.find(":3:"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("expected \"label\""), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("found \"scene\""), std::string::npos) << r.output;
}

TEST_F(CommandLineTest, ShotOrDumpThatCannotBeWrittenExitsOne) {
    // /dev/full opens but refuses every write: the failure shows only when the data goes out.
    for (const char* line : {"shot /dev/full", "dump /dev/full", "shot no_such_folder/a.png",
                             "dump no_such_folder/a.json"}) {
        const RunResult r =
            run("--script '" + script(std::string("wait 2\n") + line + "\nwait 2\n") + "'");
        EXPECT_EQ(r.exitCode, 1) << line << "\n" << r.output;
        EXPECT_NE(r.output.find(":2:"), std::string::npos) << line << "\n" << r.output;
    }
}

// The report goes out as the run ends: a disk that refuses it is the run's failure.
TEST_F(CommandLineTest, AReportThatCannotBeWrittenExitsOneWithOneLine) {
    for (const char* file : {"/dev/full", "no_such_folder/report.json"}) {
        const RunResult r =
            run(std::string("--level 1 --autoplay --max-frames 400 --report ") + file);
        EXPECT_EQ(r.exitCode, 1) << file << "\n" << r.output;
        std::istringstream lines(r.output);
        int said = 0;
        for (std::string line; std::getline(lines, line);)
            said += line.find("report") != std::string::npos;
        EXPECT_EQ(said, 1) << file << "\n" << r.output;
    }
}

TEST_F(CommandLineTest, BadScriptLinesAndBadOptionsExitTwo) {
    struct Case {
        std::string args;
        std::string mentions;
    };
    const Case cases[] = {
        {"--script '" + script("wait 1\nwait\n") + "'", ":2:"},
        {"--script '" + script("tap 10\n") + "'", ":1:"},
        {"--script '" + script("wait 2\n\njump 3 4\n") + "'", ":3:"},
        {"--script '" + script("expect a/b exists maybe\n") + "'", ":1:"},
        {"--script '" + path("missing.txt") + "'", "missing.txt"},
        {"--frobnicate", "--frobnicate"},
        {"--frame-size 300", "--frame-size"},
        {"--max-frames -3", "--max-frames"},
        {"--seed", "--seed"},
        {"--autoplay=fast", "--autoplay"},
        {"--autoplay simple", "simple"},  // a style comes only after "="
        {"--lives 100", "--lives"},
        {"--lives", "--lives"},
        {"--steps 0", "--steps"},
        {"--steps 65", "--steps"},
        {"--steps", "--steps"},
        // Only regular files of a bounded size are read as a script or a configuration.
        {"--script /dev/zero", "not a regular file"},
        {"--script '" + dir_.string() + "'", "not a regular file"},
        {"--script '" + sized("long.txt", 65u << 20) + "'", "bytes, more than the"},
        {"--config /dev/zero", "not a regular file"},
        {"--config '" + dir_.string() + "'", "not a regular file"},
        {"--config '" + sized("big.json", 5u << 20) + "'", "bytes, more than the"},
        // Past the last level: nothing is played or stored under a level that is not there.
        {"--level 40", "no such level"},
        {"--level 99999", "no such level"},
    };
    for (const Case& c : cases) {
        const RunResult r = run(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.mentions), std::string::npos) << c.args << "\n" << r.output;
    }
}

// The casual player plays through the real input: it meets the ball with the paddle and
// launches at once; --lives sets the spare lives the report counts down from.
TEST_F(CommandLineTest, CasualAutoplayMeetsTheBallWithTheGivenLives) {
    const std::string report = path("simple.json");
    const RunResult r =
        run("--autoplay=simple --lives 4 --level 1 --max-frames 2400 --report '" + report + "'");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::ifstream in(report);
    const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(j.is_object()) << r.output;
    EXPECT_GE(j["hits"].value("paddle", 0), 3);
    EXPECT_GE(j["hits"].value("brick", 0), 3);
    const int caughtHearts = j["itemsCaught"].value("heart", 0);
    // A heart adds a life up to the most a player may hold; a lost ball costs a life only
    // when it was the last in play.
    const int most = 4;  // the game's most spare lives
    EXPECT_LE(j.value("lives", -1), std::min(4 + caughtHearts, most));
    EXPECT_GE(j.value("lives", -1), std::min(4 + caughtHearts, most) - j.value("ballsLost", 0));
}

TEST_F(CommandLineTest, HelpListsEveryOption) {
    const RunResult r = run("--help");
    EXPECT_EQ(r.exitCode, 0);
    for (const char* option :
         {"--headless",   "--seed",    "--data",  "--save",     "--config",  "--frame-size",
          "--max-frames", "--script",  "--log",   "--autoplay", "--report",  "--level",
          "--endless",    "--record",  "--aim",   "--map",      "--version", "--autoplay=simple",
          "--lives",      "--verbose", "--steps", "exit status"})
        EXPECT_NE(r.output.find(option), std::string::npos) << option;
}

}  // namespace
