// MagnetItem: the falling magnet item (ITEM_MAGNET).
#pragma once

#include "pieces/ItemTemplate.h"

class MagnetItem : public ItemTemplate {
public:
    static constexpr const char* FRAME = "ipad/images/item_magnet_playing.png";
    // A new item, or nullptr when its picture is missing.
    static MagnetItem* createItemSprite();
};
