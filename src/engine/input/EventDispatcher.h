// EventDispatcher: delivers the one finger and the keys to the running scene's nodes.
// Engine internal; App feeds it, nodes register through Node::addTouchListener and
// Node::setKeyboardEnabled.
//
// Touch priority is the scene graph's: nodes drawn on top are asked first (a node's
// children of z >= 0 lie above it, those of z < 0 below). Touch listeners, enabled buttons
// and swallowing panels are asked in that one order. A claimed touch keeps its targets
// until it ends, even if they move in the tree; targets are held alive meanwhile. A paused
// node's listeners are passed over (they neither claim nor swallow), and a claim whose node
// was paused since hears nothing until the node is resumed.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/input/Input.h"

namespace engine {

class Node;

class EventDispatcher {
public:
    static EventDispatcher& instance();

    void addTouchListener(Node* node, const TouchListener& listener);
    void removeTouchListeners(Node* node);
    bool hasTouchListeners(const Node* node) const { return listeners_.count(node) != 0; }
    void forget(Node* node) { removeTouchListeners(node); }

    // Locations in world design points.
    void touchBegan(Node* root, const Vec2& location);
    void touchMoved(const Vec2& location);
    void touchEnded(const Vec2& location);
    // Forgets the current touch without ending it (a scene change took over, the keys'
    // drag was let go): no end reaches its targets; a listener with onTouchCancelled, still
    // running and not paused, hears that instead.
    void dropTouch();
    bool isTouchClaimed() const { return !claims_.empty(); }
    // A touch that goes straight to `node`'s own listeners (no hit test, no buttons): the
    // keyboard's finger. With `followingKeysOnly`, only listeners marked followsKeys are
    // asked. True when one claimed it.
    bool touchBeganOn(Node* node, const Vec2& location, bool followingKeysOnly);
    // The first of `node`'s listeners marked followsKeys, or nullptr.
    const TouchListener* listenerFollowingKeys(const Node* node) const;

    // Key events go only to the topmost running node that enabled them.
    void keyPressed(Node* root, KeyCode key);
    void keyReleased(Node* root, KeyCode key);
    Node* topmostKeyNode(Node* root) const;

    void clear();

private:
    struct Entry {
        uint64_t id;
        TouchListener listener;
    };
    struct Claim {
        RefPtr<Node> node;
        uint64_t listenerId;  // 0: a button
    };

    const TouchListener* findListener(const Node* node, uint64_t id) const;
    void collect(Node* node, std::vector<Node*>& out) const;

    std::unordered_map<const Node*, std::vector<Entry>> listeners_;
    std::vector<Claim> claims_;
    uint64_t nextId_ = 1;
    Vec2 start_, previous_;
};

}  // namespace engine
