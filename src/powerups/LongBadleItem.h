// LongBadleItem: the falling longer-paddle item (ITEM_LONG_BADLE).
#pragma once

#include "game/FrameNames.h"
#include "pieces/ItemTemplate.h"

class LongBadleItem : public ItemTemplate {
public:
    static constexpr const char* FRAME = FrameNames::kItemPaddleLongerPlaying;
    // A new item, or nullptr when its picture is missing.
    static LongBadleItem* createItemSprite();
};
