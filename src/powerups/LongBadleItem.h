// LongBadleItem: the falling longer-paddle item (ITEM_LONG_BADLE).
#pragma once

#include "pieces/ItemTemplate.h"

class LongBadleItem : public ItemTemplate {
public:
    // A new item, or nullptr when its picture is missing.
    static LongBadleItem* createItemSprite();
};
