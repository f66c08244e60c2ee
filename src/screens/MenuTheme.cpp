/*
 * Selects menu backgrounds by the stored theme number: picture() only chooses between two file
 * names, while apply() repaints a sprite that already exists, and both rely on isSecondSet().
 */
#include "screens/MenuTheme.h"

#include "engine/render/Sprite.h"
#include "game/GameManager.h"

bool MenuTheme::isSecondSet() {
    return GameManager::sharedGameManager()->progress().getTheme() == kSecondSetTheme;
}

const char* MenuTheme::picture(const char* firstSet, const char* secondSet) {
    return isSecondSet() ? secondSet : firstSet;
}

void MenuTheme::apply(engine::Node* background, const char* secondSet) {
    auto* sprite = dynamic_cast<engine::Sprite*>(background);
    if (!sprite || !isSecondSet()) return;
    engine::Texture* texture = engine::TextureCache::instance().addImage(secondSet);
    if (!texture) return;  // the cache has logged the file
    sprite->setTexture(texture);
    // The rect is taken from the new texture, because the two sets need not share one picture
    // size.
    sprite->setTextureRect(engine::Rect(0, 0, static_cast<float>(texture->width()),
                                        static_cast<float>(texture->height())));
}
