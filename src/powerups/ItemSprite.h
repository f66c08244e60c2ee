// The one recipe every falling item's createItemSprite follows: the picture from the atlas
// frame its kind's row names, the width factor as a uniform scale, and its kind as the tag.
// No body, no parent, no motion: the play field gives those when it drops the item.
#pragma once

#include "game/CommonBase.h"
#include "game/GameManager.h"
#include "powerups/ItemKinds.h"

namespace powerups {

template <typename Item>
Item* makeItemSprite(int kind) {
    const ItemKindRow* row = findItemKind(kind);
    if (!row) return nullptr;
    auto* item = new Item();
    // No picture, no item.
    if (!item->initWithSpriteFrameName(row->frame)) {
        delete item;
        return nullptr;
    }
    // The width factor, computed as (w / 768) / (w / visible width).
    const float w = item->getContentSize().width;
    const float visibleWidth = GameManager::sharedGameManager()->getVisibleSize().width;
    item->setScale(w > 0.0f ? (w / CommonBase::DESIGN_SIZE.width) / (w / visibleWidth)
                            : visibleWidth / CommonBase::DESIGN_SIZE.width);
    // The kind is the tag the paddle's contact reads back.
    item->setTag(kind);
    item->autorelease();
    return item;
}

}  // namespace powerups
