// SlowBallItem: the falling slow-ball item (ITEM_SLOW_BALL).
#pragma once

#include "pieces/ItemTemplate.h"

class SlowBallItem : public ItemTemplate {
public:
    // A new item, or nullptr when its picture is missing.
    static SlowBallItem* createItemSprite();
};
