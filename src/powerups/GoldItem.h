// GoldItem: the falling coin item (ITEM_GOLD).
#pragma once

#include "game/FrameNames.h"
#include "pieces/ItemTemplate.h"

class GoldItem : public ItemTemplate {
public:
    static constexpr const char* FRAME = FrameNames::kItemCoinPlaying;
    // A new item, or nullptr when its picture is missing.
    static GoldItem* createItemSprite();
};
