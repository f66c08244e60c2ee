// PlayScene: particles, breaking a brick, the springy pulse of a brick that survives, and
// the feedback that only the player sees: rising points, the lost-ball glow, the bomb's
// shake and the announcement of a new endless layout.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "engine/core/Action.h"
#include "engine/core/Texts.h"
#include "engine/render/Particles.h"
#include "engine/render/Sprite.h"
#include "engine/render/Widgets.h"
#include "game/CommonBase.h"
#include "game/CommonStorage.h"
#include "game/GameConstants.h"
#include "game/GameManager.h"
#include "game/SoundNames.h"
#include "pieces/Brick.h"
#include "play/PlayConstants.h"
#include "play/PlayScene.h"
#include "powerups/PowerUpConstants.h"

using namespace play;
using namespace powerups;

namespace {

float widthFactor() {
    return GameManager::sharedGameManager()->getVisibleSize().width / CommonBase::DESIGN_SIZE.width;
}

engine::Color3B toColor(const Rgb& c) { return engine::Color3B{c.r, c.g, c.b}; }

// A short animation of pictures only, on its own clock: each frame it hands `step` the
// share of its time gone (0 to 1), and at 1 it leaves its parent. It does not stop with a
// pause of the field, so a burst that starts with the last brick or the last ball ends
// under the result popup instead of hanging there; it draws no random numbers.
class Flourish : public engine::Node {
public:
    using Step = std::function<void(Flourish&, float)>;
    static Flourish* create(float seconds, Step step) {
        auto* f = new Flourish(seconds, std::move(step));
        f->autorelease();
        return f;
    }
    void onEnter() override {
        Node::onEnter();
        scheduleUpdate();
    }
    void pause() override {}
    void update(float dt) override {
        elapsed_ += dt;
        const float k = std::min(elapsed_ / seconds_, 1.0f);
        step_(*this, k);
        if (k >= 1.0f) removeFromParentAndCleanup(true);
    }

private:
    Flourish(float seconds, Step step)
        : seconds_(std::max(seconds, 0.001f)), step_(std::move(step)) {}
    float seconds_;
    float elapsed_ = 0.0f;
    Step step_;
};

float easeOut(float k) { return 1.0f - (1.0f - k) * (1.0f - k); }

uint8_t fadeAfter(float k, float start) {
    if (k <= start) return 255;
    return static_cast<uint8_t>(std::lround(255.0f * (1.0f - (k - start) / (1.0f - start))));
}

engine::Label* feedbackLabel(const std::string& text, float size, const Rgb& colour) {
    engine::Label* label = engine::Label::create(text, FEEDBACK_FONT, size);
    if (!label) return nullptr;
    label->setColor(toColor(colour));
    label->setOutline(engine::Color4B{0x2B, 0x21, 0x50, 255}, 2);
    return label;
}

}  // namespace

