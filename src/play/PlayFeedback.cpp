// PlayFeedback: particles, the springy pulse of a brick that survives, and the feedback
// that only the player sees: rising points, the lost-ball glow, the bomb's shake, the
// announcement of a new endless layout and the hints over the field.
#include "play/PlayFeedback.h"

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
#include "pieces/Tags.h"
#include "play/LastBricksGlow.h"
#include "play/LaunchArrow.h"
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

engine::ParticleSystem* PlayFeedback::createEffectWithId(int id) {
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

void PlayFeedback::nodePlasticEffect(engine::Node* node) {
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

engine::Color3B PlayFeedback::brickTint(const std::string& colour) {
    for (const ColourTint& c : BRICK_COLOUR_TINTS)
        if (colour == c.colour) return toColor(c.tint);
    return toColor(BRICK_GREY_TINT);
}

void PlayFeedback::showPoints(const engine::Vec2& p, int points) {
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
    field_.addChild(points_, Z_FEEDBACK);
}

void PlayFeedback::showBallLost(float x) {
    engine::Sprite* glow = engine::Sprite::createWithSpriteFrameName(BALL_LOST_FRAME);
    if (!glow) return;
    const float k = widthFactor();
    const float bottom = field_.gameManager->getOrigin().y;
    glow->setAnchorPoint(engine::Vec2(0.5f, 0.0f));
    glow->setScale(k);
    Flourish* flash = Flourish::create(BALL_LOST_SECONDS, [glow, k](Flourish& f, float t) {
        glow->setScale(k * (1.0f + BALL_LOST_GROWTH * easeOut(t)), k * (1.0f - 0.3f * t));
        f.setOpacity(fadeAfter(t, 0.25f));
    });
    flash->setPosition(x, bottom);
    flash->addChild(glow);
    field_.addChild(flash, Z_FEEDBACK);
}

void PlayFeedback::shakeField() {
    if (CommonStorage::shareCommonStorage()->getIntegerByKey(KEY_REDUCE_MOTION) != 0) return;
    // Only the picture moves: the play layer is drawn displaced, its bodies stay put.
    const float a = SHAKE_AMPLITUDE * widthFactor();
    Flourish* shake = Flourish::create(SHAKE_SECONDS, [this, a](Flourish&, float t) {
        const float decay = (1.0f - t) * (1.0f - t);
        const float phase = t * SHAKE_SECONDS * SHAKE_WOBBLES_PER_SECOND * 6.2831853f;
        const engine::Vec2 d(a * decay * std::sin(phase),
                             a * 0.6f * decay * std::sin(phase * 1.37f));
        field_.setDrawOffset(t >= 1.0f ? engine::Vec2() : d);
    });
    field_.addChild(shake);
}

void PlayFeedback::updateLevel() {
    engine::Node* bar = field_.rootLayout ? field_.rootLayout->getChildByName(WALL_TOP) : nullptr;
    auto* label = bar ? dynamic_cast<engine::Label*>(bar->getChildByName(LABEL_LEVEL)) : nullptr;
    if (!label) return;
    char text[16];
    std::snprintf(text, sizeof text, "%i", field_.level);
    label->setString(text);
}

void PlayFeedback::announceLevel() {
    char text[32];
    std::snprintf(text, sizeof text, engine::tr(ANNOUNCE_FORMAT).c_str(), field_.level);
    const float k = widthFactor();
    engine::Label* label = feedbackLabel(text, ANNOUNCE_FONT_SIZE * k, ANNOUNCE_COLOUR);
    if (!label) return;
    label->setName("announce");
    const engine::Size visible = field_.gameManager->getVisibleSize();
    const bool still = CommonStorage::shareCommonStorage()->getIntegerByKey(KEY_REDUCE_MOTION) != 0;
    // It grows in, stays while the layout slides down and fades before the layout lands.
    Flourish* banner = Flourish::create(ENDLESS_SLIDE_SECONDS, [still](Flourish& f, float t) {
        const float grow = std::min(t / 0.1f, 1.0f);
        f.setScale(still ? 1.0f : 0.6f + 0.4f * easeOut(grow));
        f.setOpacity(t < 0.1f ? static_cast<uint8_t>(255.0f * grow) : fadeAfter(t, 0.7f));
    });
    banner->setPosition(myccp(engine::Vec2(visible.width * 0.5f, visible.height * ANNOUNCE_Y)));
    banner->addChild(label);
    field_.addChild(banner, Z_FEEDBACK);
}

void PlayFeedback::updateHints(float dt) {
    if (!lastBricksGlow_) {
        lastBricksGlow_ = LastBricksGlow::create();
        field_.addChild(lastBricksGlow_, Z_BRICKS);  // added after the brick layer: drawn over it
    }
    if (!launchArrow_) {
        launchArrow_ = LaunchArrow::create();
        field_.addChild(launchArrow_, Z_BALL);
    }
    // A ball in flight: one not resting on the paddle.
    const bool flying = field_.balls.size() > field_.heldBalls.size();
    const BrickField& bricks = field_.bricks_;
    lastBricksGlow_->step(dt, bricks.layer(), bricks.left(), flying, [](engine::Node* brick) {
        return brick->getTag() == TAG_BRICK && brick->isVisible() && !pieces::isGrey(brick);
    });
    GameManager* gm = field_.gameManager;
    const bool aiming = gm->progress().getAimOn() && !field_.heldBalls.empty() &&
                        gm->session().getGameStatus() == STATUS_PLAYING;
    if (!aiming) {
        launchArrow_->hide();
        return;
    }
    launchArrow_->point(field_.heldBalls.back()->getPosition(),
                        field_.aim_.angle(gm->getVisibleSize().width), 1.0f);
}
