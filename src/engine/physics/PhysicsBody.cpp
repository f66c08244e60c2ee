/*
 * Turns a body's settings into a Box2D fixture and mass, and keeps both sides in agreement when a
 * setting changes. While impl_->body is null, setters only store values; PhysicsWorld::Impl::make
 * later reads them, creates the Box2D body and calls buildFixtures. Once that body exists, setters
 * also push the change into it, and position, rotation and velocity are read back from it. Callers
 * see design points and clockwise degrees, Box2D sees metres and counter-clockwise radians.
 */
#include <algorithm>
#include <numbers>

#include "engine/physics/Physics.h"
#include "engine/physics/internal/BodySync.h"
#include "engine/physics/internal/WorldImpl.h"

namespace engine {

using namespace physics;

// Needs body, builtScaleX and builtScaleY set beforehand. Old fixtures go first because the
// overlap pass reads just the head of the fixture list and counts on one fixture per body.
void PhysicsBody::Impl::buildFixtures() {
    while (b2Fixture* f = body->GetFixtureList()) body->DestroyFixture(f);
    b2FixtureDef def;
    def.density = material.density;
    def.restitution = material.restitution;
    def.friction = material.friction;
    def.restitutionThreshold = 0.0f;  // every bounce is elastic down to zero speed
    def.userData.pointer = packedMasks(owner);
    if (kind == ShapeKind::Box) {
        // A width of 64 points at scale 1.5 gives a half extent of 48 points, so 1.5 m; at scale 0
        // the minimum of 0.05 points stands in.
        const float hw = std::max(size.width * 0.5f * builtScaleX, kMinHalfExtent);
        const float hh = std::max(size.height * 0.5f * builtScaleY, kMinHalfExtent);
        b2PolygonShape box;
        box.SetAsBox(hw / kPointsPerMetre, hh / kPointsPerMetre);
        // CreateFixture clones the shape, so pointing at a local is enough.
        def.shape = &box;
        body->CreateFixture(&def);
    } else {
        // Circles follow the node's x scale (the game scales round pieces uniformly).
        b2CircleShape circle;
        circle.m_radius = std::max(radius * builtScaleX, kMinHalfExtent) / kPointsPerMetre;
        // Kept after clamping, so the overlap pass tests the same circle Box2D has.
        builtRadius = circle.m_radius;
        def.shape = &circle;
        body->CreateFixture(&def);
    }
    applyMass();
}

// CreateFixture and SetType recompute the mass from the shapes; the set mass wins.
void PhysicsBody::Impl::applyMass() {
    if (body->GetType() != b2_dynamicBody) return;
    b2MassData md;
    // Zero or negative mass counts as 1, as in applyImpulse.
    md.mass = owner->getMass() > 0 ? owner->getMass() : 1.0f;
    md.center.SetZero();
    md.I = 0.0f;  // dynamic bodies do not turn
    body->SetMassData(&md);
}

// Refilter makes Box2D ask ShouldCollide again for pairs it already tracks; new masks alone would
// leave those contacts as decided before.
void PhysicsBody::Impl::refilter() {
    if (!body) return;
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
        f->GetUserData().pointer = packedMasks(owner);
        f->Refilter();
    }
}

// ---------------------------------------------------------------------------------------

PhysicsBody::PhysicsBody() : impl_(std::make_unique<Impl>()) { impl_->owner = this; }

PhysicsBody::~PhysicsBody() {
    // Detaching drops the world's pointer to this Impl. A world destroyed earlier has already set
    // impl_->world to null.
    if (impl_->world) impl_->world->detach(impl_.get());
}

PhysicsBody* PhysicsBody::createBox(const Size& size, const PhysicsMaterial& m) {
    auto* b = new PhysicsBody();
    b->impl_->kind = ShapeKind::Box;
    b->impl_->size = size;
    b->impl_->material = m;
    b->autorelease();
    return b;
}

PhysicsBody* PhysicsBody::createCircle(float radius, const PhysicsMaterial& m) {
    auto* b = new PhysicsBody();
    b->impl_->kind = ShapeKind::Circle;
    b->impl_->radius = radius;
    b->impl_->size = Size(radius * 2, radius * 2);
    b->impl_->material = m;
    b->autorelease();
    return b;
}

