// LifeItem: the falling extra-life item (ITEM_LIFE).
#pragma once

#include "pieces/ItemTemplate.h"

class LifeItem : public ItemTemplate {
public:
    // A new item, or nullptr when its picture is missing.
    static LifeItem* createItemSprite();
};
