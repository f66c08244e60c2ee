/*
 * Routes a single touch and the key events to scene nodes. touchBegan or touchBeganOn starts a
 * touch and records its takers in claims_; touchMoved and touchEnded then go to those claims
 * without a new search, and touchEnded or dropTouch empties the list. Callbacks may change
 * listeners_ and claims_ while they run, so the loops walk copies, look each listener up again by
 * id and call a copy of its function.
 */
#include "engine/input/EventDispatcher.h"

#include "engine/core/Node.h"
#include "engine/render/Widgets.h"

namespace engine {

EventDispatcher& EventDispatcher::instance() {
    static EventDispatcher dispatcher;
    return dispatcher;
}

void EventDispatcher::addTouchListener(Node* node, const TouchListener& listener) {
    // Ids count up from 1 and are not reused, so 0 stays free to mark a button, and a listener
    // added later is not mistaken for a removed one that held a claim.
    listeners_[node].push_back({nextId_++, listener});
}

void EventDispatcher::removeTouchListeners(Node* node) { listeners_.erase(node); }

// The pointer leads into the node's vector, so it holds only until that node's listeners change;
// nullptr means the listener has gone.
const TouchListener* EventDispatcher::findListener(const Node* node, uint64_t id) const {
    auto it = listeners_.find(node);
    if (it == listeners_.end()) return nullptr;
    for (const Entry& e : it->second) {
        if (e.id == id) return &e.listener;
    }
    return nullptr;
}

// Draw order: children below (z < 0), the node, children above.
void EventDispatcher::collect(Node* node, std::vector<Node*>& out) const {
    // Relies on children with negative z coming first in the list. Children A (-1), B (0) and C
    // (2) of N give A, N, B, C; touchBegan walks this backwards and asks C first.
    const std::vector<Node*>& children = node->getChildren();
    size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) collect(children[i], out);
    out.push_back(node);
    for (; i < children.size(); ++i) collect(children[i], out);
}

void EventDispatcher::touchBegan(Node* root, const Vec2& location) {
    // Claims left from an earlier touch are dropped here without a callback.
    claims_.clear();
    if (!root) return;
    start_ = previous_ = location;
    Touch touch(location, location, location);

    std::vector<Node*> order;
    collect(root, order);
    // References are taken before the first callback runs, since a callback may remove nodes
    // further down the list and so free them.
    std::vector<RefPtr<Node>> candidates;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        Node* n = *it;
        if (listeners_.count(n) || dynamic_cast<Button*>(n) || dynamic_cast<Panel*>(n))
            candidates.emplace_back(n);
    }

    for (const RefPtr<Node>& candidate : candidates) {
        Node* n = candidate.get();
        if (!n->isRunning()) continue;  // removed by an earlier callback
        if (auto* button = dynamic_cast<Button*>(n)) {
            // A button that is disabled or not under the touch falls through to the touch
            // listeners registered on the same node.
            if (button->isEnabled() && button->hitTest(location)) {
                // The claim is stored before the button hears of it, so isTouchClaimed is already
                // true inside its callback.
                claims_.push_back({candidate, 0});
                button->dispatchTouch(Button::TouchEventType::Began, true);
                return;
            }
        } else if (auto* panel = dynamic_cast<Panel*>(n)) {
            // The panel ends the search without a claim, so the moves and the end of this touch
            // reach no one. Its own listeners are not asked either.
            if (panel->isSwallowTouches() && panel->hitTest(location)) return;
        }
        auto it = listeners_.find(n);
        // A paused node's listeners neither hear nor swallow the touch.
        if (it == listeners_.end() || n->isPaused()) continue;
        // Callbacks may add or remove listeners: ask a copy of the ids.
        std::vector<uint64_t> ids;
        for (const Entry& e : it->second) ids.push_back(e.id);
        for (uint64_t id : ids) {
            const TouchListener* l = findListener(n, id);
            if (!l || !l->onTouchBegan) continue;
            // Read before the call, because l may dangle once the callback has changed the
            // listeners.
            const bool swallow = l->swallowTouches;
            const auto began = l->onTouchBegan;  // the listener may be removed while it runs
            if (!began(&touch)) continue;
            claims_.push_back({candidate, id});
            if (swallow) return;
        }
    }
}

void EventDispatcher::touchMoved(const Vec2& location) {
    if (claims_.empty()) return;
    // Built before previous_ is updated, so getDelta gives the step since the last event: from
    // (10, 10) to (13, 10) it is (3, 0).
    Touch touch(start_, previous_, location);
    previous_ = location;
    // A callback may empty claims_, for instance through dropTouch, which would break a loop over
    // the member itself.
    const std::vector<Claim> claims = claims_;
    for (const Claim& c : claims) {
        // A node that has left the scene hears no more of the touch: the claim keeps it
        // alive, but what its callbacks reach into (its screen, its popup) may be gone.
        if (!c.node->isRunning()) continue;
        if (c.listenerId == 0) {
            // The static_cast holds because listenerId 0 is stored only for a node that touchBegan
            // found to be a Button.
            auto* button = static_cast<Button*>(c.node.get());
            button->dispatchTouch(Button::TouchEventType::Moved, button->hitTest(location));
        } else if (c.node->isPaused()) {
            continue;  // paused since it claimed the touch: it hears the rest once resumed
        } else if (const TouchListener* l = findListener(c.node.get(), c.listenerId)) {
            if (l->onTouchMoved) {
                const auto moved = l->onTouchMoved;
                moved(&touch);
            }
        }
    }
}

