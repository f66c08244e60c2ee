// MantaItem: the falling three-balls item (ITEM_MANTA).
#pragma once

#include "pieces/ItemTemplate.h"

class MantaItem : public ItemTemplate {
public:
    // A new item, or nullptr when its picture is missing.
    static MantaItem* createItemSprite();
};
