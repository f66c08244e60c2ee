#include "play/PowerUpState.h"

#include <algorithm>

#include "engine/core/Action.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/Physics.h"
#include "engine/render/Layout.h"
#include "engine/render/Particles.h"
#include "game/CommonBase.h"
#include "game/GameManager.h"
#include "game/GameOptions.h"
#include "pieces/Tags.h"
#include "play/PlayConstants.h"
#include "play/PlayScene.h"
#include "powerups/ItemKinds.h"
#include "powerups/PowerUpConstants.h"

using namespace play;
using namespace powerups;

namespace {

// Falling items and bullets: elastic, no friction, mass 1.
constexpr engine::PhysicsMaterial kPieceSurface{1.0f, 1.0f, 0.0f};

}  // namespace

PowerUpState::PowerUpState(PlayScene& field) : field_(field) {}
PowerUpState::~PowerUpState() = default;

// -- drops and starting items --------------------------------------------------------------

void PowerUpState::randomItem(const engine::Vec2& position) {
    if (!GameOptions::instance().drops) return;
    const int kind = rollItemKind();
    if (kind == ITEM_NONE) return;
    dropItem(kind, position);
}

int PowerUpState::rollItemKind() {
    const int r = engine::randomInt(1, DROP_ROLL_MAX);
    // One roll in five picks from the table.
    if (r == DROP_ROLL_TABLE) {
        const std::vector<int>& table = dropTable();
        return table[engine::randomInt(0, static_cast<int>(table.size()) - 1)];
    }
    // Otherwise one in four of the rest gives a coin.
    if (engine::randomInt(0, GOLD_ROLL_MAX) == GOLD_ROLL_HIT) return ITEM_GOLD;
    return ITEM_NONE;
}

bool PowerUpState::dropItem(int kind, const engine::Vec2& p) {
    ItemTemplate* item = makeItem(kind);
    if (!item) return false;
    item->setPosition(p);
    field_.addChild(item, Z_ITEM);
    // The body is given in the item's own units; the engine applies its scale, so the
    // box shows 0.8 of the picture.
    const engine::Size box = item->getContentSize() * ITEM_BODY_SHARE;
    auto* body = engine::PhysicsBody::createBox(box, kPieceSurface);
    body->setDynamic(true);
    body->setMass(1.0f);
    body->setCategoryBitmask(ITEM_CATEGORY_MASK);
    body->setCollisionBitmask(ITEM_COLLISION_MASK);
    body->setContactTestBitmask(CONTACT_TEST_MASK);
    item->setPhysicsBody(body);
    // Straight down at one visible height per 7 s, then gone.
    const float h = field_.gameManager->getVisibleSize().height;
    item->runAction(engine::Sequence::create(
        {engine::MoveTo::create(p.y / h * ITEM_FALL_SECONDS, engine::Vec2(p.x, 0.0f)),
         engine::RemoveSelf::create(true)}));
    ++field_.results_.stats_.itemsDropped[itemKindName(kind)];
    return true;
}

void PowerUpState::actionFirstItem() {
    const std::vector<int> items = field_.gameManager->session().getFirstitem();
    // Each as if it had been caught.
    for (int kind : items) field_.BadleColision(kind, nullptr);
    // Only the first release of a level finds them; they are no longer owed.
    field_.gameManager->session().setFirstitem({});
    field_.gameManager->session().clearPaidItems();
}

// -- magnet, coin, three balls, paddle sizes, ball states ----------------------------------

void PowerUpState::MagnetAction(const float& duration) {
    engine::log("setMagnet");
    if (field_.paddle) field_.paddle->MagnetPaddle();
    // A magnet caught again starts its time afresh.
    field_.unschedule(KEY_REMOVE_MAGNET);
    magnetOn_ = true;
    // Repeating at that interval; it cancels itself on its first run.
    field_.schedule([this](float dt) { removeMagnet(dt); }, duration, KEY_REMOVE_MAGNET);
}

void PowerUpState::removeMagnet(float) {
    engine::log("remove Magnet");
    magnetOn_ = false;
    field_.unschedule(KEY_REMOVE_MAGNET);
}

void PowerUpState::GoldAction() {
    field_.gameManager->progress().setGold(field_.gameManager->progress().getGold() + 1);
}

