/*
 * Hands each contact in began_ to the listeners in the order they were added, looking the bodies
 * up again before each call because a callback may remove them.
 */
#include "engine/physics/internal/ContactDelivery.h"

#include <utility>

namespace engine::physics {

void ContactDelivery::addListener(Node* owner, PhysicsWorld::ContactBegin cb) {
    auto shared = std::make_shared<Callback>(std::move(cb));
    Listener l{owner, shared, nullptr, false};
    // The list has only a weak pointer to an owned callback, so the listener ends with its node.
    if (owner)
        owner->keepContactListener(std::move(shared));
    else
        l.held = std::move(shared);
    listeners_.push_back(std::move(l));
}

void ContactDelivery::removeListeners(const Node* owner, bool delivering) {
    for (auto& l : listeners_) {
        if (l.owner != owner) continue;
        // Marked rather than erased, since deliver may be walking the list when a callback gets
        // here.
        l.removed = true;
        listenersRemoved_ = true;
    }
    if (!delivering && listenersRemoved_) tidy();
}

void ContactDelivery::deliver() {
    for (size_t k = 0; k < began_.size(); ++k) {
        // The size is read anew each time, so a listener added by a callback hears this contact
        // too; an index survives the vector's move.
        for (size_t i = 0; i < listeners_.size(); ++i) {
            const Began c = began_[k];
            PhysicsBody::Impl* a = implOf(c.a);
            PhysicsBody::Impl* b = implOf(c.b);
            if (!a || !b) break;  // one of them was removed by an earlier callback
            if (listeners_[i].removed) continue;
            // Held for the call: the callback may clean up the node that owns it.
            const std::shared_ptr<Callback> cb = listeners_[i].cb.lock();
            if (!cb) {
                listenersRemoved_ = true;  // its node is gone
                continue;
            }
            Node* na = a->owner->getNode();
            Node* nb = b->owner->getNode();
            if (!na || !nb) break;
            PhysicsContact contact(na, nb);
            (*cb)(contact);
        }
    }
    began_.clear();
}

void ContactDelivery::tidy() {
    if (!listenersRemoved_) return;
    std::erase_if(listeners_, [](const Listener& l) { return l.removed || l.cb.expired(); });
    listenersRemoved_ = false;
}

}  // namespace engine::physics
