/*
 * Creates the magnet item by running the shared item recipe for ITEM_MAGNET.
 */
#include "powerups/MagnetItem.h"

#include "powerups/ItemKinds.h"
#include "powerups/ItemSprite.h"

MagnetItem* MagnetItem::createItemSprite() {
    return powerups::makeItemSprite<MagnetItem>(ITEM_MAGNET);
}
