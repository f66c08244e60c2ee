/*
 * Creates the extra-life item by running the shared item recipe for ITEM_LIFE.
 */
#include "powerups/LifeItem.h"

#include "powerups/ItemKinds.h"
#include "powerups/ItemSprite.h"

LifeItem* LifeItem::createItemSprite() { return powerups::makeItemSprite<LifeItem>(ITEM_LIFE); }
