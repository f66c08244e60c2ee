// BombItem: the falling bomb item (ITEM_BOMB).
#pragma once

#include "game/FrameNames.h"
#include "pieces/ItemTemplate.h"

class BombItem : public ItemTemplate {
public:
    static constexpr const char* FRAME = FrameNames::kItemBoomPlaying;
    // A new item, or nullptr when its picture is missing.
    static BombItem* createItemSprite();
};
