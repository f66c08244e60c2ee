/*
 * Builds the paddle and changes its width and its look, which are kept apart: the width lives in
 * status and the X scale, the look in isMagnet, isBullet and the picture. A width step multiplies
 * the current X scale by a ratio, so the screen factor set at creation survives it. A look sets
 * its flag, shows its frame and starts a tagged timer that ends in normalPaddle.
 */
#include "pieces/Badle.h"

#include "engine/core/Action.h"
#include "engine/physics/Physics.h"
#include "game/CommonBase.h"
#include "game/GameManager.h"
#include "pieces/Tags.h"

Badle* Badle::createItemSprite(const char* frame) {
    auto* paddle = new Badle();
    if (!frame || !paddle->initWithSpriteFrameName(frame)) {
        delete paddle;
        return nullptr;
    }
    // Proportions kept: the width factor on both axes.
    paddle->setScale(GameManager::sharedGameManager()->getVisibleSize().width /
                     CommonBase::DESIGN_SIZE.width);
    // A box of the picture, moved only by the node's position.
    auto* body = engine::PhysicsBody::createBox(paddle->getContentSize(),
                                                engine::PhysicsMaterial{1.0f, 1.0f, 0.0f});
    body->setDynamic(false);
    body->setGravityEnable(false);
    body->setContactTestBitmask(CONTACT_TEST_MASK);
    paddle->setPhysicsBody(body);
    paddle->setTag(TAG_PADDLE);
    paddle->status = PADDLE_NORMAL;
    paddle->isMagnet = false;
    paddle->isBullet = false;
    paddle->autorelease();
    return paddle;
}

// status picks the ratio, so it must match the current scale. At screen factor 0.5 a normal paddle
// goes to 0.5 x 256 / 192 = 0.667; a short one returns to 0.5 first.
void Badle::longBadle() {
    const float s = getScaleX();
    if (status == PADDLE_NORMAL) {
        setScaleX(s * WIDTH_LONG / WIDTH_NORMAL);
        status = PADDLE_LONG;
    } else if (status == PADDLE_SHORT) {
        setScaleX(s * WIDTH_NORMAL / WIDTH_SHORT);
        status = PADDLE_NORMAL;
    }
}

void Badle::shortBadle() {
    const float s = getScaleX();
    if (status == PADDLE_NORMAL) {
        setScaleX(s * WIDTH_SHORT / WIDTH_NORMAL);
        status = PADDLE_SHORT;
    } else if (status == PADDLE_LONG) {
        setScaleX(s * WIDTH_NORMAL / WIDTH_LONG);
        status = PADDLE_NORMAL;
    }
}

void Badle::showPicture(const char* frame) {
    if (engine::Sprite* look = engine::Sprite::createWithSpriteFrameName(frame)) {
        setTexture(look->getTexture());
        setTextureRect(look->getTextureRect());
    }
}

void Badle::showLook(const char* frame, float seconds) {
    showPicture(frame);
    auto* timer = engine::Sequence::create(
        {engine::DelayTime::create(seconds), engine::CallFunc::create([this] { normalPaddle(); })});
    timer->setTag(LOOK_ACTION_TAG);
    runAction(timer);
}

void Badle::MagnetPaddle() {
    // The running look ends at once.
    if (isMagnet || isBullet) {
        // Without this the old timer would cut the new look short: magnet at 0 s, then bullet at
        // 20 s, would end at 25 s, after 5 of its 10 seconds.
        stopActionByTag(LOOK_ACTION_TAG);
        isMagnet = false;
        isBullet = false;
    }
    // The magnet look for a while.
    isMagnet = true;
    showLook(FRAME_MAGNET, MAGNET_LOOK_SECONDS);
}

void Badle::BulletPaddle() {
    if (isMagnet || isBullet) {
        stopActionByTag(LOOK_ACTION_TAG);
        isMagnet = false;
        isBullet = false;
    }
    isBullet = true;
    showLook(FRAME_BULLET, BULLET_LOOK_SECONDS);
}

void Badle::normalPaddle() {
    isMagnet = false;
    isBullet = false;
    showPicture(FRAME_NORMAL);
}