void PowerUpState::addTrail(MyBall* ball) {
    engine::ParticleSystem* trail = field_.feedback_.createEffectWithId(EFFECT_BALL_BOOST);
    if (!trail) return;
    const engine::Size size = ball->getContentSize();
    trail->setPosition(engine::Vec2(size.width, size.height) * ball->getScaleX() * 0.5f);
    ball->addChild(trail, Z_BALL_TRAIL);
}

void PowerUpState::MantaAction() {
    if (field_.balls.empty()) return;
    engine::RefPtr<MyBall> first = field_.balls.front();
    const engine::Vec2 p = first->getPosition();
    engine::RefPtr<MyBall> left = MyBall::clone(first.get());
    engine::RefPtr<MyBall> right = MyBall::clone(first.get());
    if (!left || !right) return;
    left->setPosition(p);
    right->setPosition(p);
    field_.addChild(left.get(), Z_BALL);
    field_.addChild(right.get(), Z_SECOND_CLONE);
    // Only a flying source launches its clones.
    left->resumeFly(LAUNCH_LEFT);
    right->resumeFly(LAUNCH_RIGHT);
    field_.balls.push_back(left);
    field_.balls.push_back(right);
    // Copies of a resting ball rest on the paddle too.
    if (!first->getFlyStatus()) {
        field_.heldBalls.push_back(left);
        field_.heldBalls.push_back(right);
    }
    for (MyBall* clone : {left.get(), right.get()}) {
        switch (first->getBallState()) {
            case BALL_BIG:
                addTrail(clone);
                clone->bigBall();
                break;
            case BALL_FAST:
                clone->fastBall();
                break;
            case BALL_SLOW:
                clone->slowBall();
                break;
            default:
                break;
        }
    }
}

void PowerUpState::LongBadleAction() {
    if (!field_.paddle) return;
    field_.paddle->longBadle();
    field_.setup_.setLimitMovePaddle();
}

void PowerUpState::ShortBadleAction() {
    if (!field_.paddle) return;
    field_.paddle->shortBadle();
    field_.setup_.setLimitMovePaddle();
}

void PowerUpState::BigBallAction() { runBallEffect(BALL_BIG); }
void PowerUpState::FastBallAction() { runBallEffect(BALL_FAST); }
void PowerUpState::SlowBallAction() { runBallEffect(BALL_SLOW); }

void PowerUpState::runBallEffect(int state) {
    // One restore is shared by the three effects: the latest catch counts.
    endBallEffect();
    const std::vector<engine::RefPtr<MyBall>> inPlay = field_.balls;
    for (const engine::RefPtr<MyBall>& ball : inPlay) {
        switch (state) {
            case BALL_BIG:
                addTrail(ball.get());
                ball->bigBall();
                break;
            case BALL_FAST:
                ball->fastBall();
                break;
            case BALL_SLOW:
                ball->slowBall();
                break;
            default:
                break;
        }
    }
    // Back to normal 25 s later, whichever balls are in play then.
    engine::Action* restore = engine::Sequence::create(
        {engine::DelayTime::create(BALL_EFFECT_SECONDS), engine::CallFunc::create([this] {
             ballEffectAction_ = nullptr;
             const std::vector<engine::RefPtr<MyBall>> flying = field_.balls;
             for (const engine::RefPtr<MyBall>& ball : flying) ball->normalBall(1.0f);
         })});
    ballEffectAction_ = restore;
    field_.runAction(restore);
}

// -- shield, life, bullets, bomb -----------------------------------------------------------

void PowerUpState::ScurityAction() {
    // A new shield replaces the old one whole.
    if (engine::Node* old = field_.getChildByName(SHIELD_NAME))
        old->removeFromParentAndCleanup(true);
    engine::Node* shield = engine::LayoutLoader::createNode(SHIELD_LAYOUT);
    if (!shield) return;  // the loader has logged the file and the problem
    // Laid over the visible area.
    shield->setAnchorPoint(engine::Vec2(0.0f, 0.0f));
    shield->setContentSize(field_.gameManager->getVisibleSize());
    engine::doLayout(shield);
    shield->setPosition(field_.gameManager->getOrigin());
    shield->setName(SHIELD_NAME);
    // Each piece sized and given its body.
    for (engine::Node* piece : shield->getChildren()) {
        BrickField::fixSize(piece, false);
        BrickField::giveBoxBody(piece);
        piece->setTag(TAG_SHIELD);
    }
    field_.addChild(shield, Z_SHIELD);
}

