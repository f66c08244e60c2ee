/*
 * Creates the shield item by running the shared item recipe for ITEM_SCURITY.
 */
#include "powerups/ScurityItem.h"

#include "powerups/ItemKinds.h"
#include "powerups/ItemSprite.h"

ScurityItem* ScurityItem::createItemSprite() {
    return powerups::makeItemSprite<ScurityItem>(ITEM_SCURITY);
}
