// PlayScene: the drop roll, the starting items and the effect of every item.
#include <algorithm>

#include "app/Common.h"
#include "app/GameManager.h"
#include "app/GameOptions.h"
#include "engine/Action.h"
#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/Particles.h"
#include "engine/Physics.h"
#include "engine/Random.h"
#include "pieces/Tags.h"
#include "play/PlayConstants.h"
#include "play/PlayScene.h"
#include "powerups/BigBallItem.h"
#include "powerups/BombItem.h"
#include "powerups/BulletItem.h"
#include "powerups/FastBallItem.h"
#include "powerups/GoldItem.h"
#include "powerups/ItemKinds.h"
#include "powerups/LifeItem.h"
#include "powerups/LongBadleItem.h"
#include "powerups/MagnetItem.h"
#include "powerups/MantaItem.h"
#include "powerups/PowerUpConstants.h"
#include "powerups/ScurityItem.h"
#include "powerups/ShortBadleItem.h"
#include "powerups/SlowBallItem.h"

using namespace play;
using namespace powerups;

namespace {

ItemTemplate* createItemOfKind(int kind) {
    switch (kind) {
        case ITEM_MAGNET: return MagnetItem::createItemSprite();
        case ITEM_MANTA: return MantaItem::createItemSprite();
        case ITEM_LONG_BADLE: return LongBadleItem::createItemSprite();
        case ITEM_SHORT_BADLE: return ShortBadleItem::createItemSprite();
        case ITEM_BIG_BALL: return BigBallItem::createItemSprite();
        case ITEM_FAST_BALL: return FastBallItem::createItemSprite();
        case ITEM_SLOW_BALL: return SlowBallItem::createItemSprite();
        case ITEM_SCURITY: return ScurityItem::createItemSprite();
        case ITEM_LIFE: return LifeItem::createItemSprite();
        case ITEM_GOLD: return GoldItem::createItemSprite();
        case ITEM_BOMB: return BombItem::createItemSprite();
        case ITEM_BULLET: return BulletItem::createItemSprite();
        default: return nullptr;
    }
}

// Falling items and bullets: elastic, no friction, mass 1.
constexpr engine::PhysicsMaterial kPieceSurface{1.0f, 1.0f, 0.0f};

}  // namespace

// -- drops and starting items --------------------------------------------------------------

void PlayScene::randomItem(const engine::Vec2& position) {
    if (!GameOptions::instance().drops) return;
    // 1. - 3.
    const int kind = rollItemKind();
    if (kind == ITEM_NONE) return;
    // 4.
    dropItem(kind, position);
}

int PlayScene::rollItemKind() {
    // 1.
    const int r = engine::randomInt(1, DROP_ROLL_MAX);
    // 2. One roll in five picks from the table.
    if (r == DROP_ROLL_TABLE) return DROP_TABLE[engine::randomInt(0, DROP_TABLE_SIZE - 1)];
    // 3. Otherwise one in four of the rest gives a coin.
    if (engine::randomInt(0, GOLD_ROLL_MAX) == GOLD_ROLL_HIT) return ITEM_GOLD;
    return ITEM_NONE;
}

bool PlayScene::dropItem(int kind, const engine::Vec2& p) {
    ItemTemplate* item = createItemOfKind(kind);
    if (!item) return false;
    // 1. - 2.
    item->setPosition(p);
    addChild(item, Z_ITEM);
    // 3. The body is given in the item's own units; the engine applies its scale, so the
    //    box shows 0.8 of the picture.
    const engine::Size box = item->getContentSize() * ITEM_BODY_SHARE;
    auto* body = engine::PhysicsBody::createBox(box, kPieceSurface);
    body->setDynamic(true);
    body->setMass(1.0f);
    body->setCategoryBitmask(ITEM_CATEGORY_MASK);
    body->setCollisionBitmask(ITEM_COLLISION_MASK);
    body->setContactTestBitmask(CONTACT_TEST_MASK);
    item->setPhysicsBody(body);
    // 4. Straight down at one visible height per 7 s, then gone.
    const float h = gameManager->getVisibleSize().height;
    item->runAction(engine::Sequence::create(
        {engine::MoveTo::create(p.y / h * ITEM_FALL_SECONDS, engine::Vec2(p.x, 0.0f)),
         engine::RemoveSelf::create(true)}));
    ++stats.itemsDropped[itemKindName(kind)];
    return true;
}

