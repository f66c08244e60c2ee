// Engine-private: what a PhysicsBody keeps of its Box2D body, and the unit conversions
// every physics unit shares. Only the files of engine/physics include this header.
//
// Units: design points outside, metres inside (32 design points per metre); Box2D angles
// are radians counter-clockwise, the node's degrees clockwise.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>

#include "engine/core/Node.h"
#include "engine/physics/Physics.h"

namespace engine::physics {

inline constexpr float kPointsPerMetre = 32.0f;
// Box2D refuses shapes without area; a node scaled to nothing keeps a speck of a shape.
inline constexpr float kMinHalfExtent = 0.05f;  // design points

// Non-dynamic bodies are moved by SetTransform only, never by velocity (a paddle given a
// velocity pushes momentum into the ball). Measured over 36,000 steps of a 500 points/s
// ball against a paddle teleported every step: static and kinematic bodies keep the
// ball's speed identically (to 0.0001 points/s); static is the simpler of the two.
inline constexpr b2BodyType kNonDynamicType = b2_staticBody;

inline b2Vec2 toMetres(const Vec2& p) { return {p.x / kPointsPerMetre, p.y / kPointsPerMetre}; }
inline Vec2 toPoints(const b2Vec2& v) { return {v.x * kPointsPerMetre, v.y * kPointsPerMetre}; }

enum class ShapeKind { Box, Circle };

// A fixture's user data holds its body's category (high half) and collision mask (low
// half), so the broad phase's filter, which turns down thousands of pairs of balls a step,
// decides who bounces without reaching for the body. Zero once the body is taken out.
static_assert(sizeof(b2FixtureUserData::pointer) >= sizeof(uint64_t));
inline uint64_t packedMasks(const PhysicsBody* b) {
    return (uint64_t{b->getCategoryBitmask()} << 32) | b->getCollisionBitmask();
}
inline bool packedBounce(uint64_t a, uint64_t b) {
    return ((a >> 32) & b & 0xFFFFFFFFu) != 0 && ((b >> 32) & a & 0xFFFFFFFFu) != 0;
}

// Whether two bodies bounce off each other, and whether their meeting is reported.
inline bool bounces(const PhysicsBody* a, const PhysicsBody* b) {
    return (a->getCategoryBitmask() & b->getCollisionBitmask()) != 0 &&
           (b->getCategoryBitmask() & a->getCollisionBitmask()) != 0;
}
inline bool reports(const PhysicsBody* a, const PhysicsBody* b) {
    return (a->getCategoryBitmask() & b->getContactTestBitmask()) != 0 &&
           (b->getCategoryBitmask() & a->getContactTestBitmask()) != 0;
}

}  // namespace engine::physics

namespace engine {

struct PhysicsBody::Impl {
    PhysicsBody* owner = nullptr;
    physics::ShapeKind kind = physics::ShapeKind::Box;
    Size size;         // box size before the node's scale
    float radius = 0;  // circle radius before the node's scale
    PhysicsMaterial material;

    PhysicsWorld::Impl* world = nullptr;  // the world the body belongs to
    b2Body* body = nullptr;               // null while out of a world or waiting to be made
    Vec2 velocity;                        // kept while there is no Box2D body
    float builtScaleX = 1, builtScaleY = 1;
    float builtRadius = 0;  // a circle's radius as built, in metres

    // The node as the last sync or write-back left it.
    Vec2 syncedPosition;
    float syncedRotation = 0;
    Node::Transform syncedTransform;  // the node's world transform at the last sync
    b2Vec2 syncedCentre{0, 0};
    float syncedAngle = 0;
    size_t index = 0;  // slot in the world's body list
    // The (category, collision) kind the bullet policy counts this dynamic body under.
    bool counted = false;
    uint32_t countedCategory = 0, countedCollision = 0;
    uint32_t serial = 0;  // new for every Box2D body made, so pairs never mix up bodies

    b2BodyType type() const {
        return owner->isDynamic() ? b2_dynamicBody : physics::kNonDynamicType;
    }
    // Replaces the shapes by one at the built scale, then applies the set mass.
    void buildFixtures();
    void applyMass();
    // Copies the masks into the fixtures after a change.
    void refilter();
};

namespace physics {
inline PhysicsBody::Impl* implOf(b2Body* b) {
    return reinterpret_cast<PhysicsBody::Impl*>(b->GetUserData().pointer);
}
}  // namespace physics

}  // namespace engine
