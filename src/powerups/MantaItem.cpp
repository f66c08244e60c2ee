/*
 * Creates the three-balls item by running the shared item recipe for ITEM_MANTA.
 */
#include "powerups/MantaItem.h"

#include "powerups/ItemKinds.h"
#include "powerups/ItemSprite.h"

MantaItem* MantaItem::createItemSprite() { return powerups::makeItemSprite<MantaItem>(ITEM_MANTA); }
