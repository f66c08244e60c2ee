// --record writes a run's input as a script; replayed with the same seed it is the same run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& p) {
    std::ifstream in(p);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class Replay : public ::testing::Test {
protected:
    // Runs the game headless on a fresh save folder; returns its exit status.
    int run(const std::string& name, const std::string& extra) {
        const std::string save = (dir / (name + "-save")).string();
        const std::string cmd = std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '") +
                                TESSELLON_EXE + "' --headless --seed 99 --data '" +
                                TESSELLON_TEST_DATA_DIR + "' --save '" + save + "' --config '" +
                                TESSELLON_SOURCE_DIR + "/tests/support/offline-config.json' " +
                                extra + " > '" + (dir / (name + ".out")).string() + "' 2>&1";
        return std::system(cmd.c_str());
    }
    test::TempDir temp_{"replay"};
    fs::path dir = temp_.path();
};

TEST_F(Replay, TheRecordReplaysToTheSameSceneAndReport) {
    // A session with taps on buttons, a drag, taps beside buttons and the back key.
    std::ofstream(dir / "session.txt")
        << "wait 100\n"
           "tapnode btn_classic\nwait 45\n"
           "down 50 600\nmove 120 580\nwait 3\nmove 300 560\nup 300 560\n"
           "tapnode btn_level_0\nwait 45\n"
           "tapnode btn_item_0\nwait 7\ntap 10 10\nwait 2\n"
           // The pointer moving with no button held.
           "hover 200 650\nwait 2\nhover 90 640\nwait 2\n"
           "key back\nwait 45\n"
           // Dumped while the settings popup still opens: one frame off shows.
           "tapnode btn_setting\nwait 5\n"
           "dump "
        << (dir / "first.json").string() << "\nquit\n";
    ASSERT_EQ(run("first", "--script '" + (dir / "session.txt").string() + "' --record '" +
                               (dir / "record.txt").string() + "' --report '" +
                               (dir / "first-report.json").string() + "'"),
              0)
        << readAll(dir / "first.out");

    // The record holds only input and waits; its end is where the first run stopped.
    std::string record = readAll(dir / "record.txt");
    ASSERT_NE(record.find("\nwait "), std::string::npos) << record;
    ASSERT_NE(record.find("\nkey back\n"), std::string::npos) << record;
    ASSERT_NE(record.find("\nhover 90 640\n"), std::string::npos) << record;
    ASSERT_EQ(record.find("tapnode"), std::string::npos) << record;
    ASSERT_TRUE(record.ends_with("\nquit\n")) << record;
    // The replay dumps its scene in the frame the first run dumped it.
    record.insert(record.size() - 5, "dump " + (dir / "second.json").string() + "\n");
    std::ofstream(dir / "replay.txt") << record;
    ASSERT_EQ(run("second", "--script '" + (dir / "replay.txt").string() + "' --report '" +
                                (dir / "second-report.json").string() + "'"),
              0)
        << readAll(dir / "second.out");

    const std::string first = readAll(dir / "first.json");
    ASSERT_GT(first.size(), 100u);
    EXPECT_EQ(first, readAll(dir / "second.json"));
    // The run's summary, where the game writes one, agrees to the last field.
    if (fs::exists(dir / "first-report.json")) {
        EXPECT_EQ(readAll(dir / "first-report.json"), readAll(dir / "second-report.json"));
    }
}

TEST_F(Replay, AnAutoplayedLevelReplaysToTheSameReport) {
    // The autoplay plays through the input path: its touches are what the record holds.
    ASSERT_EQ(run("first", "--level 1 --autoplay --max-frames 1500 --record '" +
                               (dir / "record.txt").string() + "' --report '" +
                               (dir / "first-report.json").string() + "'"),
              0)
        << readAll(dir / "first.out");
    const std::string record = readAll(dir / "record.txt");
    ASSERT_NE(record.find("\nmove "), std::string::npos) << "the autoplay moved the paddle";
    ASSERT_EQ(run("second", "--level 1 --script '" + (dir / "record.txt").string() +
                                "' --report '" + (dir / "second-report.json").string() + "'"),
              0)
        << readAll(dir / "second.out");
    const std::string first = readAll(dir / "first-report.json");
    ASSERT_NE(first.find("\"score\""), std::string::npos) << first;
    EXPECT_EQ(first, readAll(dir / "second-report.json"));
}

}  // namespace
