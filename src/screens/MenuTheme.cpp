#include "screens/MenuTheme.h"

#include "app/GameManager.h"
#include "engine/Node.h"

engine::Color3B MenuTheme::tintFor(int theme) {
    return theme == 2 ? kEveningTint : engine::Color3B::WHITE;
}

void MenuTheme::tint(engine::Node* background) {
    if (!background) return;
    background->setColor(tintFor(GameManager::sharedGameManager()->getTheme()));
}
