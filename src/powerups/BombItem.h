// BombItem: the falling bomb item (ITEM_BOMB).
#pragma once

#include "pieces/ItemTemplate.h"

class BombItem : public ItemTemplate {
public:
    // A new item, or nullptr when its picture is missing.
    static BombItem* createItemSprite();
};