void PlayScene::actionFirstItem() {
    // 1.
    const std::vector<int> items = gameManager->getFirstitem();
    // 2. Each as if it had been caught.
    for (int kind : items) BadleColision(kind, nullptr);
    // 3. Only the first release of a level finds them.
    gameManager->setFirstitem({});
}

// -- magnet, coin, three balls, paddle sizes, ball states ----------------------------------

void PlayScene::MagnetAction(const float& duration) {
    // 1.
    engine::log("setMagnet");
    // 2.
    if (paddle) paddle->MagnetPaddle();
    // 3.
    unschedule(KEY_REMOVE_MAGNET);
    // 4.
    magnetOn = true;
    // 5. Repeating at that interval; it cancels itself on its first run.
    schedule([this](float dt) { removeMagnet(dt); }, duration, KEY_REMOVE_MAGNET);
}

void PlayScene::removeMagnet(float) {
    engine::log("remove Magnet");
    magnetOn = false;
    unschedule(KEY_REMOVE_MAGNET);
}

void PlayScene::GoldAction() { gameManager->setGold(gameManager->getGold() + 1); }

void PlayScene::addTrail(MyBall* ball) {
    engine::ParticleSystem* trail = createEffectWithId(EFFECT_BALL_BOOST);
    if (!trail) return;
    const engine::Size size = ball->getContentSize();
    trail->setPosition(engine::Vec2(size.width, size.height) * ball->getScaleX() * 0.5f);
    ball->addChild(trail, Z_BALL_TRAIL);
}

void PlayScene::MantaAction() {
    // 1.
    if (balls.empty()) return;
    // 2.
    engine::RefPtr<MyBall> first = balls.front();
    const engine::Vec2 p = first->getPosition();
    // 3.
    engine::RefPtr<MyBall> left = MyBall::clone(first.get());
    engine::RefPtr<MyBall> right = MyBall::clone(first.get());
    if (!left || !right) return;
    // 4.
    left->setPosition(p);
    right->setPosition(p);
    addChild(left.get(), Z_BALL);
    addChild(right.get(), Z_SECOND_CLONE);
    // 5. Only a flying source launches its clones.
    left->resumeFly(LAUNCH_LEFT);
    right->resumeFly(LAUNCH_RIGHT);
    // 6.
    balls.push_back(left);
    balls.push_back(right);
    // 7.
    if (!first->getFlyStatus()) {
        heldBalls.push_back(left);
        heldBalls.push_back(right);
    }
    // 8. The source's state.
    for (MyBall* clone : {left.get(), right.get()}) {
        switch (first->getBallState()) {
            case BALL_BIG:
                addTrail(clone);
                clone->bigBall();
                break;
            case BALL_FAST: clone->fastBall(); break;
            case BALL_SLOW: clone->slowBall(); break;
            default: break;
        }
    }
}

void PlayScene::LongBadleAction() {
    if (!paddle) return;
    paddle->longBadle();
    setLimitMovePaddle();
}

void PlayScene::ShortBadleAction() {
    if (!paddle) return;
    paddle->shortBadle();
    setLimitMovePaddle();
}

void PlayScene::BigBallAction() { runBallEffect(BALL_BIG); }
void PlayScene::FastBallAction() { runBallEffect(BALL_FAST); }
void PlayScene::SlowBallAction() { runBallEffect(BALL_SLOW); }

void PlayScene::runBallEffect(int state) {
    // 1. One restore is shared by the three effects: the latest catch counts.
    if (ballEffectAction) {
        stopAction(ballEffectAction.get());
        ballEffectAction = nullptr;
    }
    // 2. The balls in play now.
    const std::vector<engine::RefPtr<MyBall>> inPlay = balls;
    for (const engine::RefPtr<MyBall>& ball : inPlay) {
        switch (state) {
            case BALL_BIG:
                addTrail(ball.get());
                ball->bigBall();
                break;
            case BALL_FAST: ball->fastBall(); break;
            case BALL_SLOW: ball->slowBall(); break;
            default: break;
        }
    }
    // 3. Back to normal 25 s later, whichever balls are in play then.
    engine::Action* restore = engine::Sequence::create(
        {engine::DelayTime::create(BALL_EFFECT_SECONDS), engine::CallFunc::create([this] {
             ballEffectAction = nullptr;
             normalBall();
         })});
    ballEffectAction = restore;
    runAction(restore);
}

// -- shield, life, bullets, bomb -----------------------------------------------------------

