// MagnetItem: the falling magnet item (ITEM_MAGNET).
#pragma once

#include "pieces/ItemTemplate.h"

class MagnetItem : public ItemTemplate {
public:
    // A new item, or nullptr when its picture is missing.
    static MagnetItem* createItemSprite();
};
