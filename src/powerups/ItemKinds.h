// Item kinds: the number of a falling power-up, also the tag of its sprite, and the one
// table of everything the game knows of each kind (ItemKinds.cpp). Adding a kind means a
// number here, one row in the table, its thin item class and its effect on the play field.
#pragma once

#include <vector>

#include "pieces/Tags.h"

class ItemTemplate;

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

// A falling item's sprite has its kind as its tag, and the contact handler dispatches on
// tags: a kind numbered as a piece's tag (18 is the bullet's) would be taken for that piece.
inline constexpr ItemKind ALL_ITEM_KINDS[] = {
    ITEM_MAGNET,    ITEM_MANTA,   ITEM_LONG_BADLE, ITEM_SHORT_BADLE, ITEM_BIG_BALL, ITEM_FAST_BALL,
    ITEM_SLOW_BALL, ITEM_SCURITY, ITEM_LIFE,       ITEM_GOLD,        ITEM_BOMB,     ITEM_BULLET};
inline constexpr PieceTag ALL_PIECE_TAGS[] = {TAG_WALL,   TAG_TOP_WALL, TAG_BRICK, TAG_BALL,
                                              TAG_PADDLE, TAG_BULLET,   TAG_SHIELD};
constexpr bool noItemKindIsAPieceTag() {
    for (ItemKind kind : ALL_ITEM_KINDS)
        for (PieceTag tag : ALL_PIECE_TAGS)
            if (static_cast<int>(kind) == static_cast<int>(tag)) return false;
    return true;
}
static_assert(noItemKindIsAPieceTag(), "an item kind has the number of a piece's tag");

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

// One item kind.
struct ItemKindRow {
    int kind;
    // The word its pictures are named with ("ipad/images/item_<word>_playing.png"); reports
    // and the autoplay name the kind by it.
    const char* name;
    const char* frame;          // the falling item's atlas frame
    ItemTemplate* (*create)();  // the kind's class's createItemSprite
    const char* sound;          // played when it is caught
    int points;                 // added when it is caught
    // The effect adds bodies, so it runs from an instant action on the next frame rather
    // than inside the contact callback.
    bool deferred;
    bool autoplayWants;  // the autoplay goes to catch it (otherwise it keeps clear)
    void (*effect)(ItemEffects& field);
    // The item choice's offer: the index of its item button (-1: not on sale), its price
    // and the picture a slot shows.
    int offerIndex;
    int offerPrice;
    const char* offerPicture;
};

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
