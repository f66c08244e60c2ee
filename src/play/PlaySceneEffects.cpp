// PlayScene: particles, breaking a brick and the springy pulse of a brick that survives.
#include <algorithm>

#include "app/Common.h"
#include "app/GameManager.h"
#include "app/SoundNames.h"
#include "engine/Action.h"
#include "engine/Particles.h"
#include "play/PlayConstants.h"
#include "play/PlayScene.h"
#include "powerups/PowerUpConstants.h"

using namespace play;
using namespace powerups;

engine::ParticleSystem* PlayScene::createEffectWithId(int id) {
    // 1.
    const float k = GameManager::sharedGameManager()->getVisibleSize().width / Common::DESIGN_SIZE.width;
    // 2.
    if (id < 0 || id >= EFFECT_COUNT) return nullptr;
    // 3.
    engine::ParticleSystem* effect = engine::ParticleSystem::create(EFFECT_FILES[id]);
    if (!effect) return nullptr;  // the loader has logged the file and the problem
    // 4. Sizes follow the screen; nothing else of the definition changes.
    effect->setStartSize(effect->getStartSize() * k);
    effect->setStartSizeVar(effect->getStartSizeVar() * k);
    effect->setEndSize(effect->getEndSize() * k);
    effect->setEndSizeVar(effect->getEndSizeVar() * k);
    // 5.
    return effect;
}

void PlayScene::breakingBrick(engine::Node* brick, int) {
    if (!brick) return;
    ++stats.bricksBroken[brickShape(brick->getName())];
    // 1.
    gameManager->playEffectAudio(SOUND_BRICK);
    // 2.
    --bricksLeft;
    countBreakPace();
    // 3.
    engine::Node* layer = brick->getParent() ? brick->getParent() : brickLayer;
    const engine::Vec2 p = layer ? layer->convertToWorldSpace(brick->getPosition()) : brick->getPosition();
    // 4.
    if (engine::ParticleSystem* effect = createEffectWithId(EFFECT_BRICK_BREAK)) {
        effect->setPosition(p);
        // A finished burst leaves the field: an endless game breaks bricks for hours.
        effect->setAutoRemoveOnFinish(true);
        addChild(effect, Z_BREAK_EFFECT);
    }
    // 5. The roll makes a body: it waits for the next frame, outside the contact callback.
    runAction(engine::CallFunc::create([this, p] { randomItem(p); }));
    // 6.
    brick->removeFromParentAndCleanup(true);
    // 7.
    if (checkWin()) GameWin();
}

void PlayScene::countBreakPace() {
    const int now = frameNow();
    if (stats.lastBreakFrame >= 0) {
        stats.longestFramesBetweenBreaks =
            std::max(stats.longestFramesBetweenBreaks, now - stats.lastBreakFrame);
    }
    stats.lastBreakFrame = now;
    if (bricksLeft == lastTenthOf(stats.layoutBricks)) stats.lastTenthFrom = now;
    if (bricksLeft == 0 && stats.lastTenthFrom >= 0) {
        stats.framesOnLastTenth = now - stats.lastTenthFrom;
    }
}

void PlayScene::nodePlasticEffect(engine::Node* node) {
    // 1. Pulses do not stack.
    if (!node || node->getActionByTag(PULSE_ACTION_TAG)) return;
    // 2.
    const float sx = node->getScaleX();
    const float sy = node->getScaleY();
    // 3.
    engine::Action* pulse = engine::Sequence::create(
        {engine::ScaleTo::create(PULSE_STEP_SECONDS, PULSE_SCALE * sx, PULSE_SCALE * sy),
         engine::ScaleTo::create(PULSE_STEP_SECONDS, sx, sy)});
    pulse->setTag(PULSE_ACTION_TAG);
    node->runAction(pulse);
}
