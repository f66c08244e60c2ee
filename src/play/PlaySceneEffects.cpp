// PlayScene: particles, breaking a brick and the springy pulse of a brick that survives.
#include "game/CommonBase.h"
#include "game/GameManager.h"
#include "game/SoundNames.h"
#include "engine/Action.h"
#include "engine/Particles.h"
#include "play/PlayConstants.h"
#include "play/PlayScene.h"
#include "powerups/PowerUpConstants.h"

using namespace play;
using namespace powerups;

engine::ParticleSystem* PlayScene::createEffectWithId(int id) {
    // The width factor the effect is scaled by.
    const float k = GameManager::sharedGameManager()->getVisibleSize().width / CommonBase::DESIGN_SIZE.width;
    // An unknown id makes no effect.
    if (id < 0 || id >= EFFECT_COUNT) return nullptr;
    engine::ParticleSystem* effect = engine::ParticleSystem::create(EFFECT_FILES[id]);
    if (!effect) return nullptr;  // the loader has logged the file and the problem
    // Sizes follow the screen; nothing else of the definition changes.
    effect->setStartSize(effect->getStartSize() * k);
    effect->setStartSizeVar(effect->getStartSizeVar() * k);
    effect->setEndSize(effect->getEndSize() * k);
    effect->setEndSizeVar(effect->getEndSizeVar() * k);
    return effect;
}

void PlayScene::breakingBrick(engine::Node* brick, int) {
    if (!brick) return;
    ++stats.bricksBroken[brickShape(brick->getName())];
    // The break sound.
    gameManager->playEffectAudio(SOUND_BRICK);
    // One brick fewer to clear.
    --bricksLeft;
    // The brick's place in the field.
    engine::Node* layer = brick->getParent() ? brick->getParent() : brickLayer;
    const engine::Vec2 p = layer ? layer->convertToWorldSpace(brick->getPosition()) : brick->getPosition();
    // The break particles there.
    if (engine::ParticleSystem* effect = createEffectWithId(EFFECT_BRICK_BREAK)) {
        effect->setPosition(p);
        // A finished burst leaves the field: an endless game breaks bricks for hours.
        effect->setAutoRemoveOnFinish(true);
        addChild(effect, Z_BREAK_EFFECT);
    }
    // The roll makes a body: it waits for the next frame, outside the contact callback.
    runAction(engine::CallFunc::create([this, p] { randomItem(p); }));
    // The brick goes.
    brick->removeFromParentAndCleanup(true);
    // The last breakable brick wins the level.
    if (checkWin()) GameWin();
}

void PlayScene::nodePlasticEffect(engine::Node* node) {
    // Pulses do not stack.
    if (!node || node->getActionByTag(PULSE_ACTION_TAG)) return;
    // The scale to come back to.
    const float sx = node->getScaleX();
    const float sy = node->getScaleY();
    // Up and back, springy.
    engine::Action* pulse = engine::Sequence::create(
        {engine::ScaleTo::create(PULSE_STEP_SECONDS, PULSE_SCALE * sx, PULSE_SCALE * sy),
         engine::ScaleTo::create(PULSE_STEP_SECONDS, sx, sy)});
    pulse->setTag(PULSE_ACTION_TAG);
    node->runAction(pulse);
}
