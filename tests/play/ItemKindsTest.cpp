// The table of item kinds: its invariants (one row per kind, names and shop slots unique,
// every kind on sale with a price and a picture), and against play: each kind's item is
// the picture its row names, and a catch plays the row's sound, adds its points and runs
// its effect now or on the next frame as the row says.
#include <algorithm>
#include <set>

#include "PlayFixture.h"
#include "engine/render/Sprite.h"
#include "pieces/ItemTemplate.h"
#include "powerups/ItemKinds.h"

namespace {

TEST(ItemKindTable, HoldsEachKindOnceWithAUniqueNameAndShopSlot) {
    const auto& rows = powerups::itemKindRows();
    ASSERT_EQ(rows.size(), kItemKinds.size());
    std::set<int> kinds;
    std::set<std::string> names;
    std::set<int> slots;
    for (const powerups::ItemKindRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NE(std::find(kItemKinds.begin(), kItemKinds.end(), row.kind), kItemKinds.end());
        EXPECT_TRUE(kinds.insert(row.kind).second) << "one row per kind";
        EXPECT_TRUE(names.insert(row.name).second) << "one name per kind";
        EXPECT_NE(row.frame, nullptr);
        EXPECT_NE(row.effect, nullptr);
        EXPECT_NE(row.sound, nullptr);
        EXPECT_GE(row.points, 0);
        if (row.offerIndex == powerups::ITEM_NOT_ON_SALE) {
            EXPECT_EQ(row.offerPicture, nullptr) << "a picture for a kind not on sale";
            continue;
        }
        EXPECT_GE(row.offerIndex, 0);
        EXPECT_LT(row.offerIndex, powerups::ITEM_OFFER_SLOTS) << "beyond the shop's buttons";
        EXPECT_TRUE(slots.insert(row.offerIndex).second) << "a shop slot sold twice";
        EXPECT_GT(row.offerPrice, 0);
        EXPECT_NE(row.offerPicture, nullptr) << "on sale without a picture";
    }
    EXPECT_EQ(powerups::findItemKind(ITEM_NONE), nullptr);
}

class ItemKinds : public PlayFixture {};

TEST_F(ItemKinds, EachKindMakesItsRowsItemAndACatchFollowsTheRow) {
    start();
    for (const powerups::ItemKindRow& row : powerups::itemKindRows()) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(powerups::findItemKind(row.kind), &row);
        EXPECT_STREQ(itemKindName(row.kind), row.name);
        if (row.offerPicture) {
            EXPECT_NE(engine::SpriteFrameCache::instance().getSpriteFrameByName(row.offerPicture),
                      nullptr)
                << row.offerPicture;
        }

        engine::RefPtr<ItemTemplate> item(powerups::makeItem(row.kind));
        ASSERT_TRUE(item);
        EXPECT_EQ(item->getTag(), row.kind);
        const engine::SpriteFrame* frame =
            engine::SpriteFrameCache::instance().getSpriteFrameByName(row.frame);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(item->getTextureRect(), frame->rect);

        // A caught item of the kind: the row's sound and points, the item gone.
        harness->step(1);
        ASSERT_TRUE(play->powerUps().dropItem(row.kind, engine::Vec2(300, 700)));
        engine::RefPtr<engine::Node> falling;
        for (engine::Node* c : play->getChildren()) {
            if (c->getTag() == row.kind) falling = c;
        }
        ASSERT_TRUE(falling);
        harness->audio().clear();
        const int before = play->results().getScore();
        const size_t balls = play->getBalls().size();
        play->BadleColision(row.kind, falling.get());
        EXPECT_EQ(play->results().getScore() - before, row.points);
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
    std::set<int> listed(kItemKinds.begin(), kItemKinds.end());
    for (const powerups::ItemKindRow& row : powerups::itemKindRows())
        EXPECT_EQ(listed.count(row.kind), 1u) << row.name;
    EXPECT_EQ(listed.size(), powerups::itemKindRows().size());
}

}  // namespace
