/*
 * Builds the scene tree and keeps what hangs on it in step: transforms, the running state, physics
 * bodies, timers and touch listeners. Adding a child links it first, then registers the bodies of
 * its subtree and, under a running parent, starts it; removal stops it first and ends by leaving
 * the reference to the pool. Transforms are worked out from the parent chain on request, while the
 * child order is sorted lazily. Timers, actions and touches go to the shared Scheduler and
 * EventDispatcher, which the destructor tells to forget the node.
 */
#include "engine/core/Node.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Action.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Scheduler.h"
#include "engine/input/EventDispatcher.h"
#include "engine/physics/Physics.h"

namespace engine {

namespace {

uint64_t nextOrderOfArrival() {
    static uint64_t counter = 0;
    return ++counter;
}

// Null when the topmost ancestor is not a scene, so callers skip the physics for a detached
// subtree.
PhysicsWorld* worldOf(const Node* node) {
    Scene* scene = node->getScene();
    return scene ? scene->getPhysicsWorld() : nullptr;
}

// One addChild can bring in a whole subtree, so the descendants' bodies are registered too.
void addBodies(Node* node, PhysicsWorld* world) {
    if (PhysicsBody* body = node->getPhysicsBody()) world->addBody(body);
    for (Node* child : node->getChildren()) addBodies(child, world);
}

void removeBodies(Node* node, PhysicsWorld* world) {
    if (PhysicsBody* body = node->getPhysicsBody()) world->removeBody(body);
    for (Node* child : node->getChildren()) removeBodies(child, world);
}

Node::Transform multiply(const Node::Transform& m, const Node::Transform& n) {
    // (m * n)(p) = m(n(p))
    Node::Transform r;
    r.a = m.a * n.a + m.c * n.b;
    r.b = m.b * n.a + m.d * n.b;
    r.c = m.a * n.c + m.c * n.d;
    r.d = m.b * n.c + m.d * n.d;
    r.tx = m.a * n.tx + m.c * n.ty + m.tx;
    r.ty = m.b * n.tx + m.d * n.ty + m.ty;
    return r;
}

Vec2 apply(const Node::Transform& t, const Vec2& p) {
    return {t.a * p.x + t.c * p.y + t.tx, t.b * p.x + t.d * p.y + t.ty};
}

// All four corners are needed, since rotation or a negative scale can make any of them the extreme
// one. A 10 x 20 box turned 90 degrees about its origin gives x 0, y -10, width 20, height 10.
Rect boundsOf(const Node::Transform& t, const Size& s) {
    const Vec2 corners[4] = {apply(t, {0, 0}), apply(t, {s.width, 0}), apply(t, {0, s.height}),
                             apply(t, {s.width, s.height})};
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Vec2& c : corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

}  // namespace

Node* Node::create() {
    auto* n = new Node();
    n->autorelease();
    return n;
}

Node::Node() : orderOfArrival_(nextOrderOfArrival()) {}

Node::~Node() {
    Scheduler::instance().forget(this);
    EventDispatcher::instance().forget(this);
    for (Node* child : children_) {
        // A child may outlive this node if someone else retains it, so its parent pointer is
        // cleared before the reference is given up.
        child->parent_ = nullptr;
        child->release();
    }
    children_.clear();
    if (body_) {
        body_->attachTo(nullptr);
        body_->release();
        body_ = nullptr;
    }
}

// -- geometry ----------------------------------------------------------------------------

void Node::setPosition(const Vec2& p) { position_ = p; }

void Node::setAnchorPoint(const Vec2& a) { anchor_ = a; }

void Node::setContentSize(const Size& s) { contentSize_ = s; }

void Node::setScale(float sx, float sy) {
    scaleX_ = sx;
    scaleY_ = sy;
}

float Node::getScale() const {
    assert(scaleX_ == scaleY_ && "getScale() of a node scaled differently in x and y");
    return scaleX_;
}

void Node::setRotation(float degrees) { rotation_ = degrees; }

Node::Transform Node::nodeToParentTransform() const {
    // translate(position) * rotate(clockwise) * scale * translate(-anchor in points)
    const float rad = rotation_ * std::numbers::pi_v<float> / 180.0f;
    const float cs = rotation_ == 0.0f ? 1.0f : std::cos(rad);
    const float sn = rotation_ == 0.0f ? 0.0f : std::sin(rad);
    Transform t;
    t.a = cs * scaleX_;
    // Minus here makes a positive angle clockwise with y up: at 90 degrees (1, 0) goes to (0, -1).
    t.b = -sn * scaleX_;
    t.c = sn * scaleY_;
    t.d = cs * scaleY_;
    const float ax = anchor_.x * contentSize_.width, ay = anchor_.y * contentSize_.height;
    // Chosen so that the anchor lands on the position. Size 100 x 50, anchor (0.5, 0.5), scale 2
    // and position (200, 100) give tx = 200 - 2 * 50 = 100 and ty = 100 - 2 * 25 = 50.
    t.tx = position_.x - (t.a * ax + t.c * ay);
    t.ty = position_.y - (t.b * ax + t.d * ay);
    return t;
}

Node::Transform Node::nodeToWorldTransform() const {
    Transform t = nodeToParentTransform();
    // Each ancestor is multiplied in on the left, so a point passes through the node's own
    // transform first and the root's last.
    for (const Node* p = parent_; p; p = p->parent_) t = multiply(p->nodeToParentTransform(), t);
    return t;
}

Vec2 Node::convertToWorldSpace(const Vec2& local) const {
    return apply(nodeToWorldTransform(), local);
}

Vec2 Node::convertToNodeSpace(const Vec2& world) const {
    const Transform t = nodeToWorldTransform();
    const float det = t.a * t.d - t.b * t.c;
    // A scale of 0 flattens the node and leaves no inverse; a default point is returned instead of
    // dividing by zero.
    if (det == 0.0f) return {};
    const float x = world.x - t.tx, y = world.y - t.ty;
    return {(t.d * x - t.c * y) / det, (-t.b * x + t.a * y) / det};
}

Vec2 Node::getWorldPosition() const {
    return convertToWorldSpace({anchor_.x * contentSize_.width, anchor_.y * contentSize_.height});
}

Rect Node::getWorldBoundingBox() const { return boundsOf(nodeToWorldTransform(), contentSize_); }

Rect Node::getBoundingBox() const { return boundsOf(nodeToParentTransform(), contentSize_); }

// -- tree --------------------------------------------------------------------------------

void Node::setLocalZOrder(int z) {
    if (z == localZ_) return;
    localZ_ = z;
    // Only marks the parent's list; the next getChildren() sorts it, so many changes in a row cost
    // one sort.
    if (parent_) parent_->childrenSorted_ = false;
}

void Node::addChild(Node* child) { addChild(child, child ? child->localZ_ : 0); }

void Node::addChild(Node* child, int localZ, int tag) {
    if (!child) return;
    child->tag_ = tag;
    addChild(child, localZ);
}

void Node::addChild(Node* child, int localZ, const std::string& name) {
    if (!child) return;
    child->name_ = name;
    addChild(child, localZ);
}

void Node::addChild(Node* child, int localZ) {
    if (!child) return;
    if (child->parent_) {
        assert(false && "addChild: the node already has a parent");
        log("node: addChild of a node that already has a parent; ignored");
        return;
    }
    if (child == this) return;
    // Retained and linked before the hooks run, so onEnter() already sees its parent and scene.
    child->retain();
    child->parent_ = this;
    child->localZ_ = localZ;
    // A fresh number at each adding puts a child that comes back after its siblings of equal z.
    child->orderOfArrival_ = nextOrderOfArrival();
    children_.push_back(child);
    childrenSorted_ = false;
    // Bodies join as soon as the tree hangs under a scene with a world, while onEnter() waits for
    // a running parent.
    if (PhysicsWorld* world = worldOf(this)) addBodies(child, world);
    if (running_) child->onEnter();
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (parent_) parent_->removeChild(this, cleanup);
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child || child->parent_ != this) return;
    // Exit and clean-up run while the parent link still stands, because cleanup() finds the
    // physics world through it.
    if (child->running_) child->onExit();
    if (cleanup) child->cleanup();
    if (child->parent_ != this) return;  // a hook moved it meanwhile
    // Needed above all without clean-up, where the bodies of the subtree are still in the world.
    if (PhysicsWorld* world = worldOf(this)) removeBodies(child, world);
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it != children_.end()) children_.erase(it);
    child->parent_ = nullptr;
    // The parent's reference goes to the pool: a node removed under a running callback
    // stays valid until the frame ends.
    child->autorelease();
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    // removeChild() erases from children_, so the walk goes over a copy.
    const std::vector<Node*> children = children_;
    for (Node* child : children) removeChild(child, cleanup);
}

