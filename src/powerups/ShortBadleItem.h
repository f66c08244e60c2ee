// ShortBadleItem: the falling shorter-paddle item (ITEM_SHORT_BADLE).
#pragma once

#include "pieces/ItemTemplate.h"

class ShortBadleItem : public ItemTemplate {
public:
    // A new item, or nullptr when its picture is missing.
    static ShortBadleItem* createItemSprite();
};
