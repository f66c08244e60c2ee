// BulletItem: the falling bullet item (ITEM_BULLET).
#pragma once

#include "game/FrameNames.h"
#include "pieces/ItemTemplate.h"

class BulletItem : public ItemTemplate {
public:
    static constexpr const char* FRAME = FrameNames::kItemBulletPlaying;
    // A new item, or nullptr when its picture is missing.
    static BulletItem* createItemSprite();
};
