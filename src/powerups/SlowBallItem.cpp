/*
 * Creates the slow-ball item by running the shared item recipe for ITEM_SLOW_BALL.
 */
#include "powerups/SlowBallItem.h"

#include "powerups/ItemKinds.h"
#include "powerups/ItemSprite.h"

SlowBallItem* SlowBallItem::createItemSprite() {
    return powerups::makeItemSprite<SlowBallItem>(ITEM_SLOW_BALL);
}