void PhysicsBody::setDynamic(bool d) {
    if (dynamic_ == d) return;
    if (impl_->world) impl_->world->bullets.delist(*impl_);
    dynamic_ = d;
    if (b2Body* b = impl_->body) {
        const b2Vec2 v = b->GetLinearVelocity();
        b->SetType(impl_->type());
        b->SetFixedRotation(d);
        impl_->world->bullets.enlist(*impl_);
        // Must follow both SetType and SetFixedRotation, since each resets the mass from the
        // shapes.
        impl_->applyMass();
        if (d)
            b->SetLinearVelocity(v);
        else
            b->SetLinearVelocity(b2Vec2_zero);
    }
}

void PhysicsBody::setGravityEnable(bool g) {
    gravity_ = g;
    if (impl_->body) impl_->body->SetGravityScale(g ? 1.0f : 0.0f);
}

void PhysicsBody::setMass(float m) {
    mass_ = m;
    if (impl_->body) impl_->applyMass();
}

// A change of category or collision moves a dynamic body to another kind for the bullet
// policy.
void PhysicsBody::setCategoryBitmask(uint32_t m) {
    if (impl_->world) impl_->world->bullets.delist(*impl_);
    category_ = m;
    if (impl_->world) impl_->world->bullets.enlist(*impl_);
    impl_->refilter();
}

void PhysicsBody::setCollisionBitmask(uint32_t m) {
    if (impl_->world) impl_->world->bullets.delist(*impl_);
    collision_ = m;
    if (impl_->world) impl_->world->bullets.enlist(*impl_);
    impl_->refilter();
}

void PhysicsBody::setContactTestBitmask(uint32_t m) {
    contactTest_ = m;
    // The contact test mask is not in the packed masks, but ShouldCollide reads it through
    // reports(), so pairs still need filtering again. The bullet counts don't depend on it.
    impl_->refilter();
}

void PhysicsBody::setVelocity(const Vec2& v) {
    if (!dynamic_) return;  // non-dynamic bodies move only with their node
    // Held in points; make() hands it to the new Box2D body, and unmake() overwrites it with the
    // body's last velocity.
    impl_->velocity = v;
    if (impl_->body) impl_->body->SetLinearVelocity(toMetres(v));
}

Vec2 PhysicsBody::getVelocity() const {
    if (impl_->body) return toPoints(impl_->body->GetLinearVelocity());
    return impl_->velocity;
}

void PhysicsBody::applyImpulse(const Vec2& impulse) {
    if (!dynamic_) return;
    if (impl_->body) {
        impl_->body->ApplyLinearImpulseToCenter(toMetres(impulse), true);
    } else {
        // Both branches give the same change of speed: an impulse of 64 on mass 2 adds 32 points/s
        // here, and 2 / 2 = 1 m/s in Box2D.
        const float m = mass_ > 0 ? mass_ : 1.0f;
        impl_->velocity += impulse / m;
    }
}

const char* PhysicsBody::shapeName() const {
    return impl_->kind == ShapeKind::Box ? "box" : "circle";
}

// Uses the scale of the last build, without the minimum extent: at scale 0 this returns 0 although
// the fixture keeps a speck.
Size PhysicsBody::getShapeSize() const {
    if (impl_->kind == ShapeKind::Box)
        return Size(impl_->size.width * impl_->builtScaleX,
                    impl_->size.height * impl_->builtScaleY);
    const float d = impl_->radius * 2 * impl_->builtScaleX;
    return Size(d, d);
}

Vec2 PhysicsBody::getPosition() const {
    if (impl_->body) return toPoints(impl_->body->GetPosition());
    // Covers a body added during a step, which has a node but no Box2D body until the step
    // finishes.
    if (node_) return toPoints(poseOf(node_).centre);
    return {};
}

float PhysicsBody::getRotation() const {
    // The sign flips the turning direction: pi/2 in Box2D reads as -90 degrees.
    if (impl_->body) return -impl_->body->GetAngle() * 180.0f / std::numbers::pi_v<float>;
    if (node_) return -poseOf(node_).angle * 180.0f / std::numbers::pi_v<float>;
    return 0;
}

}  // namespace engine
