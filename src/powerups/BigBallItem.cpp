/*
 * Binds this class to its kind number through the shared template.
 */
#include "powerups/BigBallItem.h"

#include "powerups/ItemKinds.h"
#include "powerups/ItemSprite.h"

BigBallItem* BigBallItem::createItemSprite() {
    return powerups::makeItemSprite<BigBallItem>(ITEM_BIG_BALL);
}
