// A level played from its code is the same game as the classic level: the autoplay's
// report is the same but for the mode and the level number (a code has none).
#include <gtest/gtest.h>

#include "support/CodePlay.h"

namespace {

TEST(CodePlay, AFewLevelsFromTheirCodesPlayAsTheClassicLevels) {
    for (int level : {1, 12, 25}) expectSameRunAsClassic(level, 1, "unit");
}

TEST(CodePlay, ABadCodeOnTheCommandLineIsRefusedWithItsReason) {
    const CodeRun run = runTessellon("--code TS1.AAAAAAA", "refused");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.output.find("checksum"), std::string::npos) << run.output;
}

}  // namespace
