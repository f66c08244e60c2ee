// ScurityItem: the falling shield item (ITEM_SCURITY).
#pragma once

#include "pieces/ItemTemplate.h"

class ScurityItem : public ItemTemplate {
public:
    // A new item, or nullptr when its picture is missing.
    static ScurityItem* createItemSprite();
};
