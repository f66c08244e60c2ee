// BigBallItem: the falling big-ball item (ITEM_BIG_BALL).
#pragma once

#include "game/FrameNames.h"
#include "pieces/ItemTemplate.h"

class BigBallItem : public ItemTemplate {
public:
    static constexpr const char* FRAME = FrameNames::kItemBoostPlaying;
    // A new item, or nullptr when its picture is missing.
    static BigBallItem* createItemSprite();
};
