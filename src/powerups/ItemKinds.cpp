/*
 * Keeps the item table and answers lookups from it. The rows are built on first use and stay
 * unchanged, so findItemKind can hand out pointers into them and dropTable can copy their kinds
 * once. makeItem and itemKindName both go through findItemKind, which makes an unknown number end
 * in nullptr or an empty name instead of a bad access.
 */
#include "powerups/ItemKinds.h"

#include "game/CommonBase.h"
#include "game/FrameNames.h"
#include "game/GameManager.h"
#include "pieces/ItemTemplate.h"

namespace powerups {

const std::vector<ItemKindRow>& itemKindRows() {
    namespace F = FrameNames;
    using E = ItemEffects;
    // Row order matters because a drop pick is an index: 0 is the fast ball and 11 the coin, so
    // moving a row changes what the same pick yields. Fields left out take the defaults of
    // ItemKindRow, which is how the fast ball ends up not on sale. The effect lambdas capture
    // nothing, as conversion to a plain function pointer requires.
    static const std::vector<ItemKindRow> rows = {
        {.kind = ITEM_FAST_BALL,
         .name = "ballfaster",
         .frame = F::kItemBallFasterPlaying,
         .effect = [](E& f) { f.FastBallAction(); }},
        {.kind = ITEM_SLOW_BALL,
         .name = "ballslow",
         .frame = F::kItemBallSlowPlaying,
         .effect = [](E& f) { f.SlowBallAction(); },
         .offerIndex = 2,
         .offerPrice = 100,
         .offerPicture = F::kItemBallSlow},
        {.kind = ITEM_BIG_BALL,
         .name = "boost",
         .frame = F::kItemBoostPlaying,
         .effect = [](E& f) { f.BigBallAction(); },
         .offerIndex = 3,
         .offerPrice = 150,
         .offerPicture = F::kItemBoost},
        {.kind = ITEM_MAGNET,
         .name = "magnet",
         .frame = F::kItemMagnetPlaying,
         .effect = [](E& f) { f.MagnetAction(MAGNET_SECONDS); },
         .offerIndex = 5,
         .offerPrice = 100,
         .offerPicture = F::kItemMagnet},
        {.kind = ITEM_MANTA,
         .name = "threeballs",
         .frame = F::kItemThreeBallsPlaying,
         .deferred = true,
         .effect = [](E& f) { f.MantaAction(); },
         .offerIndex = 0,
         .offerPrice = 150,
         .offerPicture = F::kItemThreeBalls},
        {.kind = ITEM_LONG_BADLE,
         .name = "paddlelonger",
         .frame = F::kItemPaddleLongerPlaying,
         .effect = [](E& f) { f.LongBadleAction(); },
         .offerIndex = 6,
         .offerPrice = 200,
         .offerPicture = F::kItemPaddleLonger},
        {.kind = ITEM_SHORT_BADLE,
         .name = "paddleshorter",
         .frame = F::kItemPaddleShorterPlaying,
         .autoplayWants = false,
         .effect = [](E& f) { f.ShortBadleAction(); }},
        {.kind = ITEM_SCURITY,
         .name = "shield",
         .frame = F::kItemShieldPlaying,
         .deferred = true,
         .effect = [](E& f) { f.ScurityAction(); },
         .offerIndex = 7,
         .offerPrice = 200,
         .offerPicture = F::kItemShield},
        {.kind = ITEM_LIFE,
         .name = "heart",
         .frame = F::kItemHeartPlaying,
         .effect = [](E& f) { f.LifeAction(); },
         .offerIndex = 1,
         .offerPrice = 200,
         .offerPicture = F::kItemHeart},
        {.kind = ITEM_BOMB,
         .name = "boom",
         .frame = F::kItemBoomPlaying,
         .sound = SOUND_BOMB,
         .points = 0,
         .autoplayWants = false,
         .effect = [](E& f) { f.BombAction(); }},
        {.kind = ITEM_BULLET,
         .name = "bullet",
         .frame = F::kItemBulletPlaying,
         .effect = [](E& f) { f.BulletAction(); },
         .offerIndex = 4,
         .offerPrice = 200,
         .offerPicture = F::kItemBullet},
        {.kind = ITEM_GOLD,
         .name = "coin",
         .frame = F::kItemCoinPlaying,
         .points = POINTS_GOLD,
         .effect = [](E& f) { f.GoldAction(); }},
    };
    return rows;
}

ItemTemplate* makeItem(int kind) {
    const ItemKindRow* row = findItemKind(kind);
    if (!row) return nullptr;
    auto* item = new ItemTemplate();
    if (!item->initWithSpriteFrameName(row->frame)) {
        // Deleted directly because autorelease has not been called yet and nothing else refers to
        // the item.
        delete item;
        return nullptr;
    }
    // The width factor, computed as (w / 768) / (w / visible width).
    const float w = item->getContentSize().width;
    const float visibleWidth = GameManager::sharedGameManager()->getVisibleSize().width;
    // The picture's width cancels out, leaving visible width over design width: with w at 96 and a
    // visible width of 1536, 0.125 / 0.0625 gives 2. A zero width would make this 0 / 0, so that
    // case uses the reduced form.
    item->setScale(w > 0.0f ? (w / CommonBase::DESIGN_SIZE.width) / (w / visibleWidth)
                            : visibleWidth / CommonBase::DESIGN_SIZE.width);
    // The kind is the tag the paddle's contact reads back.
    item->setTag(itemTag(row->kind));
    // Ownership passes to the autorelease pool, so a caller that wants to keep the item must
    // retain it or give it a parent.
    item->autorelease();
    return item;
}

// A linear scan that returns the first match; ITEM_NONE has no row and so yields nullptr.
const ItemKindRow* findItemKind(int kind) {
    for (const ItemKindRow& row : itemKindRows()) {
        if (row.kind == kind) return &row;
    }
    return nullptr;
}

const std::vector<int>& dropTable() {
    // Derived from the rows instead of listed again, so position i here is the kind of row i and a
    // new row joins the drops by itself.
    static const std::vector<int> kinds = [] {
        std::vector<int> all;
        for (const ItemKindRow& row : itemKindRows()) all.push_back(row.kind);
        return all;
    }();
    return kinds;
}

}  // namespace powerups

const char* itemKindName(int kind) {
    const powerups::ItemKindRow* row = powerups::findItemKind(kind);
    // The empty string spares callers a null check when they print the name.
    return row ? row->name : "";
}
