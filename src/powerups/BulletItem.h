// BulletItem: the falling bullet item (ITEM_BULLET).
#pragma once

#include "pieces/ItemTemplate.h"

class BulletItem : public ItemTemplate {
public:
    static constexpr const char* FRAME = "ipad/images/item_bullet_playing.png";
    // A new item, or nullptr when its picture is missing.
    static BulletItem* createItemSprite();
};
