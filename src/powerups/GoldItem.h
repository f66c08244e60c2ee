// GoldItem: the falling coin item (ITEM_GOLD).
#pragma once

#include "pieces/ItemTemplate.h"

class GoldItem : public ItemTemplate {
public:
    // A new item, or nullptr when its picture is missing.
    static GoldItem* createItemSprite();
};