void PowerUpState::LifeAction() {
    if (field_.results_.lives_ >= MAX_SPARE_LIVES) return;
    ++field_.results_.lives_;
    field_.results_.updateLife();
}

void PowerUpState::BulletAction() {
    if (field_.paddle) field_.paddle->BulletPaddle();
    // Bullets caught again start their time afresh.
    field_.unschedule(KEY_REMOVE_BULLET);
    bulletOn_ = true;
    // Repeating at 10 s; it cancels itself on its first run.
    field_.schedule([this](float dt) { removeBullet(dt); }, BULLET_SECONDS, KEY_REMOVE_BULLET);
}

void PowerUpState::removeBullet(float) {
    bulletOn_ = false;
    field_.unschedule(KEY_REMOVE_BULLET);
}

void PowerUpState::endBallEffect() {
    if (!ballEffectAction_) return;
    field_.stopAction(ballEffectAction_.get());
    ballEffectAction_ = nullptr;
}

void PowerUpState::endAll() {
    removeMagnet(0.0f);
    removeBullet(0.0f);
    endBallEffect();
}

void PowerUpState::BanDan() {
    if (!field_.paddle) return;
    engine::Sprite* bullet = engine::Sprite::createWithSpriteFrameName(BULLET_FRAME);
    if (!bullet) return;
    // The body in the bullet's own units; the engine applies the scale.
    const float s = field_.gameManager->getVisibleSize().width / CommonBase::DESIGN_SIZE.width;
    bullet->setScale(s);
    auto* body = engine::PhysicsBody::createBox(bullet->getContentSize(), kPieceSurface);
    body->setDynamic(true);
    body->setMass(1.0f);
    body->setCategoryBitmask(BALL_CATEGORY_MASK);
    body->setCollisionBitmask(BALL_COLLISION_MASK);
    body->setContactTestBitmask(CONTACT_TEST_MASK);
    bullet->setPhysicsBody(body);
    bullet->setTag(TAG_BULLET);
    // Clear above the paddle.
    const engine::Vec2 p = field_.paddle->getPosition();
    const float y = p.y + field_.paddle->getContentSize().height * field_.paddle->getScaleY() +
                    bullet->getContentSize().height * s;
    bullet->setPosition(p.x, y);
    // Among the falling pieces, above the paddle.
    field_.addChild(bullet, Z_BULLET);
    // One visible height in 2 s.
    const float h = field_.gameManager->getVisibleSize().height;
    bullet->runAction(
        engine::MoveTo::create(BULLET_CLIMB_SECONDS * (h - y) / h, engine::Vec2(p.x, h)));
}

void PowerUpState::BombAction() {
    // The field stops updating; every timed effect ends.
    field_.unscheduleUpdate();
    endAll();
    // The paddle blows up.
    if (field_.paddle) {
        if (engine::ParticleSystem* blast = field_.feedback_.createEffectWithId(EFFECT_BOMB)) {
            blast->setPosition(field_.paddle->getPosition());
            blast->setAutoRemoveOnFinish(true);
            field_.addChild(blast, field_.paddle->getLocalZOrder());
        }
        field_.paddle->removeFromParentAndCleanup(true);
        field_.paddle = nullptr;
    }
    for (const engine::RefPtr<MyBall>& ball : field_.balls) ball->removeFromParentAndCleanup(true);
    field_.balls.clear();
    field_.heldBalls.clear();
    field_.feedback_.shakeField();
    // A spare life brings a new paddle and ball after a pause; none ends the game.
    if (field_.results_.lives_ > 0) {
        --field_.results_.lives_;
        ++field_.results_.stats_.livesLost;
        field_.results_.updateLife();
        field_.runAction(engine::Sequence::create(
            {engine::DelayTime::create(BOMB_PAUSE_SECONDS), engine::CallFunc::create([this] {
                 field_.drawPaddle();
                 field_.setup_.setLimitMovePaddle();
                 field_.drawBall();
                 field_.scheduleUpdate();
             })}));
    } else {
        field_.results_.updateLife();
        field_.runAction(engine::Sequence::create(
            {engine::DelayTime::create(BOMB_PAUSE_SECONDS),
             engine::CallFunc::create([this] { field_.results_.GameOver(); })}));
    }
}
