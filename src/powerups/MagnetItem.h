// MagnetItem: the falling magnet item (ITEM_MAGNET).
#pragma once

#include "game/FrameNames.h"
#include "pieces/ItemTemplate.h"

class MagnetItem : public ItemTemplate {
public:
    static constexpr const char* FRAME = FrameNames::kItemMagnetPlaying;
    // A new item, or nullptr when its picture is missing.
    static MagnetItem* createItemSprite();
};
