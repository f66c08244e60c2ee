// ScurityItem: the falling shield item (ITEM_SCURITY).
#pragma once

#include "game/FrameNames.h"
#include "pieces/ItemTemplate.h"

class ScurityItem : public ItemTemplate {
public:
    static constexpr const char* FRAME = FrameNames::kItemShieldPlaying;
    // A new item, or nullptr when its picture is missing.
    static ScurityItem* createItemSprite();
};
