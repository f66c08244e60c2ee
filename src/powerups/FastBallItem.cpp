/*
 * Supplies only the type and kind; the shared template does the rest.
 */
#include "powerups/FastBallItem.h"

#include "powerups/ItemKinds.h"
#include "powerups/ItemSprite.h"

FastBallItem* FastBallItem::createItemSprite() {
    return powerups::makeItemSprite<FastBallItem>(ITEM_FAST_BALL);
}