engine::ParticleSystem* PlayScene::createEffectWithId(int id) {
    // The width factor the effect is scaled by.
    const float k =
        GameManager::sharedGameManager()->getVisibleSize().width / CommonBase::DESIGN_SIZE.width;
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

void PlayScene::breakingBrick(engine::Node* brick, int n) {
    if (!brick) return;
    const pieces::BrickLook* look = pieces::lookOf(brick);
    ++stats.bricksBroken[look ? look->shape : "other"];
    // The break sound.
    gameManager->playEffectAudio(SOUND_BRICK);
    // One brick fewer to clear.
    bricks_.broken();
    countBreakPace();
    // The brick's place in the field.
    engine::Node* layer = brick->getParent() ? brick->getParent() : bricks_.layer();
    const engine::Vec2 p =
        layer ? layer->convertToWorldSpace(brick->getPosition()) : brick->getPosition();
    // The break particles there.
    if (engine::ParticleSystem* effect = createEffectWithId(EFFECT_BRICK_BREAK)) {
        effect->setPosition(p);
        // A finished burst leaves the field: an endless game breaks bricks for hours.
        effect->setAutoRemoveOnFinish(true);
        // The debris is the brick's own colour (the node's colour tints the shards).
        effect->setColor(brickTint(look ? look->colour : ""));
        addChild(effect, Z_BREAK_EFFECT);
    }
    // A ball's break (100 passed) earned its points; big balls and bullets earn none.
    if (n == BREAK_NORMAL) showPoints(p, POINTS_BRICK_BREAK);
    // The roll makes a body: it waits for the next frame, outside the contact callback.
    runAction(engine::CallFunc::create([this, p] { powerUps_.randomItem(p); }));
    // The brick goes.
    brick->removeFromParentAndCleanup(true);
    // The last breakable brick wins the level.
    if (checkWin()) GameWin();
}

void PlayScene::countBreakPace() {
    const int now = frameNow();
    if (stats.lastBreakFrame >= 0) {
        stats.longestFramesBetweenBreaks =
            std::max(stats.longestFramesBetweenBreaks, now - stats.lastBreakFrame);
    }
    stats.lastBreakFrame = now;
    const int left = bricks_.left();
    if (left == BrickField::lastTenthOf(stats.layoutBricks)) stats.lastTenthFrom = now;
    if (left == 0 && stats.lastTenthFrom >= 0) {
        stats.framesOnLastTenth = now - stats.lastTenthFrom;
    }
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

// -- feedback ----------------------------------------------------------------------------

engine::Color3B PlayScene::brickTint(const std::string& colour) {
    for (const ColourTint& c : BRICK_COLOUR_TINTS)
        if (colour == c.colour) return toColor(c.tint);
    return toColor(BRICK_GREY_TINT);
}

void PlayScene::showPoints(const engine::Vec2& p, int points) {
    if (points <= 0) return;
    char text[16];
    std::snprintf(text, sizeof text, "+%i", points);
    const float k = widthFactor();
    engine::Label* label = feedbackLabel(text, POINTS_FONT_SIZE * k, POINTS_COLOUR);
    if (!label) return;
    const float rise = POINTS_RISE * k;
    Flourish* points_ = Flourish::create(POINTS_SECONDS, [p, rise](Flourish& f, float t) {
        f.setPosition(p.x, p.y + rise * easeOut(t));
        f.setOpacity(fadeAfter(t, 0.4f));
    });
    points_->setPosition(p);
    points_->addChild(label);
    addChild(points_, Z_FEEDBACK);
}

void PlayScene::showBallLost(float x) {
    engine::Sprite* glow = engine::Sprite::createWithSpriteFrameName(BALL_LOST_FRAME);
    if (!glow) return;
    const float k = widthFactor();
    const float bottom = gameManager->getOrigin().y;
    glow->setAnchorPoint(engine::Vec2(0.5f, 0.0f));
    glow->setScale(k);
    Flourish* flash = Flourish::create(BALL_LOST_SECONDS, [glow, k](Flourish& f, float t) {
        glow->setScale(k * (1.0f + BALL_LOST_GROWTH * easeOut(t)), k * (1.0f - 0.3f * t));
        f.setOpacity(fadeAfter(t, 0.25f));
    });
    flash->setPosition(x, bottom);
    flash->addChild(glow);
    addChild(flash, Z_FEEDBACK);
}

void PlayScene::shakeField() {
    if (CommonStorage::shareCommonStorage()->getIntegerByKey(KEY_REDUCE_MOTION) != 0) return;
    // Only the picture moves: the play layer is drawn displaced, its bodies stay put.
    const float a = SHAKE_AMPLITUDE * widthFactor();
    Flourish* shake = Flourish::create(SHAKE_SECONDS, [this, a](Flourish&, float t) {
        const float decay = (1.0f - t) * (1.0f - t);
        const float phase = t * SHAKE_SECONDS * SHAKE_WOBBLES_PER_SECOND * 6.2831853f;
        const engine::Vec2 d(a * decay * std::sin(phase),
                             a * 0.6f * decay * std::sin(phase * 1.37f));
        setDrawOffset(t >= 1.0f ? engine::Vec2() : d);
    });
    addChild(shake);
}

void PlayScene::updateLevel() {
    engine::Node* bar = rootLayout ? rootLayout->getChildByName(WALL_TOP) : nullptr;
    auto* label = bar ? dynamic_cast<engine::Label*>(bar->getChildByName(LABEL_LEVEL)) : nullptr;
    if (!label) return;
    char text[16];
    std::snprintf(text, sizeof text, "%i", level);
    label->setString(text);
}

void PlayScene::announceLevel() {
    char text[32];
    std::snprintf(text, sizeof text, engine::tr(ANNOUNCE_FORMAT).c_str(), level);
    const float k = widthFactor();
    engine::Label* label = feedbackLabel(text, ANNOUNCE_FONT_SIZE * k, ANNOUNCE_COLOUR);
    if (!label) return;
    label->setName("announce");
    const engine::Size visible = gameManager->getVisibleSize();
    const bool still = CommonStorage::shareCommonStorage()->getIntegerByKey(KEY_REDUCE_MOTION) != 0;
    // It grows in, stays while the layout slides down and fades before the layout lands.
    Flourish* banner = Flourish::create(ENDLESS_SLIDE_SECONDS, [still](Flourish& f, float t) {
        const float grow = std::min(t / 0.1f, 1.0f);
        f.setScale(still ? 1.0f : 0.6f + 0.4f * easeOut(grow));
        f.setOpacity(t < 0.1f ? static_cast<uint8_t>(255.0f * grow) : fadeAfter(t, 0.7f));
    });
    banner->setPosition(myccp(engine::Vec2(visible.width * 0.5f, visible.height * ANNOUNCE_Y)));
    banner->addChild(label);
    addChild(banner, Z_FEEDBACK);
}

int PlayScene::starsForLivesLost(int livesLost) {
    if (livesLost <= 0) return STARS_MAX;
    return livesLost == 1 ? STARS_MAX - 1 : 1;
}
