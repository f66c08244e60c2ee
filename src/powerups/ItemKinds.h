// Item kinds: the number of a falling power-up, also the tag of its sprite, and the one
// table of everything the game knows of each kind (ItemKinds.cpp). Adding a kind means a
// number here (inside the item tags' range of pieces/Tags.h), one row in the table and its
// effect on the play field (powerups::ItemEffects).
#pragma once

#include <algorithm>
#include <array>
#include <vector>

#include "game/SoundNames.h"
#include "pieces/Tags.h"
#include "powerups/PowerUpConstants.h"

class ItemTemplate;

// The numbers are kept in saved games (the starting items bought), so a kind keeps its
// number for good.
enum ItemKind {
    ITEM_NONE = -1,
    ITEM_MAGNET = 5,
    ITEM_MANTA = 6,  // three balls
    ITEM_LONG_BADLE = 7,
    ITEM_SHORT_BADLE = 8,
    ITEM_BIG_BALL = 10,
    ITEM_FAST_BALL = 11,
    ITEM_SLOW_BALL = 12,
    ITEM_SCURITY = 13,  // shield
    ITEM_LIFE = 14,
    ITEM_GOLD = 15,
    ITEM_BOMB = 16,
    ITEM_BULLET = 17,
};

// Every kind; the table (itemKindRows) has one row for each.
inline constexpr std::array<ItemKind, 12> kItemKinds = {
    ITEM_MAGNET,    ITEM_MANTA,   ITEM_LONG_BADLE, ITEM_SHORT_BADLE, ITEM_BIG_BALL, ITEM_FAST_BALL,
    ITEM_SLOW_BALL, ITEM_SCURITY, ITEM_LIFE,       ITEM_GOLD,        ITEM_BOMB,     ITEM_BULLET};

// A falling item is tagged with its kind: every kind lies in the tag table's item range,
// so no kind can be taken for another piece (a bullet, a shield piece), and no two kinds
// share a number.
constexpr int itemTag(ItemKind kind) { return kind; }
static_assert(std::all_of(kItemKinds.begin(), kItemKinds.end(),
                          [](ItemKind k) {
                              return itemTag(k) >= TAG_ITEM_FIRST && itemTag(k) <= TAG_ITEM_LAST;
                          }),
              "an item kind lies outside the item tags of pieces/Tags.h");
static_assert(
    [] {
        for (size_t i = 0; i < kItemKinds.size(); ++i)
            for (size_t j = i + 1; j < kItemKinds.size(); ++j)
                if (kItemKinds[i] == kItemKinds[j]) return false;
        return true;
    }(),
    "two item kinds share a number");

namespace powerups {

// The play field's power-up operations, which the items' effects call (the play scene
// provides them).
class ItemEffects {
public:
    virtual ~ItemEffects() = default;
    virtual void MagnetAction(const float& duration) = 0;
    virtual void MantaAction() = 0;
    virtual void LongBadleAction() = 0;
    virtual void ShortBadleAction() = 0;
    virtual void BigBallAction() = 0;
    virtual void FastBallAction() = 0;
    virtual void SlowBallAction() = 0;
    virtual void ScurityAction() = 0;
    virtual void LifeAction() = 0;
    virtual void GoldAction() = 0;
    virtual void BombAction() = 0;
    virtual void BulletAction() = 0;
};

// The item choice's shop: its item buttons, "btn_item_0" to "btn_item_7".
inline constexpr int ITEM_OFFER_SLOTS = 8;
inline constexpr int ITEM_NOT_ON_SALE = -1;

// One item kind.
struct ItemKindRow {
    ItemKind kind = ITEM_NONE;
    // The word its pictures are named with ("ipad/images/item_<word>_playing.png"); reports
    // and the autoplay name the kind by it.
    const char* name = "";
    const char* frame = nullptr;         // the falling item's atlas frame
    const char* sound = SOUND_GET_ITEM;  // played when it is caught
    int points = POINTS_ITEM;            // added when it is caught
    // The effect adds bodies, so it runs from an instant action on the next frame rather
    // than inside the contact callback.
    bool deferred = false;
    bool autoplayWants = true;  // the autoplay goes to catch it (otherwise it keeps clear)
    void (*effect)(ItemEffects& field) = nullptr;
    // The item choice's offer: the index of its item button (ITEM_NOT_ON_SALE: not on
    // sale), its price and the picture a slot shows.
    int offerIndex = ITEM_NOT_ON_SALE;
    int offerPrice = 0;
    const char* offerPicture = nullptr;
};

// A new falling item of `kind`: the picture of its row's frame, the width factor as a
// uniform scale and its tag. No body, no parent, no motion: the play field gives those
// when it drops the item. nullptr for a number that is no kind or a missing picture.
ItemTemplate* makeItem(int kind);

// Every kind, in the order of the drop table: the drop roll's table pick is a row index.
const std::vector<ItemKindRow>& itemKindRows();
// The row of `kind`, or nullptr for a number that is no kind.
const ItemKindRow* findItemKind(int kind);
// The kinds in row order: what the drop roll's table pick indexes.
const std::vector<int>& dropTable();

}  // namespace powerups

// The report and autoplay name of each kind, as the item pictures name them
// ("magnet", "threeballs", ...); "" for a number that is no kind.
const char* itemKindName(int kind);
