// Node: the element of the scene graph. Everything drawn or scheduled is a node.
//
// Coordinates are design points in the parent's space, origin bottom left, y up. The
// anchor is a fraction of the content size ((0.5, 0.5) is the centre); the node's
// position is where its anchor sits in the parent. Rotation is in degrees, clockwise.
//
// Ownership: a parent retains its children. Removal never frees a node under a running
// callback (see Ref.h). Removing "with clean-up" also stops the node's actions, timers,
// touch and contact listeners, recursively; a physics body of a removed node stops
// taking part in the world at once and is destroyed after the current physics step.
//
// Time: callbacks (update, timers) and actions of a node run only while the node is part
// of the running scene and not paused. Actions and timers started on a node that is not yet
// in the running scene start ticking once it is added. `runAction` never runs anything
// synchronously: an action (even an instant CallFunc) first runs on the next fixed step,
// whether it was started between steps (touch, key, HTTP answer) or inside one (update,
// timer, action, physics contact callback). Timers scheduled inside a step also start
// counting on the next one.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Types.h"

namespace engine {

class Action;
class PhysicsBody;
class Scene;
struct TouchListener;
enum class KeyCode;

class Node : public Ref {
public:
    static Node* create();  // autoreleased
    Node();
    ~Node() override;

    // Which widget or drawable type this is ("node", "sprite", "label", "button", "panel",
    // "color", "particles", "scene"). Used by dumps and scripts.
    virtual const char* typeName() const { return "node"; }

