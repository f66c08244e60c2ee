// Rigid-body physics for scenes that ask for it (Scene::createWithPhysics).
//
// Units: design points and seconds (velocities in points per second); internally 32
// design points per metre. Bodies are attached to nodes (Node::setPhysicsBody):
//  - a static or non-dynamic body follows its node's world position, rotation and scale;
//  - a dynamic body drives its node's position after each step, unless code or an action
//    moved the node since the last step, in which case the body is moved to the node;
//  - a change of the node's scale rebuilds the shapes at the new size.
//
// Masks (32 bits each; defaults category ~0, collision ~0, contact-test 0):
//  - two shapes bounce only when (A.category & B.collision) and (B.category & A.collision)
//    are both non-zero;
//  - the contact-begin callbacks hear of a pair only when (A.category & B.contactTest)
//    and (B.category & A.contactTest) are both non-zero, also for pairs that pass through
//    each other.
// Every bounce is elastic down to zero speed (no restitution threshold). Dynamic bodies use
// continuous collision, so no ball at the game's speeds tunnels through thin walls.
//
// Contact callbacks run at the end of the step (bodies already show the bounce in their
// velocity and their nodes' positions), in the order the contacts began, with both nodes
// valid; velocities, masks and nodes may be changed freely inside them. A node removed
// inside a callback loses its body's part in the step at once (no further contacts are
// delivered for it) and its body is destroyed after the step. Bodies added while the world
// steps take part from the next step. Two dynamic bodies that pass through each other are
// reported when they start to overlap at the end of a step. Dynamic bodies do not turn.
// Pausing a node does not stop the world.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Types.h"

namespace engine {

class Node;

struct PhysicsMaterial {
    float density = 1.0f;
    float restitution = 1.0f;
    float friction = 0.0f;
};

class PhysicsBody : public Ref {
public:
    // A box centred on the node's anchor-independent centre (the middle of its content).
    static PhysicsBody* createBox(const Size& size, const PhysicsMaterial& m = {});
    static PhysicsBody* createCircle(float radius, const PhysicsMaterial& m = {});
    ~PhysicsBody() override;

    Node* getNode() const { return node_; }

    // Dynamic bodies move by velocity; non-dynamic ones only where their node is put.
    void setDynamic(bool d);
    bool isDynamic() const { return dynamic_; }
    void setGravityEnable(bool g);
    bool isGravityEnabled() const { return gravity_; }
    // Mass in the engine's units; the game gives balls, bullets and items exactly 1.
    void setMass(float m);
    float getMass() const { return mass_; }

    void setCategoryBitmask(uint32_t m);
    void setCollisionBitmask(uint32_t m);
    void setContactTestBitmask(uint32_t m);
    uint32_t getCategoryBitmask() const { return category_; }
    uint32_t getCollisionBitmask() const { return collision_; }
    uint32_t getContactTestBitmask() const { return contactTest_; }

    void setVelocity(const Vec2& v);  // points per second
    Vec2 getVelocity() const;
    // Adds impulse / mass to the velocity, at the centre.
    void applyImpulse(const Vec2& impulse);

    // "box" or "circle", and the size the shape has now (after the node's scale).
    const char* shapeName() const;
    Size getShapeSize() const;
    // Where the body's centre is in the world (design points), and its rotation (degrees,
    // clockwise); before it joins a world, where its node would put it.
    Vec2 getPosition() const;
    float getRotation() const;

    // Engine internals.
    struct Impl;
    Impl* impl() const { return impl_.get(); }
    void attachTo(Node* node) { node_ = node; }

private:
    PhysicsBody();
    std::unique_ptr<Impl> impl_;
    Node* node_ = nullptr;
    bool dynamic_ = true, gravity_ = true;
    float mass_ = 1.0f;
    uint32_t category_ = 0xFFFFFFFFu, collision_ = 0xFFFFFFFFu, contactTest_ = 0;
};

class PhysicsContact {
public:
    PhysicsContact(Node* a, Node* b) : a_(a), b_(b) {}
    // The nodes of the first and second shape; nullptr when one was removed meanwhile.
    Node* getNodeA() const { return a_; }
    Node* getNodeB() const { return b_; }

private:
    Node* a_;
    Node* b_;
};

class PhysicsWorld {
public:
    PhysicsWorld();
    ~PhysicsWorld();

    void setGravity(const Vec2& g);  // points per second squared
    Vec2 getGravity() const;

    // A contact-begin listener owned by `owner`: the node holds it, and it ends when the
    // node is cleaned up or freed, so it never calls into a node that is gone (a null
    // owner leaves it to the world). Its return value is not used: a callback never
    // cancels a bounce.
    using ContactBegin = std::function<bool(PhysicsContact&)>;
    void addContactBeginListener(Node* owner, ContactBegin cb);
    void removeContactListeners(Node* owner);

    // Engine internals: one step of dt seconds, then body clean-up.
    void step(float dt);
    void addBody(PhysicsBody* body);
    void removeBody(PhysicsBody* body);  // deferred while stepping
    size_t bodyCount() const;
    // A digest of every body's place, turn and velocity, bit for bit, in the world's order:
    // two runs whose digests agree at a step are (to 64 bits) in the same state there.
    uint64_t stateHash() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
