#include "powerups/ItemKinds.h"

#include "game/FrameNames.h"
#include "game/SoundNames.h"
#include "powerups/BigBallItem.h"
#include "powerups/BombItem.h"
#include "powerups/BulletItem.h"
#include "powerups/FastBallItem.h"
#include "powerups/GoldItem.h"
#include "powerups/LifeItem.h"
#include "powerups/LongBadleItem.h"
#include "powerups/MagnetItem.h"
#include "powerups/MantaItem.h"
#include "powerups/PowerUpConstants.h"
#include "powerups/ScurityItem.h"
#include "powerups/ShortBadleItem.h"
#include "powerups/SlowBallItem.h"

namespace powerups {

namespace {

template <typename Item>
ItemTemplate* createItem() {
    return Item::createItemSprite();
}

constexpr bool kNow = false;
constexpr bool kNextFrame = true;
constexpr bool kWanted = true;
constexpr bool kAvoided = false;
constexpr int kNotOnSale = -1;

}  // namespace

const std::vector<ItemKindRow>& itemKindRows() {
    namespace F = FrameNames;
    using E = ItemEffects;
    // kind, name, falling picture, class, catch sound, points, when, autoplay, effect,
    // item choice button, price, slot picture.
    static const std::vector<ItemKindRow> rows = {
        {ITEM_FAST_BALL, "ballfaster", F::kItemBallFasterPlaying, &createItem<FastBallItem>,
         SOUND_GET_ITEM, POINTS_ITEM, kNow, kWanted, [](E& f) { f.FastBallAction(); }, kNotOnSale,
         0, nullptr},
        {ITEM_SLOW_BALL, "ballslow", F::kItemBallSlowPlaying, &createItem<SlowBallItem>,
         SOUND_GET_ITEM, POINTS_ITEM, kNow, kWanted, [](E& f) { f.SlowBallAction(); }, 2, 100,
         F::kItemBallSlow},
        {ITEM_BIG_BALL, "boost", F::kItemBoostPlaying, &createItem<BigBallItem>, SOUND_GET_ITEM,
         POINTS_ITEM, kNow, kWanted, [](E& f) { f.BigBallAction(); }, 3, 150, F::kItemBoost},
        {ITEM_MAGNET, "magnet", F::kItemMagnetPlaying, &createItem<MagnetItem>, SOUND_GET_ITEM,
         POINTS_ITEM, kNow, kWanted, [](E& f) { f.MagnetAction(MAGNET_SECONDS); }, 5, 100,
         F::kItemMagnet},
        {ITEM_MANTA, "threeballs", F::kItemThreeBallsPlaying, &createItem<MantaItem>,
         SOUND_GET_ITEM, POINTS_ITEM, kNextFrame, kWanted, [](E& f) { f.MantaAction(); }, 0, 150,
         F::kItemThreeBalls},
        {ITEM_LONG_BADLE, "paddlelonger", F::kItemPaddleLongerPlaying, &createItem<LongBadleItem>,
         SOUND_GET_ITEM, POINTS_ITEM, kNow, kWanted, [](E& f) { f.LongBadleAction(); }, 6, 200,
         F::kItemPaddleLonger},
        {ITEM_SHORT_BADLE, "paddleshorter", F::kItemPaddleShorterPlaying,
         &createItem<ShortBadleItem>, SOUND_GET_ITEM, POINTS_ITEM, kNow, kAvoided,
         [](E& f) { f.ShortBadleAction(); }, kNotOnSale, 0, nullptr},
        {ITEM_SCURITY, "shield", F::kItemShieldPlaying, &createItem<ScurityItem>, SOUND_GET_ITEM,
         POINTS_ITEM, kNextFrame, kWanted, [](E& f) { f.ScurityAction(); }, 7, 200, F::kItemShield},
        {ITEM_LIFE, "heart", F::kItemHeartPlaying, &createItem<LifeItem>, SOUND_GET_ITEM,
         POINTS_ITEM, kNow, kWanted, [](E& f) { f.LifeAction(); }, 1, 200, F::kItemHeart},
        {ITEM_BOMB, "boom", F::kItemBoomPlaying, &createItem<BombItem>, SOUND_BOMB, 0, kNow,
         kAvoided, [](E& f) { f.BombAction(); }, kNotOnSale, 0, nullptr},
        {ITEM_BULLET, "bullet", F::kItemBulletPlaying, &createItem<BulletItem>, SOUND_GET_ITEM,
         POINTS_ITEM, kNow, kWanted, [](E& f) { f.BulletAction(); }, 4, 200, F::kItemBullet},
        {ITEM_GOLD, "coin", F::kItemCoinPlaying, &createItem<GoldItem>, SOUND_GET_ITEM, POINTS_GOLD,
         kNow, kWanted, [](E& f) { f.GoldAction(); }, kNotOnSale, 0, nullptr},
    };
    return rows;
}

const ItemKindRow* findItemKind(int kind) {
    for (const ItemKindRow& row : itemKindRows()) {
        if (row.kind == kind) return &row;
    }
    return nullptr;
}

const std::vector<int>& dropTable() {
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
    return row ? row->name : "";
}
