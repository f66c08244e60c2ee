/*
 * Creation goes through the shared template, instantiated with this kind.
 */
#include "powerups/BombItem.h"

#include "powerups/ItemKinds.h"
#include "powerups/ItemSprite.h"

BombItem* BombItem::createItemSprite() { return powerups::makeItemSprite<BombItem>(ITEM_BOMB); }