Node* Node::getChildByName(const std::string& name) const {
    for (Node* child : getChildren()) {
        if (child->name_ == name) return child;
    }
    return nullptr;
}

Node* Node::getChildByTag(int tag) const {
    for (Node* child : getChildren()) {
        if (child->tag_ == tag) return child;
    }
    return nullptr;
}

// Sorts only when marked as unsorted, which is why the list is mutable. Arrival numbers differ, so
// equal z needs no stable sort: (z 0, no. 5), (z 0, no. 3), (z -1, no. 9) come out as 9, 3, 5.
const std::vector<Node*>& Node::getChildren() const {
    if (!childrenSorted_) {
        std::sort(children_.begin(), children_.end(), [](const Node* a, const Node* b) {
            if (a->localZ_ != b->localZ_) return a->localZ_ < b->localZ_;
            return a->orderOfArrival_ < b->orderOfArrival_;
        });
        childrenSorted_ = true;
    }
    return children_;
}

Scene* Node::getScene() const {
    const Node* root = this;
    while (root->parent_) root = root->parent_;
    // The root counts only if it is a Scene; a scene asked for its own scene gets itself.
    return dynamic_cast<Scene*>(const_cast<Node*>(root));
}

// -- time --------------------------------------------------------------------------------

void Node::scheduleUpdate() { Scheduler::instance().scheduleUpdate(this); }

