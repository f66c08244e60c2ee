/*
 * Creates the longer-paddle item by running the shared item recipe for ITEM_LONG_BADLE.
 */
#include "powerups/LongBadleItem.h"

#include "powerups/ItemKinds.h"
#include "powerups/ItemSprite.h"

LongBadleItem* LongBadleItem::createItemSprite() {
    return powerups::makeItemSprite<LongBadleItem>(ITEM_LONG_BADLE);
}
