// FastBallItem: the falling fast-ball item (ITEM_FAST_BALL).
#pragma once

#include "game/FrameNames.h"
#include "pieces/ItemTemplate.h"

class FastBallItem : public ItemTemplate {
public:
    static constexpr const char* FRAME = FrameNames::kItemBallFasterPlaying;
    // A new item, or nullptr when its picture is missing.
    static FastBallItem* createItemSprite();
};
