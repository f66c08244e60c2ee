/*
 * Passes its own type and kind to the shared template.
 */
#include "powerups/BulletItem.h"

#include "powerups/ItemKinds.h"
#include "powerups/ItemSprite.h"

BulletItem* BulletItem::createItemSprite() {
    return powerups::makeItemSprite<BulletItem>(ITEM_BULLET);
}
