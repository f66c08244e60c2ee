// PhysicsWorld on Box2D 2.4.
//
// How a step runs (PhysicsWorld::Impl::step):
//  - sync: every body is put where its node is, when the node moved (see BodySync.h);
//  - the Box2D step;
//  - write-back: dynamic bodies put their node's position, and those that report anything
//    are noted for the overlap pass, which finds the dynamic pairs that start to overlap
//    without bouncing (see OverlapPass.h);
//  - delivery: the recorded contacts go to the listeners in the order they began (see
//    ContactDelivery.h);
//  - finishing: bodies removed meanwhile are destroyed, bodies added meanwhile are made.
#include <cstdint>
#include <cstring>
#include <utility>

#include "engine/physics/Physics.h"
#include "engine/physics/internal/BodySync.h"
#include "engine/physics/internal/SeamFlattening.h"
#include "engine/physics/internal/WorldImpl.h"

namespace engine {

using namespace physics;

namespace {

constexpr int32 kVelocityIterations = 8;
constexpr int32 kPositionIterations = 3;

// Two shapes, not both circles, of bodies with one fixture each.
bool shapesOverlap(const void* a, const void* b) {
    const auto* ba = static_cast<const b2Body*>(a);
    const auto* bb = static_cast<const b2Body*>(b);
    return b2TestOverlap(ba->GetFixtureList()->GetShape(), 0, bb->GetFixtureList()->GetShape(), 0,
                         ba->GetTransform(), bb->GetTransform());
}

}  // namespace

PhysicsWorld::Impl::Impl() : overlaps(shapesOverlap) {
    world.SetContactFilter(this);
    world.SetContactListener(this);
    world.SetAllowSleeping(false);  // a resting ball must still meet a moving paddle
    world.SetContinuousPhysics(true);
}

// A pair gets a contact when it bounces or is reported; PreSolve keeps the ones that are
// only reported from bouncing, on every step they touch. Two dynamic bodies that only pass
// through each other get no Box2D contact: the overlap pass after the step reports them.
bool PhysicsWorld::Impl::ShouldCollide(b2Fixture* fa, b2Fixture* fb) {
    const uint64_t ma = fa->GetUserData().pointer;
    const uint64_t mb = fb->GetUserData().pointer;
    if (ma == 0 || mb == 0) return false;  // taken out, or a category that meets nothing
    if (packedBounce(ma, mb)) return true;
    if (fa->GetBody()->GetType() == b2_dynamicBody && fb->GetBody()->GetType() == b2_dynamicBody)
        return false;
    PhysicsBody::Impl* a = implOf(fa->GetBody());
    PhysicsBody::Impl* b = implOf(fb->GetBody());
    return a && b && reports(a->owner, b->owner);
}

void PhysicsWorld::Impl::PreSolve(b2Contact* contact, const b2Manifold*) {
    PhysicsBody::Impl* a = implOf(contact->GetFixtureA()->GetBody());
    PhysicsBody::Impl* b = implOf(contact->GetFixtureB()->GetBody());
    if (!a || !b || !bounces(a->owner, b->owner)) {
        contact->SetEnabled(false);
        return;
    }
    flattenSeam(world, contact);
    elastic.note(contact);
}

void PhysicsWorld::Impl::BeginContact(b2Contact* contact) {
    b2Body* ba = contact->GetFixtureA()->GetBody();
    b2Body* bb = contact->GetFixtureB()->GetBody();
    PhysicsBody::Impl* a = implOf(ba);
    PhysicsBody::Impl* b = implOf(bb);
    if (a && b && reports(a->owner, b->owner)) contacts.record(ba, bb);
}

void PhysicsWorld::Impl::make(PhysicsBody::Impl* p) {
    PhysicsBody* owner = p->owner;
    Node* node = owner->getNode();
    NodePose pose;
    if (node) pose = poseOf(node);
    b2BodyDef def;
    def.type = p->type();
    def.position = pose.centre;
    def.angle = pose.angle;
    def.fixedRotation = owner->isDynamic();
    def.gravityScale = owner->isGravityEnabled() ? 1.0f : 0.0f;
    def.userData.pointer = reinterpret_cast<uintptr_t>(p);
    if (owner->isDynamic()) def.linearVelocity = toMetres(p->velocity);
    p->body = world.CreateBody(&def);
    p->serial = ++serials;
    p->builtScaleX = pose.scaleX;
    p->builtScaleY = pose.scaleY;
    p->buildFixtures();
    bullets.enlist(*p);
    markSynced(*p, pose);
}

void PhysicsWorld::Impl::unmake(PhysicsBody::Impl* p) {
    bullets.delist(*p);
    if (!p->body) {
        --waitingToBeMade;
        return;
    }
    p->velocity = toPoints(p->body->GetLinearVelocity());
    p->body->GetUserData().pointer = 0;
    for (b2Fixture* f = p->body->GetFixtureList(); f; f = f->GetNext())
        f->GetUserData().pointer = 0;
    if (busy)
        doomed.push_back(p->body);
    else
        world.DestroyBody(p->body);
    p->body = nullptr;
}

void PhysicsWorld::Impl::detach(PhysicsBody::Impl* p) {
    unmake(p);
    const size_t i = p->index;
    bodies[i] = bodies.back();
    bodies[i]->index = i;
    bodies.pop_back();
    p->world = nullptr;
}

// Notes a dynamic body that reports anything for the overlap pass. Every body has one
// fixture.
void PhysicsWorld::Impl::noteForOverlapPass(const PhysicsBody::Impl& p) {
    const PhysicsBody* owner = p.owner;
    if (!owner->isDynamic() || owner->getContactTestBitmask() == 0) return;
    const b2Transform& xf = p.body->GetTransform();
    OverlapPass::Extent e{{},
                          owner->getCategoryBitmask(),
                          owner->getCollisionBitmask(),
                          owner->getContactTestBitmask(),
                          p.serial,
                          0,
                          0,
                          0,
                          p.body};
    if (p.kind == ShapeKind::Circle) {
        // As the circle's own bounds: its centre is the body's origin.
        const b2Vec2 centre = b2Mul(xf, b2Vec2_zero);
        e.centreX = centre.x;
        e.centreY = centre.y;
        e.radius = p.builtRadius;
        e.box = {centre.x - e.radius, centre.x + e.radius, centre.y - e.radius,
                 centre.y + e.radius};
    } else {
        b2AABB aabb;
        p.body->GetFixtureList()->GetShape()->ComputeAABB(&aabb, xf, 0);
        e.box = {aabb.lowerBound.x, aabb.upperBound.x, aabb.lowerBound.y, aabb.upperBound.y};
    }
    overlaps.add(e);
}

// The pairs that started to overlap are delivered after the Box2D contacts of the step,
// the body made first as A.
void PhysicsWorld::Impl::findOverlaps() {
    for (const OverlapPass::Pair& pair : overlaps.find())
        contacts.record(static_cast<b2Body*>(const_cast<void*>(pair.first)),
                        static_cast<b2Body*>(const_cast<void*>(pair.second)));
}

void PhysicsWorld::Impl::finishStep() {
    for (b2Body* b : doomed) world.DestroyBody(b);
    doomed.clear();
    if (waitingToBeMade > 0) {
        for (PhysicsBody::Impl* p : bodies)
            if (!p->body) make(p);
        waitingToBeMade = 0;
    }
    contacts.tidy();
}

void PhysicsWorld::Impl::step(float dt) {
    if (busy) return;  // a listener cannot step the world it is called from
    busy = true;
    if (bullets.stale()) bullets.refresh(bodies);
    syncToNodes(bodies);
    world.Step(dt, kVelocityIterations, kPositionIterations);
    elastic.restore();
    writeBackToNodes(bodies);
    overlaps.clear();
    for (PhysicsBody::Impl* p : bodies)
        if (p->body) noteForOverlapPass(*p);
    findOverlaps();
    contacts.deliver();
    finishStep();
    busy = false;
}

// ---------------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}

PhysicsWorld::~PhysicsWorld() {
    // The bodies may outlive the world (their nodes hold them): cut them loose.
    for (PhysicsBody::Impl* p : impl_->bodies) {
        if (p->body) p->velocity = toPoints(p->body->GetLinearVelocity());
        p->body = nullptr;
        p->world = nullptr;
        p->counted = false;
    }
}

void PhysicsWorld::setGravity(const Vec2& g) { impl_->world.SetGravity(toMetres(g)); }

Vec2 PhysicsWorld::getGravity() const { return toPoints(impl_->world.GetGravity()); }

void PhysicsWorld::addContactBeginListener(Node* owner, ContactBegin cb) {
    impl_->contacts.addListener(owner, std::move(cb));
}

void PhysicsWorld::removeContactListeners(Node* owner) {
    impl_->contacts.removeListeners(owner, impl_->busy);
}

void PhysicsWorld::step(float dt) { impl_->step(dt); }

void PhysicsWorld::addBody(PhysicsBody* body) {
    if (!body) return;
    PhysicsBody::Impl* p = body->impl();
    if (p->world == impl_.get()) return;
    if (p->world) p->world->detach(p);  // moved from another scene's world
    p->world = impl_.get();
    p->index = impl_->bodies.size();
    impl_->bodies.push_back(p);
    if (impl_->busy)
        ++impl_->waitingToBeMade;
    else
        impl_->make(p);
}

void PhysicsWorld::removeBody(PhysicsBody* body) {
    if (!body) return;
    PhysicsBody::Impl* p = body->impl();
    if (p->world == impl_.get()) impl_->detach(p);
}

size_t PhysicsWorld::bodyCount() const { return impl_->bodies.size(); }

uint64_t PhysicsWorld::stateHash() const {
    // FNV-1a over the bits of each value.
    uint64_t h = 14695981039346656037ull;
    auto mix = [&h](uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            h ^= (v >> (8 * i)) & 0xffu;
            h *= 1099511628211ull;
        }
    };
    auto mixFloat = [&mix](float f) {
        uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);  // (the browser's library has no std::bit_cast)
        mix(bits);
    };
    mix(static_cast<uint32_t>(impl_->bodies.size()));
    for (const PhysicsBody::Impl* p : impl_->bodies) {
        if (const b2Body* b = p->body) {
            mix(static_cast<uint32_t>(b->GetType()));
            mixFloat(b->GetPosition().x);
            mixFloat(b->GetPosition().y);
            mixFloat(b->GetAngle());
            mixFloat(b->GetLinearVelocity().x);
            mixFloat(b->GetLinearVelocity().y);
        } else {
            mix(0xffffffffu);  // not made yet: what it keeps until then
            mixFloat(p->velocity.x);
            mixFloat(p->velocity.y);
        }
    }
    return h;
}

}  // namespace engine
