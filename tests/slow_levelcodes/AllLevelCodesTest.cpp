// Every shipped level, played from its code, gives the classic level's autoplay report.
#include <gtest/gtest.h>

#include "support/CodePlay.h"

namespace {

class LevelFromCode : public ::testing::TestWithParam<int> {};

TEST_P(LevelFromCode, PlaysAsTheClassicLevel) { expectSameRunAsClassic(GetParam(), 2, "slow"); }

INSTANTIATE_TEST_SUITE_P(AllLevels, LevelFromCode, ::testing::Range(1, 40),
                         [](const ::testing::TestParamInfo<int>& p) {
                             return "Level" + std::to_string(p.param);
                         });

}  // namespace