void EventDispatcher::touchEnded(const Vec2& location) {
    if (claims_.empty()) return;
    Touch touch(start_, previous_, location);
    previous_ = location;
    std::vector<Claim> claims;
    // Emptied before the callbacks run, so they see no claimed touch, and a touch one of them
    // starts keeps its claims.
    claims.swap(claims_);
    for (const Claim& c : claims) {
        if (!c.node->isRunning()) continue;  // it left the scene (see touchMoved)
        if (c.listenerId == 0) {
            auto* button = static_cast<Button*>(c.node.get());
            const bool inside = button->hitTest(location);
            // Lifting the finger outside the button cancels the press instead of completing it.
            button->dispatchTouch(
                inside ? Button::TouchEventType::Ended : Button::TouchEventType::Canceled, inside);
        } else if (c.node->isPaused()) {
            continue;  // paused since it claimed the touch: the end is lost
        } else if (const TouchListener* l = findListener(c.node.get(), c.listenerId)) {
            if (l->onTouchEnded) {
                const auto ended = l->onTouchEnded;
                ended(&touch);
            }
        }
    }
}

bool EventDispatcher::touchBeganOn(Node* node, const Vec2& location, bool followingKeysOnly) {
    // Earlier claims are gone even when this returns false.
    claims_.clear();
    if (!node || !node->isRunning() || node->isPaused()) return false;
    auto it = listeners_.find(node);
    if (it == listeners_.end()) return false;
    start_ = previous_ = location;
    Touch touch(location, location, location);
    RefPtr<Node> keep(node);
    std::vector<uint64_t> ids;
    for (const Entry& e : it->second) {
        if (!followingKeysOnly || e.listener.followsKeys) ids.push_back(e.id);
    }
    for (uint64_t id : ids) {
        const TouchListener* l = findListener(node, id);
        if (!l || !l->onTouchBegan) continue;
        const auto began = l->onTouchBegan;
        if (!began(&touch)) continue;
        claims_.push_back({keep, id});
        // The first listener to claim ends the search, whatever its swallowTouches says.
        return true;
    }
    return false;
}

// The result points into the listener list: use it before that list changes.
const TouchListener* EventDispatcher::listenerFollowingKeys(const Node* node) const {
    auto it = listeners_.find(node);
    if (it == listeners_.end()) return nullptr;
    for (const Entry& e : it->second) {
        if (e.listener.followsKeys) return &e.listener;
    }
    return nullptr;
}

void EventDispatcher::dropTouch() {
    // No end (nothing launches), but a listener that asks is told the touch is gone.
    std::vector<Claim> claims;
    claims.swap(claims_);
    // No new location is known here, so the last one stands in for it and getDelta is zero.
    Touch touch(start_, previous_, previous_);
    for (const Claim& c : claims) {
        if (c.listenerId == 0 || !c.node->isRunning() || c.node->isPaused()) continue;
        if (const TouchListener* l = findListener(c.node.get(), c.listenerId)) {
            if (l->onTouchCancelled) {
                const auto cancelled = l->onTouchCancelled;
                cancelled(&touch);
            }
        }
    }
}

// Walks the draw order backwards. A paused node still qualifies, as only isKeyboardEnabled and
// isRunning are tested.
Node* EventDispatcher::topmostKeyNode(Node* root) const {
    if (!root) return nullptr;
    std::vector<Node*> order;
    collect(root, order);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        if ((*it)->isKeyboardEnabled() && (*it)->isRunning()) return *it;
    }
    return nullptr;
}

void EventDispatcher::keyPressed(Node* root, KeyCode key) {
    if (Node* n = topmostKeyNode(root)) {
        // The handler may take its own node out of the scene; this reference keeps the node alive
        // until the handler returns.
        RefPtr<Node> keep(n);
        n->onKeyPressed(key);
    }
}

void EventDispatcher::keyReleased(Node* root, KeyCode key) {
    // The node is looked up afresh, so a release can reach a different node than the press did if
    // the scene changed in between.
    if (Node* n = topmostKeyNode(root)) {
        RefPtr<Node> keep(n);
        n->onKeyReleased(key);
    }
}

// Tells no listener. nextId_ is left as it is, so ids stay unique across a clear.
void EventDispatcher::clear() {
    claims_.clear();
    listeners_.clear();
}

}  // namespace engine
