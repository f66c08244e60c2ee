/*
 * Holds a single lazily built instance that is never deleted.
 */
#include "powerups/EffectUtils.h"

#include "game/CommonBase.h"
#include "game/GameManager.h"

EffectUtils* EffectUtils::getInstance() {
    static EffectUtils* instance = [] {
        auto* made = new EffectUtils();
        const float h = GameManager::sharedGameManager()->getVisibleSize().height;
        // The fallback of 1 avoids dividing by zero; a visible height of 2048 gives 0.5.
        made->ratio = h > 0.0f ? CommonBase::DESIGN_SIZE.height / h : 1.0f;
        return made;
    }();
    return instance;
}

engine::ParticleSystem* EffectUtils::createEffectWithId(int) { return nullptr; }
