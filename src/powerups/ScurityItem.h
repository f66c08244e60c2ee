// ScurityItem: the falling shield item (ITEM_SCURITY).
#pragma once

#include "pieces/ItemTemplate.h"

class ScurityItem : public ItemTemplate {
public:
    static constexpr const char* FRAME = "ipad/images/item_shield_playing.png";
    // A new item, or nullptr when its picture is missing.
    static ScurityItem* createItemSprite();
};
