/*
 * Turns a loaded layout layer into a field of bricks that balls can hit, and keeps the count of
 * those still to break. The layer is set first, then adoptBricks walks its children, scales each
 * to the screen, gives it a static body by its shape and adds the breakable ones to the count.
 * That count adds up across layers until removeLayer sets it back.
 */
#include "play/BrickField.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/physics/Physics.h"
#include "game/CommonBase.h"
#include "game/GameManager.h"
#include "pieces/Tags.h"
#include "play/PlayConstants.h"

using namespace play;

namespace {

float widthFactor() {
    return GameManager::sharedGameManager()->getVisibleSize().width / CommonBase::DESIGN_SIZE.width;
}
float heightFactor() {
    return GameManager::sharedGameManager()->getVisibleSize().height /
           CommonBase::DESIGN_SIZE.height;
}

// Static bodies of bricks and shield pieces: elastic, no friction.
constexpr engine::PhysicsMaterial kHardSurface{1.0f, 1.0f, 0.0f};

}  // namespace

// The caller passes the count to go back to, since adoptBricks only adds: a layout that is given
// up must not leave its bricks in the total.
void BrickField::removeLayer(int left) {
    if (layer_) layer_->removeFromParentAndCleanup(true);
    layer_ = nullptr;
    left_ = left;
}

void BrickField::adoptBricks() {
    if (!layer_) {
        engine::log("Brick Layer is Nullptr");
        return;
    }
    for (engine::Node* child : layer_->getChildren()) {
        // A child that is not adopted stays in the layer but has no body and is not counted.
        if (!pieces::adopt(child)) {
            engine::log("layout: '%s' is not a brick's name; it gets no body",
                        child->getName().c_str());
            continue;
        }
        const pieces::BrickLook& look = *pieces::lookOf(child);
        fixSize(child, look.keepsAspect());
        if (look.round())
            giveCircleBody(child);
        else
            giveBoxBody(child);
        // Grey bricks get a body but no place in the count, so the field can be cleared while they
        // still stand.
        if (!look.grey()) ++left_;
    }
}

void BrickField::fixSize(engine::Node* node, bool uniform) {
    if (!node) return;
    const float sx = node->getScaleX() * widthFactor();
    // With factors 1.5 and 2 and a node scale of 1, a uniform piece becomes 1.5 by 1.5, another
    // 1.5 by 2. A uniform piece loses its own y scale.
    const float sy = uniform ? sx : node->getScaleY() * heightFactor();
    node->setScale(sx, sy);
}

void BrickField::giveBoxBody(engine::Node* node) {
    if (!node) return;
    auto* body = engine::PhysicsBody::createBox(node->getContentSize(), kHardSurface);
    body->setDynamic(false);
    body->setCategoryBitmask(BRICK_MASK);
    body->setCollisionBitmask(BRICK_MASK);
    body->setContactTestBitmask(CONTACT_TEST_MASK);
    node->setPhysicsBody(body);
    node->setTag(TAG_BRICK);
}

void BrickField::giveCircleBody(engine::Node* node) {
    if (!node) return;
    auto* body =
        engine::PhysicsBody::createCircle(node->getContentSize().width * 0.5f, kHardSurface);
    body->setDynamic(false);
    body->setCategoryBitmask(BRICK_MASK);
    body->setCollisionBitmask(BRICK_MASK);
    body->setContactTestBitmask(CONTACT_TEST_MASK);
    node->setRotation(0.0f);
    node->setPhysicsBody(body);
    node->setTag(TAG_BRICK);
}

// Rounds up: 25 bricks give 34 / 10 = 3, and 0 gives 1 through the max.
int BrickField::lastTenthOf(int bricks) { return std::max(1, (bricks + 9) / 10); }
