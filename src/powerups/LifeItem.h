// LifeItem: the falling extra-life item (ITEM_LIFE).
#pragma once

#include "game/FrameNames.h"
#include "pieces/ItemTemplate.h"

class LifeItem : public ItemTemplate {
public:
    static constexpr const char* FRAME = FrameNames::kItemHeartPlaying;
    // A new item, or nullptr when its picture is missing.
    static LifeItem* createItemSprite();
};
