// BigBallItem: the falling big-ball item (ITEM_BIG_BALL).
#pragma once

#include "pieces/ItemTemplate.h"

class BigBallItem : public ItemTemplate {
public:
    // A new item, or nullptr when its picture is missing.
    static BigBallItem* createItemSprite();
};
