// The level map: open and locked levels, the page it opens on, and drag scrolling with the
// back and coin buttons kept in place.
#include "ScreensFixture.h"
#include "engine/render/Widgets.h"
#include "engine/store/Store.h"
#include "game/GameConstants.h"
#include "screens/ChoiceItem.h"
#include "screens/MainScene.h"
#include "screens/MapLevel.h"

namespace screens_test {
namespace {

class MapLevelTest : public ScreensTest {
protected:
    void openMap(int unlocked) {
        engine::App::instance().store().setInteger(KEY_CURRENT_LEVEL_UNLOCK, unlocked);
        go([&] { gm()->goMapLevel(); });
        map = screen<MapLevel>();
        ASSERT_NE(map, nullptr);
        ASSERT_NE(map->getRootLayout(), nullptr);
    }
    engine::Node* root() { return map->getRootLayout(); }
    engine::Button* level(int k) {
        return dynamic_cast<engine::Button*>(
            root()->getChildByName("btn_level_" + std::to_string(k)));
    }
    float screenY(const char* name) { return root()->getChildByName(name)->getWorldPosition().y; }
    float visibleHeight() { return gm()->getVisibleSize().height; }

    // One drag of `dy` design points on an empty strip at the right edge of the map.
    void drag(float dy) {
        const float x = gm()->getOrigin().x + gm()->getVisibleSize().width - 8.0f;
        const float from = dy > 0 ? 60.0f : 960.0f;
        h().touchDown({x, from});
        h().touchMove({x, from + dy});
        h().touchUp({x, from + dy});
    }

    MapLevel* map = nullptr;
};

TEST_F(MapLevelTest, NewPlayerHasOnlyLevelOneOpenAndCurrent) {
    openMap(0);
    engine::Button* first = level(0);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isEnabled());
    EXPECT_TRUE(first->isBright());
    EXPECT_EQ(first->getTag(), 1);
    EXPECT_EQ(h().labelText("btn_level_0/text_level"), "1");
    for (int k = 1; level(k); ++k) {
        SCOPED_TRACE(k);
        EXPECT_FALSE(level(k)->isEnabled());
        EXPECT_FALSE(level(k)->isBright());
        EXPECT_FALSE(level(k)->getChildByName("text_level")->isVisible());
        // Locked buttons are not numbered: each carries the number after the current level.
        EXPECT_EQ(level(k)->getTag(), 2);
    }
    EXPECT_EQ(h().labelText("btn_coin/text_coin"), "500");
}

struct PageCase {
    int unlocked;  // levels won
    int page;      // the page of level unlocked + 1 in the shipped layout
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << "unlocked " << c.unlocked; }

class MapPages : public MapLevelTest, public ::testing::WithParamInterface<PageCase> {};

// The map opens with the current level's page on screen: the root's top edge stands at
// (6 - page) visible heights, and the back and coin buttons are brought onto that page.
TEST_P(MapPages, OpensOnTheCurrentLevelsPage) {
    const PageCase c = GetParam();
    openMap(c.unlocked);
    engine::Button* current = level(c.unlocked);
    ASSERT_NE(current, nullptr);
    ASSERT_EQ(static_cast<int>(current->getPositionY() / MapLevel::kPageHeight), c.page);
    EXPECT_FLOAT_EQ(root()->getPositionY(), gm()->getOrigin().y + visibleHeight() * (6 - c.page));
    EXPECT_TRUE(current->isEnabled());
    EXPECT_EQ(current->getTag(), c.unlocked + 1);
    if (engine::Button* next = level(c.unlocked + 1)) {
        EXPECT_FALSE(next->isEnabled());
    }

    const float y = current->getWorldPosition().y;
    EXPECT_GT(y, 0.0f);
    EXPECT_LT(y, visibleHeight());
    // The layout keeps these two on page 3; wherever the map opens they show at one place.
    EXPECT_NEAR(screenY("btn_backtomain"), 4024.0f - 3 * 1024.0f, 0.01f);
    EXPECT_NEAR(screenY("btn_coin"), 4024.0f - 3 * 1024.0f, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Layout, MapPages,
                         ::testing::Values(PageCase{0, 0}, PageCase{7, 1}, PageCase{38, 5}),
                         [](const ::testing::TestParamInfo<PageCase>& p) {
                             return "page" + std::to_string(p.param.page);
                         });

TEST_F(MapLevelTest, DragStopsAtBothEndsAndTheFixedButtonsNeverCreep) {
    openMap(0);
    const float backY = screenY("btn_backtomain");
    const float coinY = screenY("btn_coin");
    const float top = visibleHeight() * 6;  // page 0 showing
    struct Drag {
        float dy;
        float rootY;
    };
    const Drag drags[] = {
        {+300, top},        // past the bottom page: stays
        {-900, top - 900},  // up the map
        {-900, top - 1800},
        {+400, top - 1400},
        {-900, top - 2300},
        {-900, top - 3200},
        {-900, top - 4100},
        {-900, top - 5000},
        {-900, visibleHeight()},  // past the top page: stops there
        {-900, visibleHeight()},
        {+250, visibleHeight() + 250},
    };
    for (const Drag& d : drags) {
        SCOPED_TRACE(d.dy);
        drag(d.dy);
        EXPECT_NEAR(root()->getPositionY(), d.rootY, 0.5f);
        EXPECT_NEAR(screenY("btn_backtomain"), backY, 0.5f);
        EXPECT_NEAR(screenY("btn_coin"), coinY, 0.5f);
    }
}

TEST_F(MapLevelTest, OpenLevelLeadsToItsItemChoiceALockedOneDoesNothing) {
    openMap(2);
    tap("btn_level_3");  // level 4: locked
    h().step(kFadeFrames);
    EXPECT_EQ(sceneId(), SCENE_MAP_LEVEL);
    EXPECT_EQ(gm()->session().getLevelPlaying(), 1);

    tap("btn_level_2");  // level 3: the current one
    h().step(kFadeFrames);
    EXPECT_NE(screen<ChoiceItem>(), nullptr);
    EXPECT_EQ(gm()->session().getLevelPlaying(), 3);
    EXPECT_EQ(h().labelText("text_level"), "Level 3");
}

TEST_F(MapLevelTest, BackKeyAndBackButtonReturnToTheMainMenu) {
    openMap(0);
    h().keyBack();
    h().step(kFadeFrames);
    EXPECT_NE(screen<MainScene>(), nullptr);
    openMap(0);
    tap("btn_backtomain");
    h().step(kFadeFrames);
    EXPECT_NE(screen<MainScene>(), nullptr);
}

// With every level won no button is current: the map opens on its top page.
TEST_F(MapLevelTest, EveryLevelWonOpensOnTheTopPage) {
    openMap(39);
    EXPECT_FLOAT_EQ(root()->getPositionY(), gm()->getOrigin().y + visibleHeight());
    EXPECT_NEAR(screenY("btn_backtomain"), 4024.0f - 3 * 1024.0f, 0.01f);
    for (int k = 0; level(k); ++k) EXPECT_TRUE(level(k)->isEnabled()) << k;
}

}  // namespace
}  // namespace screens_test
