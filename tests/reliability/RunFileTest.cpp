// The run of each stored best is kept beside the progress, and --replay plays it again on
// this build: a genuine run reaches its score, an altered one does not.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "game/RunFile.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A file that cannot be opened reads as an empty string, not as an error, so two missing files
// would compare equal; tests that compare run texts first check that there is one.
std::string readAll(const fs::path& p) {
    std::ifstream in(p);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The -1 cannot come out of WEXITSTATUS, which yields 0 to 255. If the output was not JSON, answer
// is a discarded value: dump() still prints it, but value() throws, which fails the test.
struct Verdict {
    int exitCode = -1;
    json answer;  // the replay's one line
};

class Runs : public ::testing::Test {
protected:
    // Common start of the headless commands, ending in a space so that callers can append options.
    // It sets neither seed nor save folder. The dummy SDL drivers let it run without a display or
    // sound device, and the single quotes keep paths with spaces whole.
    static std::string game() {
        return std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '") + TESSELLON_EXE +
               "' --headless --data '" + TESSELLON_TEST_DATA_DIR + "' --config '" +
               TESSELLON_SOURCE_DIR + "/tests/support/offline-config.json' ";
    }
    // Plays on the save folder `save` (fresh unless used before); returns the exit status.
    int play(const std::string& save, const std::string& extra) {
        // The save name also names the output file, so a second call with the same name goes on
        // with the old progress but overwrites the earlier output.
        const std::string cmd = game() + "--save '" + (dir / save).string() + "' " + extra +
                                " > '" + (dir / (save + ".out")).string() + "' 2>&1";
        // std::system returns a wait status, not the exit code. The shell passes on the game's own
        // code, or 128 plus the signal number if a signal killed it.
        return WEXITSTATUS(std::system(cmd.c_str()));
    }
    // Standard output alone goes to the file, since a log line from standard error mixed into it
    // would break the JSON parse. The file is reused by the next call, so the answer is read
    // before returning.
    Verdict replay(const fs::path& run) {
        const fs::path out = dir / "verdict.txt";
        const std::string cmd =
            game() + "--replay '" + run.string() + "' > '" + out.string() + "' 2>/dev/null";
        Verdict v;
        v.exitCode = WEXITSTATUS(std::system(cmd.c_str()));
        v.answer = json::parse(readAll(out), nullptr, false);
        return v;
    }
    // Must stay declared before dir: members are initialised in declaration order, and dir takes
    // its path from this one. The fixture is built anew for each test, so save names may repeat
    // between tests.
    test::TempDir temp_{"runs"};
    fs::path dir = temp_.path();
};

// Plays a level live with a report, then replays the run file it left and compares the verdict
// with that report. The expected score and result come from the live game, so a change to the
// game's rules needs no new numbers here.
TEST_F(Runs, AnAutoplayedBestIsKeptAndReplaysToItsScore) {
    struct Case {
        int level;
        int seed;
        const char* extra;
    };
    // Plain, and with aim on.
    const Case cases[] = {{1, 7, ""}, {4, 2, "--aim"}, {6, 1, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        const std::string save = "save-" + std::to_string(c.level);
        const fs::path report = dir / (save + ".json");
        ASSERT_EQ(
            play(save, "--level " + std::to_string(c.level) + " --seed " + std::to_string(c.seed) +
                           " --autoplay --report '" + report.string() + "' " + c.extra),
            0);
        const json r = json::parse(readAll(report));
        // The name is relative to the save folder. False asks for a classic level's file; the
        // endless test below passes true.
        const fs::path run = dir / save / RunFile::fileNameFor(false, c.level, 2);
        ASSERT_TRUE(fs::exists(run)) << readAll(dir / (save + ".out"));
        const Verdict v = replay(run);
        EXPECT_EQ(v.exitCode, 0) << v.answer.dump();
        // The fallbacks here are values that fail the check, so an answer lacking a field cannot
        // pass for a good one.
        EXPECT_EQ(v.answer.value("verified", false), true) << v.answer.dump();
        EXPECT_EQ(v.answer.value("score", -1), r.at("score").get<int>());
        EXPECT_EQ(v.answer.value("result", ""), r.at("result").get<std::string>());
    }
}

// A window told to play several frames for each one it draws (fast autoplay, fast
// recordings) plays each as a headless game does: the same run, byte for byte, and the same
// report, however many frames a draw holds.
TEST_F(Runs, AWindowPlayingSeveralFramesADrawRecordsTheHeadlessRun) {
    // Both kinds of run get the same frame size because the run file stores the frame's width and
    // height; a different size would change its bytes.
    const std::string level = "--level 1 --seed 7 --autoplay --frame-size 197x350 ";
    ASSERT_EQ(play("headless", level + "--report '" + (dir / "headless.json").string() + "'"), 0);
    const std::string run = readAll(dir / "headless" / RunFile::fileNameFor(false, 1, 2));
    // Without this, a run that was not stored would read as empty and match an equally missing one
    // from the window.
    ASSERT_FALSE(run.empty());
    // 64 and 13 share no factor, so the draws cut the run at different places; a result that
    // depended on where a draw falls would hardly agree for both.
    for (const int steps : {64, 13}) {
        SCOPED_TRACE("--steps " + std::to_string(steps));
        const std::string save = "window-" + std::to_string(steps);
        // Spelled out instead of using game(), which would add --headless; here the game opens a
        // window on the dummy video driver.
        const std::string cmd =
            std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '") + TESSELLON_EXE +
            "' --data '" + TESSELLON_TEST_DATA_DIR + "' --config '" + TESSELLON_SOURCE_DIR +
            "/tests/support/offline-config.json' --save '" + (dir / save).string() + "' " + level +
            "--steps " + std::to_string(steps) + " --report '" + (dir / (save + ".json")).string() +
            "' > '" + (dir / (save + ".out")).string() + "' 2>&1";
        ASSERT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 0) << readAll(dir / (save + ".out"));
        EXPECT_EQ(readAll(dir / save / RunFile::fileNameFor(false, 1, 2)), run);
        EXPECT_EQ(readAll(dir / (save + ".json")), readAll(dir / "headless.json"));
    }
}

// The scripted waits put the keys in after 400, 450, 1150 and 1180. The script runs beside the
// autoplayer, so the pauses fall into a game that is being played.
TEST_F(Runs, PausesEndlessGamesAndTheKeysReplayToo) {
    // The back key asks about the main menu and closes the question again; P pauses
    // through the pause button and the back key resumes.
    std::ofstream(dir / "pause.txt") << "wait 400\nkey back\nwait 50\nkey back\nwait 700\n"
                                        "key p\nwait 30\nkey back\nwait 100000\n";
    ASSERT_EQ(
        play("paused", "--level 2 --seed 3 --autoplay --report '" + (dir / "paused.json").string() +
                           "' --script '" + (dir / "pause.txt").string() + "'"),
        0);
    const fs::path paused = dir / "paused" / RunFile::fileNameFor(false, 2, 2);
    const std::string text = readAll(paused);
    // An event is stored as an array of step and kind, with a value after them for a move. Looking
    // for the kind right before the closing bracket shows that the pause and the resume are in the
    // file; without that, a verified replay would prove nothing about them.
    EXPECT_NE(text.find("\"p\"]"), std::string::npos) << text.substr(0, 400);
    EXPECT_NE(text.find("\"r\"]"), std::string::npos);
    EXPECT_EQ(replay(paused).answer.value("verified", false), true);

    // An endless game lost ball by ball keeps the endless best.
    ASSERT_EQ(play("endless", "--seed 7 --script '" + std::string(TESSELLON_SOURCE_DIR) +
                                  "/tests/slow_paths/scripts/endless.txt'"),
              0);
    const fs::path endless = dir / "endless" / RunFile::fileNameFor(true, 1, 2);
    ASSERT_TRUE(fs::exists(endless)) << readAll(dir / "endless.out");
    const Verdict v = replay(endless);
    EXPECT_EQ(v.answer.value("verified", false), true) << v.answer.dump();
    EXPECT_EQ(v.answer.value("result", ""), "over");
}

// Records one genuine run, then replays copies of it that differ in one respect. A refusal has
// three parts: exit status 4, verified false and a reason that is not empty.
TEST_F(Runs, AnAlteredRunIsRefusedWithAReason) {
    ASSERT_EQ(play("genuine", "--level 1 --seed 7 --autoplay --report '" +
                                  (dir / "genuine.json").string() + "'"),
              0);
    const std::string genuine = readAll(dir / "genuine" / RunFile::fileNameFor(false, 1, 2));
    const json base = json::parse(genuine);
    // The edits need events to work on: one drops half of them, one changes the first, one looks
    // for a move.
    ASSERT_GT(base.at("events").size(), 20u);

    struct Forgery {
        const char* name;
        std::function<void(json&)> edit;
    };
    // An edit that changed nothing would leave a genuine run, which verifies and so fails its
    // case. The last score is 2^32: cut down to 32 bits it would read as 0, so it has to be
    // refused rather than narrowed.
    const Forgery forgeries[] = {
        {"score raised", [](json& j) { j["score"] = j["score"].get<int>() + 10; }},
        {"score lowered", [](json& j) { j["score"] = j["score"].get<int>() - 10; }},
        {"inputs cut in half",
         [](json& j) {
             // Has to be a reference, or a copy would be shortened. With 21 events the division
             // gives 10: the first 10 stay and 11 go.
             json& e = j["events"];
             e.erase(e.begin() + static_cast<long>(e.size() / 2), e.end());
         }},
        {"one move nudged",
         [](json& j) {
             // Moves the first move event by 40 and stops, leaving the later ones as recorded.
             for (json& e : j["events"])
                 if (e[1] == "m") {
                     e[2] = e[2].get<double>() + 40.0;
                     break;
                 }
         }},
        {"another level", [](json& j) { j["level"] = 2; }},
        {"another speed", [](json& j) { j["speed"] = 4; }},
        {"aim claimed", [](json& j) { j["aim"] = true; }},
        {"an item not on sale", [](json& j) { j["items"] = json::array({3}); }},
        {"one item bought twice",
         [](json& j) {
             j["items"] = json::array({7, 7, -1});
         }},
        {"an item that changes play",
         [](json& j) {
             j["items"] = json::array({7, -1, -1});
         }},
        {"another random start", [](json& j) { j["random"]["seed"] = "8"; }},
        {"ends earlier than it does", [](json& j) { j["steps"] = j["steps"].get<int>() - 1; }},
        {"claims a loss", [](json& j) { j["result"] = "over"; }},
        {"another build", [](json& j) { j["build"] = "tessellon-9.9.9-sim1"; }},
        {"an event after the end",
         [](json& j) {
             // The added event carries the step count itself as its step. The format test below
             // parses an event at step 900 of a 900-step run, so that position alone does not make
             // a file malformed.
             j["events"].push_back(json::array({j["steps"].get<int>(), "b"}));
         }},
        {"an unknown event", [](json& j) { j["events"][0][1] = "x"; }},
        {"a score out of range", [](json& j) { j["score"] = 4294967296.0; }},
    };
    for (const Forgery& f : forgeries) {
        SCOPED_TRACE(f.name);
        // A fresh copy per case, so that edits do not pile up and a refusal belongs to the edit
        // named in the trace.
        json edited = base;
        f.edit(edited);
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the replay starts.
        std::ofstream(dir / "forged.json") << edited.dump();
        const Verdict v = replay(dir / "forged.json");
        EXPECT_EQ(v.exitCode, 4) << v.answer.dump();
        // The fallback is true this time, so an answer without the field fails the check.
        EXPECT_EQ(v.answer.value("verified", true), false);
        EXPECT_FALSE(v.answer.value("reason", "").empty());
    }
    // Not a run at all.
    for (const char* text : {"", "{", "[1,2]", "{\"format\":1}"}) {
        SCOPED_TRACE(text);
        std::ofstream(dir / "forged.json") << text;
        EXPECT_EQ(replay(dir / "forged.json").exitCode, 4);
    }
    // A digest of the field that differs by one bit: the replay says where it parted.
    {
        json edited = base;
        // With three or more checks, the second has an untouched one on either side. The first
        // still matches, so the replay has to get past it and name the second one's step.
        ASSERT_GE(edited["checks"].size(), 3u);
        json& mid = edited["checks"][1];
        std::string hex = mid[1].get<std::string>();
        // The last digit becomes 0, or 1 if it was 0. It therefore differs while keeping its
        // length and lower-case form, so the file still parses and the refusal has to come from
        // the replay itself.
        hex.back() = hex.back() == '0' ? '1' : '0';
        mid[1] = hex;
        std::ofstream(dir / "forged.json") << edited.dump();
        const Verdict v = replay(dir / "forged.json");
        EXPECT_EQ(v.exitCode, 4);
        EXPECT_EQ(v.answer.value("reason", ""), "the field's state parted from the run's at step " +
                                                    std::to_string(mid[0].get<int>()));
    }
    // The untouched run still verifies: the edits, not the harness, were refused.
    std::ofstream(dir / "forged.json") << genuine;
    EXPECT_EQ(replay(dir / "forged.json").exitCode, 0);
}

// Works on the text alone, without starting the game. The values sit at the edges of their types,
// where a detour through a narrower or rounded number would show.
TEST(RunFileFormat, KeepsEveryFieldThroughItsText) {
    RunFile run;
    run.build = RunFile::buildId();
    run.level = 12;
    run.speed = 3;
    run.aim = true;
    run.items = {2, -1};
    run.frameWidth = 1080;
    run.frameHeight = 1920;
    // The largest 64-bit value. A double cannot hold it exactly, so it would come back changed if
    // it were read as one.
    run.random = {18446744073709551615ull, 1234567};
    run.steps = 900;
    run.won = true;
    run.score = 2147483647;
    // Steps may repeat, as at 0, and the last may equal the run's step count. One third has no
    // exact decimal form, so the exact comparison below holds only if enough digits are written.
    run.events = {{0, RunFile::Kind::Began, 0},    {0, RunFile::Kind::Moved, 1.0f / 3.0f},
                  {17, RunFile::Kind::Ended, 0},   {400, RunFile::Kind::Pointer, -12.5f},
                  {401, RunFile::Kind::Paused, 0}, {900, RunFile::Kind::Resumed, 0}};
    std::string why;
    const auto back = RunFile::parse(run.toJson(), why);
    ASSERT_TRUE(back) << why;
    // Comparing texts covers many fields at once but would miss one that toJson() itself drops or
    // alters; the field checks that follow guard against that.
    EXPECT_EQ(back->toJson(), run.toJson());
    EXPECT_EQ(back->random.seed, run.random.seed);
    ASSERT_EQ(back->events.size(), run.events.size());
    EXPECT_EQ(back->events[1].value, 1.0f / 3.0f);
    EXPECT_EQ(back->events[4].step, 401u);
    EXPECT_EQ(back->fileName(), "runs/classic-12-s3.json");
    EXPECT_EQ(run.toJson().find("checks"), std::string::npos) << "none kept, none written";

    // The first hash has its top bit set, beyond a signed 64-bit integer; the second is 1, which
    // has to be padded to sixteen hex digits.
    run.checks = {{600, 0xfedcba9876543210ull}, {1200, 1}};
    // Has to grow from 900, or the check at step 1200 would lie past the run's end and be refused.
    run.steps = 1300;
    const auto checked = RunFile::parse(run.toJson(), why);
    ASSERT_TRUE(checked) << why;
    ASSERT_EQ(checked->checks.size(), 2u);
    EXPECT_EQ(checked->checks[0].hash, 0xfedcba9876543210ull);
    EXPECT_EQ(checked->toJson(), run.toJson());
}

TEST(RunFileFormat, RefusesStateChecksOutOfOrderOrOutOfTheRun) {
    RunFile run;
    run.build = RunFile::buildId();
    // Leaves room for checks at 600 and 1200, so the swapped pair below is wrong in its order
    // alone, while 1400 is out of range.
    run.steps = 1300;
    json base = json::parse(run.toJson());
    // Each entry is JSON that parses but breaks a rule for checks. The number 170 is hex aa, so
    // there the type is wrong, not the value. The last entry is well formed, in order and within
    // the run, but has four checks where 1300 steps at one per 600 have room for two.
    const char* bad[] = {
        R"([[600,"00000000000000aa"],[600,"00000000000000ab"]])",   // the same step twice
        R"([[1200,"00000000000000aa"],[600,"00000000000000ab"]])",  // going back
        R"([[1400,"00000000000000aa"]])",                           // past the run's end
        R"([[0,"00000000000000aa"]])",                              // before its first step
        R"([[600,"00000000000000AA"]])",                            // not lower-case hex
        R"([[600,"aa"]])",                                          // too short
        R"([[600,170]])",                                           // a number
        R"([[600]])",
        R"({"600":"00000000000000aa"})",
        // more than one every 600 steps
        R"([[1,"0000000000000001"],[2,"0000000000000002"],[3,"0000000000000003"],[4,"0000000000000004"]])",
    };
    for (const char* checks : bad) {
        SCOPED_TRACE(checks);
        json j = base;
        j["checks"] = json::parse(checks);
        std::string why;
        EXPECT_FALSE(RunFile::parse(j.dump(), why));
        // The reason has to name the field, which shows that the refusal came from the checks and
        // not from something else in the base run.
        EXPECT_NE(why.find("checks"), std::string::npos) << why;
    }
}

}  // namespace
