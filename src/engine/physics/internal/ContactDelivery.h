// Engine-private: the contact-begin listeners of a world and the delivery of the contacts
// a step recorded.
//
// A listener belongs to its owner node: the node holds it (Node::keepContactListener) and
// the world only watches it, so a listener never outlives the node it would call into.
// A listener without an owner is held by the world itself. Delivery goes through the
// recorded contacts in the order they began; for each, every listener in the order they
// were added. A body removed by an earlier callback makes every later contact with it
// skipped; listeners added meanwhile hear the contacts that follow, removed ones none.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "engine/physics/internal/BodyImpl.h"

namespace engine::physics {

class ContactDelivery {
public:
    void addListener(Node* owner, PhysicsWorld::ContactBegin cb);
    // Marks the owner's listeners removed; they go at once unless `delivering`.
    void removeListeners(const Node* owner, bool delivering);

    // Records a pair to be delivered after the step, A first.
    void record(b2Body* a, b2Body* b) { began_.push_back({a, b}); }
    void deliver();
    // Drops the listeners removed or gone with their nodes meanwhile.
    void tidy();

private:
    using Callback = PhysicsWorld::ContactBegin;
    struct Listener {
        const Node* owner;  // only compared, never reached for
        std::weak_ptr<Callback> cb;
        std::shared_ptr<Callback> held;  // set only for a listener without an owner
        bool removed;
    };
    struct Began {
        b2Body* a;
        b2Body* b;
    };
    // A deque: a listener that adds another one while it runs stays where it is. Removed
    // ones are only marked while delivering.
    std::deque<Listener> listeners_;
    bool listenersRemoved_ = false;
    std::vector<Began> began_;
};

}  // namespace engine::physics
