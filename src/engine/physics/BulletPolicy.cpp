/*
 * Counts dynamic bodies by their category and collision masks, through enlist and delist, so that
 * refresh can make Box2D bullets of just those that could bounce off another counted body.
 */
#include "engine/physics/internal/BulletPolicy.h"

namespace engine::physics {

void BulletPolicy::enlist(PhysicsBody::Impl& p) {
    if (p.counted || !p.body || !p.owner->isDynamic()) return;
    p.counted = true;
    // Copied so that delist lowers the same count even if the body's masks have changed since.
    p.countedCategory = p.owner->getCategoryBitmask();
    p.countedCollision = p.owner->getCollisionBitmask();
    ++kinds_[{p.countedCategory, p.countedCollision}];
    stale_ = true;
}

void BulletPolicy::delist(PhysicsBody::Impl& p) {
    if (!p.counted) return;
    p.counted = false;
    auto it = kinds_.find({p.countedCategory, p.countedCollision});
    if (--it->second == 0) kinds_.erase(it);
    stale_ = true;
}

void BulletPolicy::refresh(const std::vector<PhysicsBody::Impl*>& bodies) {
    stale_ = false;
    for (PhysicsBody::Impl* p : bodies) {
        if (!p->counted) continue;
        const uint32_t cat = p->countedCategory, col = p->countedCollision;
        // A bullet when some other counted body bounces off it: one of another kind, or a
        // second one of its own.
        bool bullet = false;
        for (const auto& [kind, count] : kinds_) {
            const bool same = kind.first == cat && kind.second == col;
            // A body with category 1, collision 2 and one with 2, 1 make each other bullets; a
            // lone body does not match itself.
            if ((same && count < 2) || !(cat & kind.second) || !(kind.first & col)) continue;
            bullet = true;
            break;
        }
        if (p->body->IsBullet() != bullet) p->body->SetBullet(bullet);
    }
}

}  // namespace engine::physics
