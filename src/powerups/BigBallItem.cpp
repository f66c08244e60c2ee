#include "powerups/BigBallItem.h"

#include "powerups/ItemKinds.h"
#include "powerups/ItemSprite.h"

BigBallItem* BigBallItem::createItemSprite() { return powerups::makeItemSprite<BigBallItem>(FRAME, ITEM_BIG_BALL); }
