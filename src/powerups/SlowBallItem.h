// SlowBallItem: the falling slow-ball item (ITEM_SLOW_BALL).
#pragma once

#include "game/FrameNames.h"
#include "pieces/ItemTemplate.h"

class SlowBallItem : public ItemTemplate {
public:
    static constexpr const char* FRAME = FrameNames::kItemBallSlowPlaying;
    // A new item, or nullptr when its picture is missing.
    static SlowBallItem* createItemSprite();
};
