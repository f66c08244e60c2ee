// The game's only network traffic is its connectivity probe, to the configured address.
#include <gtest/gtest.h>

#include "game/GameConfig.h"
#include "support/Harness.h"

namespace {

TEST(ProbeTarget, EveryRequestOfAMenuWalkIsTheConfiguredUrl) {
    test::Harness h;
    h.step(100);
    // The main menu is built three times (start, back from the map, back from the choice).
    ASSERT_TRUE(h.tapNode("btn_classic"));
    h.step(45);
    ASSERT_TRUE(h.tapNode("btn_backtomain"));
    h.step(45);
    ASSERT_TRUE(h.tapNode("btn_endless"));
    h.step(45);
    ASSERT_TRUE(h.tapNode("btn_backtomain"));
    h.step(45);
    const auto& urls = h.http().requested();
    ASSERT_GE(urls.size(), 3u);
    for (const std::string& url : urls) EXPECT_EQ(url, GameConfig::get().probeUrl);
}

}  // namespace
