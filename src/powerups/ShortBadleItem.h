// ShortBadleItem: the falling shorter-paddle item (ITEM_SHORT_BADLE).
#pragma once

#include "game/FrameNames.h"
#include "pieces/ItemTemplate.h"

class ShortBadleItem : public ItemTemplate {
public:
    static constexpr const char* FRAME = FrameNames::kItemPaddleShorterPlaying;
    // A new item, or nullptr when its picture is missing.
    static ShortBadleItem* createItemSprite();
};
