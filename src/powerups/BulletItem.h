// BulletItem: the falling bullet item (ITEM_BULLET).
#pragma once

#include "pieces/ItemTemplate.h"

class BulletItem : public ItemTemplate {
public:
    // A new item, or nullptr when its picture is missing.
    static BulletItem* createItemSprite();
};
