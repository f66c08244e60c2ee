// FastBallItem: the falling fast-ball item (ITEM_FAST_BALL).
#pragma once

#include "pieces/ItemTemplate.h"

class FastBallItem : public ItemTemplate {
public:
    // A new item, or nullptr when its picture is missing.
    static FastBallItem* createItemSprite();
};
