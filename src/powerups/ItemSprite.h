// The one recipe every falling item's createItemSprite follows: the picture from its atlas
// frame, the width factor as a uniform scale, and its kind as the tag. No body, no parent,
// no motion: the play field gives those when it drops the item.
#pragma once

#include "game/CommonBase.h"
#include "game/GameManager.h"

namespace powerups {

template <typename Item>
Item* makeItemSprite(const char* frame, int kind) {
    // 1.
    auto* item = new Item();
    // 2.
    if (!item->initWithSpriteFrameName(frame)) {
        delete item;
        return nullptr;
    }
    // 3. (w / 768) / (w / visible width) is the width factor.
    const float w = item->getContentSize().width;
    const float visibleWidth = GameManager::sharedGameManager()->getVisibleSize().width;
    item->setScale(w > 0.0f ? (w / CommonBase::DESIGN_SIZE.width) / (w / visibleWidth)
                            : visibleWidth / CommonBase::DESIGN_SIZE.width);
    // 4.
    item->setTag(kind);
    // 5.
    item->autorelease();
    return item;
}

}  // namespace powerups
