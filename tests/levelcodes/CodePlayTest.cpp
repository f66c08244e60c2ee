// A level played from its code is the same game as the classic level: the autoplay's
// report is the same but for the mode and the level number (a code has none).
#include <gtest/gtest.h>

#include "support/CodePlay.h"

namespace {

TEST(CodePlay, AFewLevelsFromTheirCodesPlayAsTheClassicLevels) {
    for (int level : {1, 12, 25}) expectSameRunAsClassic(level, 1, "unit");
}

TEST(CodePlay, BadCodesAndLevelNumbersOnTheCommandLineSayWhy) {
    struct Case {
        const char* args;
        int exitCode;
        const char* says;
    } cases[] = {
        {"--code TS1.AAAAAAA", 2, "checksum"},
        {"--code TS9.AAAAAAA", 2, "version"},
        {"--level-code 0", 2, "--level-code needs a level number"},
        {"--level-code 40", 2, "Level_39.csb"},
        // A bad shared link does not stop the game: the main menu comes instead.
        {"--open-link TS1.AAAAAAA --max-frames 120", 0, "the shared level cannot be opened"},
    };
    for (const Case& c : cases) {
        const CodeRun run = runTessellon(c.args, "refused");
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << c.args << ": " << run.output;
    }
}

}  // namespace