void Node::unscheduleUpdate() { Scheduler::instance().unscheduleUpdate(this); }

void Node::update(float) {}

void Node::schedule(TimerCallback cb, float interval, const std::string& key) {
    Scheduler::instance().schedule(this, std::move(cb), interval, false, key);
}

void Node::scheduleOnce(TimerCallback cb, float delay, const std::string& key) {
    // `true` marks a one-shot timer, with the delay passed in place of the interval.
    Scheduler::instance().schedule(this, std::move(cb), delay, true, key);
}

void Node::unschedule(const std::string& key) { Scheduler::instance().unschedule(this, key); }

bool Node::isScheduled(const std::string& key) const {
    return Scheduler::instance().isScheduled(this, key);
}

void Node::unscheduleAllCallbacks() { Scheduler::instance().unscheduleAll(this); }

Action* Node::runAction(Action* action) {
    if (!action) return nullptr;
    Scheduler::instance().addAction(this, action);
    return action;
}

void Node::stopAction(Action* action) {
    if (action) Scheduler::instance().removeAction(this, action);
}

void Node::stopActionByTag(int tag) { Scheduler::instance().removeActionByTag(this, tag); }

void Node::stopAllActions() { Scheduler::instance().removeAllActions(this); }

Action* Node::getActionByTag(int tag) const {
    return Scheduler::instance().getActionByTag(this, tag);
}

size_t Node::getNumberOfRunningActions() const { return Scheduler::instance().actionCount(this); }

// Only a flag changes; timers and actions stay registered, so resume() has nothing to restore.
void Node::pause() { paused_ = true; }

void Node::resume() { paused_ = false; }

void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    removeTouchListeners();
    contactListeners_.clear();
    if (PhysicsWorld* world = worldOf(this)) {
        world->removeContactListeners(this);
        // The body only leaves the world here; the node keeps its reference until it is replaced
        // or destroyed.
        if (body_) world->removeBody(body_);
    }
    const std::vector<Node*> children = getChildren();
    for (Node* child : children) child->cleanup();
}

// -- input -------------------------------------------------------------------------------

void Node::addTouchListener(const TouchListener& listener) {
    EventDispatcher::instance().addTouchListener(this, listener);
}

void Node::removeTouchListeners() { EventDispatcher::instance().removeTouchListeners(this); }

void Node::setKeyboardEnabled(bool enabled) { keyboardEnabled_ = enabled; }

void Node::onKeyReleased(KeyCode) {}

void Node::onKeyPressed(KeyCode) {}

// -- physics -----------------------------------------------------------------------------

void Node::setPhysicsBody(PhysicsBody* body) {
    // Without this return, setting the same body again would release it before retaining it, and
    // could free it.
    if (body == body_) return;
    PhysicsWorld* world = worldOf(this);
    if (body_) {
        // The old body leaves the world while still attached, and only then loses its node and the
        // reference.
        if (world) world->removeBody(body_);
        body_->attachTo(nullptr);
        body_->release();
    }
    body_ = body;
    if (body_) {
        body_->retain();
        body_->attachTo(this);
        if (world) world->addBody(body_);
    }
}

void Node::keepContactListener(std::shared_ptr<void> listener) {
    contactListeners_.push_back(std::move(listener));
}

// -- lifecycle ---------------------------------------------------------------------------

void Node::onEnter() {
    // Set before the walk, so a child that a hook adds here is entered by addChild(); the check
    // below then keeps it from entering twice and passes over a child moved elsewhere.
    running_ = true;
    const std::vector<Node*> children = getChildren();
    for (Node* child : children) {
        if (child->parent_ == this && !child->running_) child->onEnter();
    }
}

void Node::onExit() {
    const std::vector<Node*> children = getChildren();
    for (Node* child : children) {
        if (child->parent_ == this && child->running_) child->onExit();
    }
    // Cleared last: the descendants leave while this node still counts as running.
    running_ = false;
}

void Node::setRunningRecursive(bool running) {
    // Acts only on a change, so repeating the same state calls no hook twice.
    if (running && !running_)
        onEnter();
    else if (!running && running_)
        onExit();
}

void Node::draw(Renderer&, const Transform&, uint8_t) {}

}  // namespace engine