    // -- geometry --------------------------------------------------------------------
    virtual void setPosition(const Vec2& p);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return position_; }
    void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
    void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }

    void setAnchorPoint(const Vec2& a);
    const Vec2& getAnchorPoint() const { return anchor_; }

    virtual void setContentSize(const Size& s);
    const Size& getContentSize() const { return contentSize_; }

    void setScale(float s) { setScale(s, s); }
    virtual void setScale(float sx, float sy);
    void setScaleX(float sx) { setScale(sx, scaleY_); }
    void setScaleY(float sy) { setScale(scaleX_, sy); }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    // Uniform scale; asserts in debug builds when x and y differ.
    float getScale() const;

    virtual void setRotation(float degrees);
    float getRotation() const { return rotation_; }

    // The layout pass (engine/Layout.h) re-applies these whenever the parent's size changes.
    // A fraction of the parent's content size; unset means the plain position or size holds.
    void setPercentPosition(std::optional<Vec2> p) { percentPosition_ = p; }
    const std::optional<Vec2>& getPercentPosition() const { return percentPosition_; }
    void setPercentSize(std::optional<Vec2> s) { percentSize_ = s; }
    const std::optional<Vec2>& getPercentSize() const { return percentSize_; }

    // Point conversions between this node's own space (0..content size) and the world
    // (the running scene's space).
    Vec2 convertToWorldSpace(const Vec2& local) const;
    Vec2 convertToNodeSpace(const Vec2& world) const;
    // World position of the anchor point.
    Vec2 getWorldPosition() const;
    // The node's bounding box in world space (axis-aligned, after rotation and scale).
    Rect getWorldBoundingBox() const;
    // The node's own rectangle (0, 0, content size) in the parent's space.
    Rect getBoundingBox() const;

    // -- look ------------------------------------------------------------------------
    void setVisible(bool v) { visible_ = v; }
    bool isVisible() const { return visible_; }
    void setOpacity(uint8_t o) { opacity_ = o; }
    uint8_t getOpacity() const { return opacity_; }
    void setColor(const Color3B& c) { color_ = c; }
    const Color3B& getColor() const { return color_; }
    // A displacement of the drawing only, in the parent's space: the node and its children
    // are drawn that far from where they are, while positions, bodies and touches stay put
    // (a screen shake moves the picture, never the play).
    void setDrawOffset(const Vec2& d) { drawOffset_ = d; }
    const Vec2& getDrawOffset() const { return drawOffset_; }

    // -- identity --------------------------------------------------------------------
    void setTag(int t) { tag_ = t; }
    int getTag() const { return tag_; }
    void setName(const std::string& n) { name_ = n; }
    const std::string& getName() const { return name_; }
    // Data of the game kept with the node: retained until replaced or the node goes.
    void setUserObject(Ref* object) { userObject_ = object; }
    Ref* getUserObject() const { return userObject_.get(); }

    // -- tree ------------------------------------------------------------------------
    // Equal z keeps the order of adding (later drawn on top).
    void setLocalZOrder(int z);
    int getLocalZOrder() const { return localZ_; }

    void addChild(Node* child);
    void addChild(Node* child, int localZ);
    void addChild(Node* child, int localZ, int tag);
    void addChild(Node* child, int localZ, const std::string& name);

    void removeFromParent() { removeFromParentAndCleanup(true); }
    void removeFromParentAndCleanup(bool cleanup);
    void removeChild(Node* child, bool cleanup = true);
    void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    void removeAllChildrenWithCleanup(bool cleanup);

    Node* getParent() const { return parent_; }
    // Direct child by name or tag (first match in child order), or nullptr.
    Node* getChildByName(const std::string& name) const;
    Node* getChildByTag(int tag) const;
    // Children sorted by z (then order of adding). This is the live list: code that removes
    // children while walking it walks a copy (`auto kids = node->getChildren();`).
    const std::vector<Node*>& getChildren() const;
    size_t getChildrenCount() const { return children_.size(); }

    // The scene this node is part of, or nullptr when it is not attached to one.
    Scene* getScene() const;
    // True while the node is part of the running scene.
    bool isRunning() const { return running_; }

    // -- time ------------------------------------------------------------------------
    // Per-frame update: `update(dt)` is called once per fixed step (dt = 1/60 s).
    void scheduleUpdate();
    void unscheduleUpdate();
    virtual void update(float dt);

    // An interval callback under a key, called every `interval` seconds (0: every frame).
    // Scheduling the same key again replaces the old one. A callback may unschedule
    // itself or others while it runs.
    using TimerCallback = std::function<void(float dt)>;
    void schedule(TimerCallback cb, float interval, const std::string& key);
    void scheduleOnce(TimerCallback cb, float delay, const std::string& key);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    void unscheduleAllCallbacks();

    // Actions: the node retains each running action until it is done or stopped.
    Action* runAction(Action* action);
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    void stopAllActions();
    Action* getActionByTag(int tag) const;  // a running action with that tag, or nullptr
    size_t getNumberOfRunningActions() const;

    // Freezes or thaws this node's own timers, update, actions and touch listeners (not its
    // children's): a paused node's listeners hear no touch (see EventDispatcher).
    virtual void pause();
    virtual void resume();
    bool isPaused() const { return paused_; }

    // Stops actions, timers and listeners of this node and all its descendants; their
    // physics bodies leave the world.
    virtual void cleanup();

    // -- input -----------------------------------------------------------------------
    // Adds a single-touch listener at scene-graph priority: listeners of nodes drawn on
    // top are asked first. Removed with the node's clean-up.
    void addTouchListener(const TouchListener& listener);
    void removeTouchListeners();
    // Key events (the back key: KeyCode::Back) go to the topmost node that enabled them.
    void setKeyboardEnabled(bool enabled);
    bool isKeyboardEnabled() const { return keyboardEnabled_; }
    virtual void onKeyReleased(KeyCode key);
    virtual void onKeyPressed(KeyCode key);

    // -- physics ---------------------------------------------------------------------
    // The node retains its body; the body follows the node (see engine/Physics.h).
    void setPhysicsBody(PhysicsBody* body);
    PhysicsBody* getPhysicsBody() const { return body_; }
    // Engine internals: the node holds the contact listeners it owns (see
    // PhysicsWorld::addContactBeginListener), so they go with the node, at its clean-up or
    // when it is freed, whatever world they were added to.
    void keepContactListener(std::shared_ptr<void> listener);

    // -- engine internals ------------------------------------------------------------
    // Lifecycle hooks called when the node joins or leaves the running scene.
    virtual void onEnter();
    virtual void onExit();
    // Drawing: the renderer calls `draw` for each visible node in tree order with the
    // node's world transform; plain nodes draw nothing.
    struct Transform {
        float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    };  // 2x3 affine
    virtual void draw(class Renderer& renderer, const Transform& world, uint8_t opacity);
    Transform nodeToParentTransform() const;
    Transform nodeToWorldTransform() const;
    // A monotonically growing number; lets the renderer and the scheduler notice changes.
    uint64_t orderOfArrival() const { return orderOfArrival_; }

protected:
    void setRunningRecursive(bool running);

private:
    friend class Scheduler;
    friend class Scene;

    Vec2 position_;
    Vec2 anchor_{0.0f, 0.0f};
    Size contentSize_;
    float scaleX_ = 1.0f, scaleY_ = 1.0f;
    float rotation_ = 0.0f;
    std::optional<Vec2> percentPosition_;
    std::optional<Vec2> percentSize_;
    bool visible_ = true;
    uint8_t opacity_ = 255;
    Color3B color_;
    Vec2 drawOffset_;
    int tag_ = -1;
    std::string name_;
    int localZ_ = 0;
    uint64_t orderOfArrival_ = 0;
    Node* parent_ = nullptr;
    mutable std::vector<Node*> children_;
    mutable bool childrenSorted_ = true;
    bool running_ = false;
    bool paused_ = false;
    bool keyboardEnabled_ = false;
    PhysicsBody* body_ = nullptr;
    std::vector<std::shared_ptr<void>> contactListeners_;
    RefPtr<Ref> userObject_;
};

}  // namespace engine
