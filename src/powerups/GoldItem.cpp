/*
 * Delegates creation to the shared template with the coin's kind.
 */
#include "powerups/GoldItem.h"

#include "powerups/ItemKinds.h"
#include "powerups/ItemSprite.h"

GoldItem* GoldItem::createItemSprite() { return powerups::makeItemSprite<GoldItem>(ITEM_GOLD); }
