// Scripts run in-process: frame counting of `wait`, and what `expect` accepts.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/input/Script.h"
#include "engine/input/TextField.h"
#include "support/EngineHarness.h"

namespace {

using namespace engine;

// A script and the exit code its run must end with: 0 when it gets to its end or quits, 3 when an
// expectation fails or a tap finds no node.
struct ScriptCase {
    const char* name;
    const char* text;
    int exitCode;
};

class ScriptTest : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(ScriptTest, RunsToItsExitCode) {
    test::EngineHarness h;
    // "mover" moves one point right on every step.
    Node* mover = Node::create();
    mover->setName("mover");
    h.scene()->addChild(mover);
    // With an interval of 0 the callback runs on every step, so the x position doubles as a count
    // of the steps passed.
    mover->schedule([mover](float) { mover->setPositionX(mover->getPositionX() + 1); }, 0.0f,
                    "move");

    ScriptRunner script;
    ASSERT_TRUE(script.parse(GetParam().text, "case.txt")) << script.error();
    script.install();
    // The limit of 200 steps turns a script that never ends into a failure instead of a hang.
    for (int i = 0; i < 200 && !h.app().isEnding(); ++i) h.step();
    EXPECT_TRUE(h.app().isEnding());
    EXPECT_EQ(h.app().getExitCode(), GetParam().exitCode);
}

// WrongPosition is off by a single step, which pins the count from above. In QuitStopsTheScript
// the mover does exist, so the last line would give 3 if it were reached; the 0 shows that quit
// came first.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptTest,
    ::testing::Values(
        // `wait N` lets exactly N steps pass.
        ScriptCase{"WaitCountsSteps", "wait 10\nexpect mover position [10.00, 0.00]\n", 0},
        ScriptCase{"WaitThenOneMore", "wait 10\nwait 1\nexpect mover position [11, 0]\n", 0},
        ScriptCase{"WrongPosition", "wait 10\nexpect mover position [11.00, 0.00]\n", 3},
        ScriptCase{"NumbersWithinTwoDecimals", "expect mover scale [1.004, 0.996]\n", 0},
        ScriptCase{"TextWithOrWithoutQuotes",
                   "expect mover name mover\nexpect mover name \"mover\"\n", 0},
        ScriptCase{"MissingNode",
                   "expect mover/nothing exists false\nexpect nothing type \"node\"\n", 3},
        ScriptCase{"QuitStopsTheScript", "wait 3\nquit\nexpect mover exists false\n", 0},
        ScriptCase{"TapnodeOfNothing", "tapnode nothing\n", 3}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ScriptParseTest, ErrorsNameTheLine) {
    ScriptRunner s;
    EXPECT_FALSE(s.parse("wait 1\n\n# fine\ndown 1\n", "x.txt"));
    EXPECT_EQ(s.error().rfind("x.txt:4:", 0), 0u) << s.error();
    EXPECT_FALSE(s.parse("key escape\n", "x.txt"));
    EXPECT_FALSE(s.parse("wait -1\n", "x.txt"));
    EXPECT_TRUE(s.parse("key back\ntap 1.5 2\nexpect a/b text hello world\n", "x.txt"))
        << s.error();
    // Typing nothing is an error, with or without the space that separates the text from the
    // command.
    EXPECT_FALSE(s.parse("type\n", "x.txt"));
    EXPECT_FALSE(s.parse("type \n", "x.txt"));
}

// `type` gives its text, spaces at its ends included, to the focused field, and a recorded
// run writes what was typed as `type` lines that play back the same.
TEST(ScriptTypeTest, TypesIntoTheFocusedFieldAndIsRecordedAsTyped) {
    test::EngineHarness h;
    TextField* field = TextField::create("", 24.0f, {300, 50});
    field->setName("f");
    field->setPosition(384, 512);
    h.scene()->addChild(field);
    const std::string record = h.saveDir() + "/typed.txt";
    ScriptRecorder recorder;
    // Started before the script is installed, so the recording covers the script's input from its
    // first line.
    ASSERT_TRUE(recorder.start(record));

    ScriptRunner script;
    // "lost" is typed before the tap gives the field the focus, so it must not show up. One space
    // after `type` is the separator, which leaves " a b " as the text; backspace takes the last
    // space, giving " a b", and enter then ends the focus.
    ASSERT_TRUE(
        script.parse("type lost\ntapnode f\ntype  a b \nkey backspace\n"
                     "expect f text \" a b\"\nexpect f focused true\nkey enter\n"
                     "expect f focused false\n",
                     "typed.txt"))
        << script.error();
    script.install();
    for (int i = 0; i < 20 && !h.app().isEnding(); ++i) h.step();
    EXPECT_EQ(h.app().getExitCode(), 0);
    recorder.stop();
    std::ifstream in(record);
    const std::string lines((std::istreambuf_iterator<char>(in)), {});
    // The leading newline ties the match to the start of a line, and both the double space and the
    // trailing one must have survived the recording.
    EXPECT_NE(lines.find("\ntype  a b \nkey backspace\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("\nkey enter\n"), std::string::npos) << lines;
}

}  // namespace
