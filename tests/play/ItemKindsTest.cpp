// The table of item kinds against the classes and the catch: each kind's class makes the
// item its row describes, and a catch plays the row's sound, adds its points and runs its
// effect now or on the next frame as the row says.
#include <set>

#include "PlayFixture.h"
#include "engine/Sprite.h"
#include "pieces/ItemTemplate.h"
#include "powerups/ItemKinds.h"

namespace {

class ItemKinds : public PlayFixture {};

TEST_F(ItemKinds, EachClassMakesItsRowsItemAndACatchFollowsTheRow) {
    start();
    std::set<int> kinds;
    std::set<std::string> names;
    for (const powerups::ItemKindRow& row : powerups::itemKindRows()) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(kinds.insert(row.kind).second) << "one row per kind";
        EXPECT_TRUE(names.insert(row.name).second) << "one name per kind";
        EXPECT_EQ(powerups::findItemKind(row.kind), &row);
        EXPECT_STREQ(itemKindName(row.kind), row.name);

        engine::RefPtr<ItemTemplate> item(row.create());
        ASSERT_TRUE(item);
        EXPECT_EQ(item->getTag(), row.kind);
        const engine::SpriteFrame* frame =
            engine::SpriteFrameCache::instance().getSpriteFrameByName(row.frame);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(item->getTextureRect(), frame->rect);

        // A caught item of the kind: the row's sound and points, the item gone.
        harness->step(1);
        ASSERT_TRUE(play->dropItem(row.kind, engine::Vec2(300, 700)));
        engine::RefPtr<engine::Node> falling;
        for (engine::Node* c : play->getChildren()) {
            if (c->getTag() == row.kind) falling = c;
        }
        ASSERT_TRUE(falling);
        harness->audio().clear();
        const int before = play->getScore();
        const size_t balls = play->getBalls().size();
        play->BadleColision(row.kind, falling.get());
        EXPECT_EQ(play->getScore() - before, row.points);
        EXPECT_EQ(effectCount(row.sound), 1);
        EXPECT_EQ(falling->getParent(), nullptr);
        if (row.kind == ITEM_MANTA) {
            // A deferred effect waits for the next frame.
            EXPECT_EQ(play->getBalls().size(), balls);
            harness->step(1);
            EXPECT_EQ(play->getBalls().size(), balls + 2);
        }
    }
}

}  // namespace

namespace {

// The compile-time check that no kind is numbered as a piece's tag looks at the list of
// all kinds: the table must not hold a kind that list lacks.
TEST(ItemKindList, EveryKindOfTheTableIsInTheCheckedList) {
    std::set<int> listed(std::begin(ALL_ITEM_KINDS), std::end(ALL_ITEM_KINDS));
    for (const powerups::ItemKindRow& row : powerups::itemKindRows())
        EXPECT_EQ(listed.count(row.kind), 1u) << row.name;
    EXPECT_EQ(listed.size(), powerups::itemKindRows().size());
}

}  // namespace
