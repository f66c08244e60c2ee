// MantaItem: the falling three-balls item (ITEM_MANTA).
#pragma once

#include "game/FrameNames.h"
#include "pieces/ItemTemplate.h"

class MantaItem : public ItemTemplate {
public:
    static constexpr const char* FRAME = FrameNames::kItemThreeBallsPlaying;
    // A new item, or nullptr when its picture is missing.
    static MantaItem* createItemSprite();
};
