/*
 * Creates the shorter-paddle item by running the shared item recipe for ITEM_SHORT_BADLE.
 */
#include "powerups/ShortBadleItem.h"

#include "powerups/ItemKinds.h"
#include "powerups/ItemSprite.h"

ShortBadleItem* ShortBadleItem::createItemSprite() {
    return powerups::makeItemSprite<ShortBadleItem>(ITEM_SHORT_BADLE);
}
