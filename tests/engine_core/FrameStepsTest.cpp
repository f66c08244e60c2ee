// The fixed steps a shown frame runs: frames that come a little early or late each run
// one step (no repeated picture, no double step), long frames catch up, a stall is capped.
#include <gtest/gtest.h>

#include <vector>

#include "engine/platform/FrameSteps.h"

namespace {

constexpr double INTERVAL = 1.0 / 60.0;
constexpr int MAX_STEPS = 4;

struct PacingCase {
    const char* name;
    std::vector<double> elapsedMs;  // repeated for 600 frames
    int wantZeroSteps;              // frames that would show the same picture again
    int wantTotalSteps;             // game steps over the 600 frames
};

class FrameStepsCase : public ::testing::TestWithParam<PacingCase> {};

TEST_P(FrameStepsCase, RunsTheStepsTheClockOwes) {
    const PacingCase& c = GetParam();
    engine::FrameSteps clock;
    int zero = 0;
    int total = 0;
    for (int i = 0; i < 600; ++i) {
        const int steps = clock.advance(c.elapsedMs[size_t(i) % c.elapsedMs.size()] / 1000.0,
                                        INTERVAL, MAX_STEPS);
        zero += steps == 0;
        total += steps;
    }
    EXPECT_EQ(zero, c.wantZeroSteps);
    EXPECT_EQ(total, c.wantTotalSteps);
    // Never owing the game more than a quarter step ahead of the clock.
    EXPECT_GE(clock.owed(), -INTERVAL * engine::FrameSteps::EARLY_SHARE);
}

INSTANTIATE_TEST_SUITE_P(
    Pacing, FrameStepsCase,
    ::testing::Values(PacingCase{"OnTime", {1000.0 / 60.0}, 0, 600},
                      // Sleeps that wake a little early or late around the frame's time.
                      PacingCase{"Jitter", {16.0, 17.3, 15.9, 17.5}, 0, 600},
                      // A display at 120 Hz: every other frame steps.
                      PacingCase{"TwiceTheRate", {1000.0 / 120.0}, 300, 300},
                      // Every frame 33 ms apart: two steps each.
                      PacingCase{"HalfTheRate", {1000.0 / 30.0}, 0, 1200},
                      // A 200 ms stall every 60 frames: capped at four steps, the game slows down.
                      PacingCase{"Stall",
                                 {200.0, 1000.0 / 60.0, 1000.0 / 60.0, 1000.0 / 60.0, 1000.0 / 60.0,
                                  1000.0 / 60.0, 1000.0 / 60.0, 1000.0 / 60.0, 1000.0 / 60.0,
                                  1000.0 / 60.0},
                                 0,
                                 780}),
    [](const ::testing::TestParamInfo<PacingCase>& c) { return c.param.name; });

}  // namespace