void PlayScene::ScurityAction() {
    // 1. A new shield replaces the old one whole.
    if (engine::Node* old = getChildByName(SHIELD_NAME)) old->removeFromParentAndCleanup(true);
    // 2.
    engine::Node* shield = engine::LayoutLoader::createNode(SHIELD_LAYOUT);
    if (!shield) return;  // the loader has logged the file and the problem
    // 3.
    shield->setAnchorPoint(engine::Vec2(0.0f, 0.0f));
    shield->setContentSize(gameManager->getVisibleSize());
    engine::doLayout(shield);
    shield->setPosition(gameManager->getOrigin());
    shield->setName(SHIELD_NAME);
    // 4.
    for (engine::Node* piece : shield->getChildren()) {
        fixSize(piece, false);
        setBrickBodyPhysics(piece);
        piece->setTag(TAG_SHIELD);
    }
    // 5.
    addChild(shield, Z_SHIELD);
}

void PlayScene::LifeAction() {
    if (lives >= MAX_SPARE_LIVES) return;
    ++lives;
    updateLife();
}

void PlayScene::BulletAction() {
    // 1.
    if (paddle) paddle->BulletPaddle();
    // 2.
    unschedule(KEY_REMOVE_BULLET);
    // 3.
    bulletOn = true;
    // 4. Repeating at 10 s; it cancels itself on its first run.
    schedule([this](float dt) { removeBullet(dt); }, BULLET_SECONDS, KEY_REMOVE_BULLET);
}

void PlayScene::removeBullet(float) {
    bulletOn = false;
    unschedule(KEY_REMOVE_BULLET);
}

void PlayScene::BanDan() {
    if (!paddle) return;
    // 1.
    engine::Sprite* bullet = engine::Sprite::createWithSpriteFrameName(BULLET_FRAME);
    if (!bullet) return;
    // 2. The body in the bullet's own units; the engine applies the scale.
    const float s = gameManager->getVisibleSize().width / Common::DESIGN_SIZE.width;
    bullet->setScale(s);
    auto* body = engine::PhysicsBody::createBox(bullet->getContentSize(), kPieceSurface);
    body->setDynamic(true);
    body->setMass(1.0f);
    body->setCategoryBitmask(BALL_CATEGORY_MASK);
    body->setCollisionBitmask(BALL_COLLISION_MASK);
    body->setContactTestBitmask(CONTACT_TEST_MASK);
    bullet->setPhysicsBody(body);
    bullet->setTag(TAG_BULLET);
    // 3. Clear above the paddle.
    const engine::Vec2 p = paddle->getPosition();
    const float y = p.y + paddle->getContentSize().height * paddle->getScaleY() +
                    bullet->getContentSize().height * s;
    bullet->setPosition(p.x, y);
    // 4.
    addChild(bullet, Z_BULLET);
    // 5. One visible height in 2 s.
    const float h = gameManager->getVisibleSize().height;
    bullet->runAction(
        engine::MoveTo::create(BULLET_CLIMB_SECONDS * (h - y) / h, engine::Vec2(p.x, h)));
}

void PlayScene::BombAction() {
    // 1.
    unscheduleUpdate();
    // 2.
    removeMagnet(0.0f);
    removeBullet(0.0f);
    // 3.
    if (ballEffectAction) {
        stopAction(ballEffectAction.get());
        ballEffectAction = nullptr;
    }
    // 4. - 5.
    if (paddle) {
        if (engine::ParticleSystem* blast = createEffectWithId(EFFECT_BOMB)) {
            blast->setPosition(paddle->getPosition());
            blast->setAutoRemoveOnFinish(true);
            addChild(blast, paddle->getLocalZOrder());
        }
        paddle->removeFromParentAndCleanup(true);
        paddle = nullptr;
    }
    // 6.
    for (const engine::RefPtr<MyBall>& ball : balls) ball->removeFromParentAndCleanup(true);
    balls.clear();
    heldBalls.clear();
    shakeField();
    // 7. - 8.
    if (lives > 0) {
        --lives;
        ++stats.livesLost;
        updateLife();
        runAction(engine::Sequence::create(
            {engine::DelayTime::create(BOMB_PAUSE_SECONDS), engine::CallFunc::create([this] {
                 drawPaddle();
                 setLimitMovePaddle();
                 drawBall();
                 scheduleUpdate();
             })}));
    } else {
        updateLife();
        runAction(engine::Sequence::create({engine::DelayTime::create(BOMB_PAUSE_SECONDS),
                                            engine::CallFunc::create([this] { GameOver(); })}));
    }
}
