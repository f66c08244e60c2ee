// Item kinds: the number of a falling power-up, also the tag of its sprite.
#pragma once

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

// The report and autoplay name of each kind, as the item pictures name them
// ("magnet", "threeballs", ...); "" for a number that is no kind.
const char* itemKindName(int kind);
