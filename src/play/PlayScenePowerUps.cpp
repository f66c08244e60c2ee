// PlayScene: the drop roll, the starting items and the effect of every item.
#include <algorithm>

#include "engine/Action.h"
#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/Particles.h"
#include "engine/Physics.h"
#include "engine/Random.h"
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

// -- drops and starting items --------------------------------------------------------------

void PlayScene::randomItem(const engine::Vec2& position) {
    if (!GameOptions::instance().drops) return;
    // The two rolls.
    const int kind = rollItemKind();
    if (kind == ITEM_NONE) return;
    // The item falls from the brick's place.
    dropItem(kind, position);
}

int PlayScene::rollItemKind() {
    // The first roll.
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

bool PlayScene::dropItem(int kind, const engine::Vec2& p) {
    const ItemKindRow* row = findItemKind(kind);
    ItemTemplate* item = row ? row->create() : nullptr;
    if (!item) return false;
    // Placed among the falling pieces.
    item->setPosition(p);
    addChild(item, Z_ITEM);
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
    const float h = gameManager->getVisibleSize().height;
    item->runAction(engine::Sequence::create(
        {engine::MoveTo::create(p.y / h * ITEM_FALL_SECONDS, engine::Vec2(p.x, 0.0f)),
         engine::RemoveSelf::create(true)}));
    ++stats.itemsDropped[itemKindName(kind)];
    return true;
}

void PlayScene::actionFirstItem() {
    // A copy of the starting items.
    const std::vector<int> items = gameManager->getFirstitem();
    // Each as if it had been caught.
    for (int kind : items) BadleColision(kind, nullptr);
    // Only the first release of a level finds them; they are no longer owed.
    gameManager->setFirstitem({});
    gameManager->clearPaidItems();
}

// -- magnet, coin, three balls, paddle sizes, ball states ----------------------------------

void PlayScene::MagnetAction(const float& duration) {
    engine::log("setMagnet");
    // The magnet look.
    if (paddle) paddle->MagnetPaddle();
    // A magnet caught again starts its time afresh.
    unschedule(KEY_REMOVE_MAGNET);
    magnetOn = true;
    // Repeating at that interval; it cancels itself on its first run.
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
    // No ball, nothing to split.
    if (balls.empty()) return;
    // The first ball is the one split.
    engine::RefPtr<MyBall> first = balls.front();
    const engine::Vec2 p = first->getPosition();
    // Two copies of it.
    engine::RefPtr<MyBall> left = MyBall::clone(first.get());
    engine::RefPtr<MyBall> right = MyBall::clone(first.get());
    if (!left || !right) return;
    // At its place.
    left->setPosition(p);
    right->setPosition(p);
    addChild(left.get(), Z_BALL);
    addChild(right.get(), Z_SECOND_CLONE);
    // Only a flying source launches its clones.
    left->resumeFly(LAUNCH_LEFT);
    right->resumeFly(LAUNCH_RIGHT);
    // Both are balls in play.
    balls.push_back(left);
    balls.push_back(right);
    // Copies of a resting ball rest on the paddle too.
    if (!first->getFlyStatus()) {
        heldBalls.push_back(left);
        heldBalls.push_back(right);
    }
    // The source's state.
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
    // One restore is shared by the three effects: the latest catch counts.
    if (ballEffectAction) {
        stopAction(ballEffectAction.get());
        ballEffectAction = nullptr;
    }
    // The balls in play now.
    const std::vector<engine::RefPtr<MyBall>> inPlay = balls;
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
             ballEffectAction = nullptr;
             normalBall();
         })});
    ballEffectAction = restore;
    runAction(restore);
}

// -- shield, life, bullets, bomb -----------------------------------------------------------

void PlayScene::ScurityAction() {
    // A new shield replaces the old one whole.
    if (engine::Node* old = getChildByName(SHIELD_NAME)) old->removeFromParentAndCleanup(true);
    // The shield layout.
    engine::Node* shield = engine::LayoutLoader::createNode(SHIELD_LAYOUT);
    if (!shield) return;  // the loader has logged the file and the problem
    // Laid over the visible area.
    shield->setAnchorPoint(engine::Vec2(0.0f, 0.0f));
    shield->setContentSize(gameManager->getVisibleSize());
    engine::doLayout(shield);
    shield->setPosition(gameManager->getOrigin());
    shield->setName(SHIELD_NAME);
    // Each piece sized and given its body.
    for (engine::Node* piece : shield->getChildren()) {
        fixSize(piece, false);
        setBrickBodyPhysics(piece);
        piece->setTag(TAG_SHIELD);
    }
    addChild(shield, Z_SHIELD);
}

void PlayScene::LifeAction() {
    if (lives >= MAX_SPARE_LIVES) return;
    ++lives;
    updateLife();
}

void PlayScene::BulletAction() {
    // The bullet look.
    if (paddle) paddle->BulletPaddle();
    // Bullets caught again start their time afresh.
    unschedule(KEY_REMOVE_BULLET);
    bulletOn = true;
    // Repeating at 10 s; it cancels itself on its first run.
    schedule([this](float dt) { removeBullet(dt); }, BULLET_SECONDS, KEY_REMOVE_BULLET);
}

void PlayScene::removeBullet(float) {
    bulletOn = false;
    unschedule(KEY_REMOVE_BULLET);
}

void PlayScene::BanDan() {
    if (!paddle) return;
    // The bullet picture.
    engine::Sprite* bullet = engine::Sprite::createWithSpriteFrameName(BULLET_FRAME);
    if (!bullet) return;
    // The body in the bullet's own units; the engine applies the scale.
    const float s = gameManager->getVisibleSize().width / CommonBase::DESIGN_SIZE.width;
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
    const engine::Vec2 p = paddle->getPosition();
    const float y = p.y + paddle->getContentSize().height * paddle->getScaleY() +
                    bullet->getContentSize().height * s;
    bullet->setPosition(p.x, y);
    // Among the falling pieces, above the paddle.
    addChild(bullet, Z_BULLET);
    // One visible height in 2 s.
    const float h = gameManager->getVisibleSize().height;
    bullet->runAction(
        engine::MoveTo::create(BULLET_CLIMB_SECONDS * (h - y) / h, engine::Vec2(p.x, h)));
}

void PlayScene::BombAction() {
    // The field stops updating.
    unscheduleUpdate();
    // The magnet and the bullets end.
    removeMagnet(0.0f);
    removeBullet(0.0f);
    // A running ball effect ends.
    if (ballEffectAction) {
        stopAction(ballEffectAction.get());
        ballEffectAction = nullptr;
    }
    // The paddle blows up.
    if (paddle) {
        if (engine::ParticleSystem* blast = createEffectWithId(EFFECT_BOMB)) {
            blast->setPosition(paddle->getPosition());
            blast->setAutoRemoveOnFinish(true);
            addChild(blast, paddle->getLocalZOrder());
        }
        paddle->removeFromParentAndCleanup(true);
        paddle = nullptr;
    }
    // Every ball goes.
    for (const engine::RefPtr<MyBall>& ball : balls) ball->removeFromParentAndCleanup(true);
    balls.clear();
    heldBalls.clear();
    shakeField();
    // A spare life brings a new paddle and ball after a pause; none ends the game.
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
