// Physics on Box2D 2.4.
//
// How a step runs (PhysicsWorld::step):
//  1. sync: every body is put where its node is, when the node moved (static and
//     non-dynamic bodies always follow; dynamic ones only when code or an action moved the
//     node since the last write-back); a changed world scale rebuilds the shapes;
//  2. the Box2D step; our filter and PreSolve apply the three masks, BeginContact only
//     records the pairs that must be reported;
//  3. write-back: dynamic bodies put their node's position;
//  4. delivery: the recorded contacts go to the listeners in the order they began. A body
//     removed by an earlier callback makes every later contact with it skipped;
//  5. bodies removed meanwhile are destroyed, bodies added meanwhile are created.
// Listeners run with the Box2D world unlocked, so they may change velocities, masks or
// bodies freely; only the destruction and creation of bodies wait for the end of the step.
#include "engine/Physics.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "engine/Node.h"

namespace engine {

namespace {

constexpr float kPointsPerMetre = 32.0f;
constexpr float kPi = 3.14159265358979f;
constexpr int32 kVelocityIterations = 8;
constexpr int32 kPositionIterations = 3;
// Box2D refuses shapes without area; a node scaled to nothing keeps a speck of a shape.
constexpr float kMinHalfExtent = 0.05f;  // design points

// Non-dynamic bodies are moved by SetTransform only. Kinematic and static bodies moved that
// way both hand a ball back its speed; kinematic bodies keep the ball's speed a little
// better off a paddle that moves every step (measured: see docs/physics.md).
constexpr b2BodyType kNonDynamicType = b2_kinematicBody;

b2Vec2 toMetres(const Vec2& p) { return {p.x / kPointsPerMetre, p.y / kPointsPerMetre}; }
Vec2 toPoints(const b2Vec2& v) { return {v.x * kPointsPerMetre, v.y * kPointsPerMetre}; }

enum class ShapeKind { Box, Circle };

// Where a node's content centre is in the world, its angle for Box2D (radians,
// counter-clockwise) and its world scale.
struct NodePose {
    b2Vec2 centre;
    float angle = 0;
    float scaleX = 1, scaleY = 1;
};

// Node transforms map local (x, y) to (a x + c y + tx, b x + d y + ty); a clockwise
// rotation r gives a = cos r, b = -sin r.
NodePose poseOf(const Node* node) {
    const Node::Transform t = node->nodeToWorldTransform();
    const Size& c = node->getContentSize();
    const float lx = c.width * 0.5f, ly = c.height * 0.5f;
    NodePose pose;
    pose.centre = toMetres(Vec2(t.a * lx + t.c * ly + t.tx, t.b * lx + t.d * ly + t.ty));
    pose.angle = std::atan2(t.b, t.a);
    pose.scaleX = std::hypot(t.a, t.b);
    pose.scaleY = std::hypot(t.c, t.d);
    return pose;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// PhysicsBody

struct PhysicsBody::Impl {
    PhysicsBody* owner = nullptr;
    ShapeKind kind = ShapeKind::Box;
    Size size;          // box size before the node's scale
    float radius = 0;   // circle radius before the node's scale
    PhysicsMaterial material;

    PhysicsWorld::Impl* world = nullptr;  // the world the body belongs to
    b2Body* body = nullptr;               // null while out of a world or waiting to be made
    Vec2 velocity;                        // kept while there is no Box2D body
    float builtScaleX = 1, builtScaleY = 1;

    // The node as the last sync or write-back left it.
    Vec2 syncedPosition;
    float syncedRotation = 0;
    b2Vec2 syncedCentre{0, 0};
    float syncedAngle = 0;
    size_t index = 0;  // slot in the world's body list

    b2BodyType type() const { return owner->isDynamic() ? b2_dynamicBody : kNonDynamicType; }
    void buildFixtures();
    void applyMass();
    void refilter();
};

static PhysicsBody::Impl* implOf(b2Body* b) {
    return reinterpret_cast<PhysicsBody::Impl*>(b->GetUserData().pointer);
}

void PhysicsBody::Impl::buildFixtures() {
    while (b2Fixture* f = body->GetFixtureList()) body->DestroyFixture(f);
    b2FixtureDef def;
    def.density = material.density;
    def.restitution = material.restitution;
    def.friction = material.friction;
    def.restitutionThreshold = 0.0f;  // every bounce is elastic down to zero speed
    if (kind == ShapeKind::Box) {
        const float hw = std::max(size.width * 0.5f * builtScaleX, kMinHalfExtent);
        const float hh = std::max(size.height * 0.5f * builtScaleY, kMinHalfExtent);
        b2PolygonShape box;
        box.SetAsBox(hw / kPointsPerMetre, hh / kPointsPerMetre);
        def.shape = &box;
        body->CreateFixture(&def);
    } else {
        // Circles follow the node's x scale (the game scales round pieces uniformly).
        b2CircleShape circle;
        circle.m_radius = std::max(radius * builtScaleX, kMinHalfExtent) / kPointsPerMetre;
        def.shape = &circle;
        body->CreateFixture(&def);
    }
    applyMass();
}

// CreateFixture and SetType recompute the mass from the shapes; the set mass wins.
void PhysicsBody::Impl::applyMass() {
    if (body->GetType() != b2_dynamicBody) return;
    b2MassData md;
    md.mass = owner->getMass() > 0 ? owner->getMass() : 1.0f;
    md.center.SetZero();
    md.I = 0.0f;  // dynamic bodies do not turn
    body->SetMassData(&md);
}

void PhysicsBody::Impl::refilter() {
    if (!body) return;
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) f->Refilter();
}

PhysicsBody::PhysicsBody() : impl_(std::make_unique<Impl>()) { impl_->owner = this; }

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
    dynamic_ = d;
    if (b2Body* b = impl_->body) {
        const b2Vec2 v = b->GetLinearVelocity();
        b->SetType(impl_->type());
        b->SetBullet(d);
        b->SetFixedRotation(d);
        impl_->applyMass();
        if (d) b->SetLinearVelocity(v);
        else b->SetLinearVelocity(b2Vec2_zero);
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

void PhysicsBody::setCategoryBitmask(uint32_t m) {
    category_ = m;
    impl_->refilter();
}

void PhysicsBody::setCollisionBitmask(uint32_t m) {
    collision_ = m;
    impl_->refilter();
}

void PhysicsBody::setContactTestBitmask(uint32_t m) {
    contactTest_ = m;
    impl_->refilter();
}

void PhysicsBody::setVelocity(const Vec2& v) {
    if (!dynamic_) return;  // non-dynamic bodies move only with their node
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
        const float m = mass_ > 0 ? mass_ : 1.0f;
        impl_->velocity += impulse / m;
    }
}

const char* PhysicsBody::shapeName() const {
    return impl_->kind == ShapeKind::Box ? "box" : "circle";
}

Size PhysicsBody::getShapeSize() const {
    if (impl_->kind == ShapeKind::Box)
        return Size(impl_->size.width * impl_->builtScaleX, impl_->size.height * impl_->builtScaleY);
    const float d = impl_->radius * 2 * impl_->builtScaleX;
    return Size(d, d);
}

Vec2 PhysicsBody::getPosition() const {
    if (impl_->body) return toPoints(impl_->body->GetPosition());
    if (node_) return toPoints(poseOf(node_).centre);
    return {};
}

float PhysicsBody::getRotation() const {
    if (impl_->body) return -impl_->body->GetAngle() * 180.0f / kPi;
    if (node_) return -poseOf(node_).angle * 180.0f / kPi;
    return 0;
}

// ---------------------------------------------------------------------------------------
// PhysicsWorld

namespace {

bool bounces(const PhysicsBody* a, const PhysicsBody* b) {
    return (a->getCategoryBitmask() & b->getCollisionBitmask()) != 0 &&
           (b->getCategoryBitmask() & a->getCollisionBitmask()) != 0;
}

bool reports(const PhysicsBody* a, const PhysicsBody* b) {
    return (a->getCategoryBitmask() & b->getContactTestBitmask()) != 0 &&
           (b->getCategoryBitmask() & a->getContactTestBitmask()) != 0;
}

}  // namespace

struct PhysicsWorld::Impl : b2ContactFilter, b2ContactListener {
    b2World world{b2Vec2_zero};
    std::vector<PhysicsBody::Impl*> bodies;
    size_t waitingToBeMade = 0;  // bodies added while busy

    struct Listener {
        Node* owner;
        ContactBegin cb;
        bool removed;
    };
    std::vector<Listener> listeners;
    bool listenersRemoved = false;

    struct Began {
        b2Body* a;
        b2Body* b;
    };
    std::vector<Began> began;
    std::vector<b2Body*> doomed;  // removed while busy; destroyed after the step
    bool busy = false;            // inside step(): Box2D step or delivery

    Impl() {
        world.SetContactFilter(this);
        world.SetContactListener(this);
        world.SetAllowSleeping(false);  // a resting ball must still meet a moving paddle
        world.SetContinuousPhysics(true);
    }

    // -- Box2D callbacks (world locked: nothing but reading and recording here) -----
    // A pair gets a contact when it bounces or is reported; PreSolve keeps the ones that
    // are only reported from bouncing, on every step they touch.
    bool ShouldCollide(b2Fixture* fa, b2Fixture* fb) override {
        PhysicsBody::Impl* a = implOf(fa->GetBody());
        PhysicsBody::Impl* b = implOf(fb->GetBody());
        if (!a || !b) return false;
        return bounces(a->owner, b->owner) || reports(a->owner, b->owner);
    }
    void PreSolve(b2Contact* contact, const b2Manifold*) override {
        PhysicsBody::Impl* a = implOf(contact->GetFixtureA()->GetBody());
        PhysicsBody::Impl* b = implOf(contact->GetFixtureB()->GetBody());
        if (!a || !b || !bounces(a->owner, b->owner)) contact->SetEnabled(false);
    }
    void BeginContact(b2Contact* contact) override {
        b2Body* ba = contact->GetFixtureA()->GetBody();
        b2Body* bb = contact->GetFixtureB()->GetBody();
        PhysicsBody::Impl* a = implOf(ba);
        PhysicsBody::Impl* b = implOf(bb);
        if (a && b && reports(a->owner, b->owner)) began.push_back({ba, bb});
    }

    // -- bodies ------------------------------------------------------------------
    void make(PhysicsBody::Impl* p) {
        PhysicsBody* owner = p->owner;
        Node* node = owner->getNode();
        NodePose pose;
        if (node) pose = poseOf(node);
        b2BodyDef def;
        def.type = p->type();
        def.position = pose.centre;
        def.angle = pose.angle;
        def.bullet = owner->isDynamic();
        def.fixedRotation = owner->isDynamic();
        def.gravityScale = owner->isGravityEnabled() ? 1.0f : 0.0f;
        def.userData.pointer = reinterpret_cast<uintptr_t>(p);
        if (owner->isDynamic()) def.linearVelocity = toMetres(p->velocity);
        p->body = world.CreateBody(&def);
        p->builtScaleX = pose.scaleX;
        p->builtScaleY = pose.scaleY;
        p->buildFixtures();
        p->syncedCentre = pose.centre;
        p->syncedAngle = pose.angle;
        if (node) {
            p->syncedPosition = node->getPosition();
            p->syncedRotation = node->getRotation();
        }
    }

    // Takes a body out at once; its Box2D body goes now or, while busy, after the step.
    void unmake(PhysicsBody::Impl* p) {
        if (!p->body) {
            --waitingToBeMade;
            return;
        }
        p->velocity = toPoints(p->body->GetLinearVelocity());
        p->body->GetUserData().pointer = 0;
        if (busy) doomed.push_back(p->body);
        else world.DestroyBody(p->body);
        p->body = nullptr;
    }

    void detach(PhysicsBody::Impl* p) {
        unmake(p);
        const size_t i = p->index;
        bodies[i] = bodies.back();
        bodies[i]->index = i;
        bodies.pop_back();
        p->world = nullptr;
    }

    // Puts the Box2D body where its node is, and rebuilds its shapes when the node's
    // world scale changed.
    void sync(PhysicsBody::Impl* p) {
        Node* node = p->owner->getNode();
        if (!node) return;
        const NodePose pose = poseOf(node);
        const bool movedByCode = node->getPosition() != p->syncedPosition ||
                                 node->getRotation() != p->syncedRotation;
        // A dynamic body leads its node unless code or an action moved the node.
        if ((!p->owner->isDynamic() || movedByCode) &&
            (pose.centre != p->syncedCentre || pose.angle != p->syncedAngle)) {
            p->body->SetTransform(pose.centre, pose.angle);
            p->syncedCentre = pose.centre;
            p->syncedAngle = pose.angle;
        }
        p->syncedPosition = node->getPosition();
        p->syncedRotation = node->getRotation();
        if (pose.scaleX != p->builtScaleX || pose.scaleY != p->builtScaleY) {
            p->builtScaleX = pose.scaleX;
            p->builtScaleY = pose.scaleY;
            p->buildFixtures();
        }
    }

    // A dynamic body puts its node's content centre where the body is, in the parent's
    // space, keeping the node's anchor.
    void writeBack(PhysicsBody::Impl* p) {
        Node* node = p->owner->getNode();
        if (!node || !p->owner->isDynamic()) return;
        const b2Vec2 at = p->body->GetPosition();
        if (at == p->syncedCentre) return;
        const NodePose now = poseOf(node);
        const Vec2 target = toPoints(at), current = toPoints(now.centre);
        Vec2 delta = target - current;
        if (Node* parent = node->getParent())
            delta = parent->convertToNodeSpace(target) - parent->convertToNodeSpace(current);
        node->setPosition(node->getPosition() + delta);
        p->syncedPosition = node->getPosition();
        p->syncedRotation = node->getRotation();
        p->syncedCentre = at;
    }

    void deliver() {
        // Listeners added meanwhile hear the contacts that follow; removed ones none.
        for (size_t k = 0; k < began.size(); ++k) {
            for (size_t i = 0; i < listeners.size(); ++i) {
                const Began c = began[k];
                PhysicsBody::Impl* a = implOf(c.a);
                PhysicsBody::Impl* b = implOf(c.b);
                if (!a || !b) break;  // one of them was removed by an earlier callback
                if (listeners[i].removed) continue;
                Node* na = a->owner->getNode();
                Node* nb = b->owner->getNode();
                if (!na || !nb) break;
                PhysicsContact contact(na, nb);
                ContactBegin cb = listeners[i].cb;  // the listener may remove itself
                cb(contact);
            }
        }
        began.clear();
    }

    void finishStep() {
        for (b2Body* b : doomed) world.DestroyBody(b);
        doomed.clear();
        if (waitingToBeMade > 0) {
            for (PhysicsBody::Impl* p : bodies)
                if (!p->body) make(p);
            waitingToBeMade = 0;
        }
        if (listenersRemoved) {
            std::erase_if(listeners, [](const Listener& l) { return l.removed; });
            listenersRemoved = false;
        }
    }
};

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}

PhysicsWorld::~PhysicsWorld() {
    // The bodies may outlive the world (their nodes hold them): cut them loose.
    for (PhysicsBody::Impl* p : impl_->bodies) {
        if (p->body) p->velocity = toPoints(p->body->GetLinearVelocity());
        p->body = nullptr;
        p->world = nullptr;
    }
}

void PhysicsWorld::setGravity(const Vec2& g) { impl_->world.SetGravity(toMetres(g)); }

Vec2 PhysicsWorld::getGravity() const { return toPoints(impl_->world.GetGravity()); }

void PhysicsWorld::addContactBeginListener(Node* owner, ContactBegin cb) {
    impl_->listeners.push_back({owner, std::move(cb), false});
}

void PhysicsWorld::removeContactListeners(Node* owner) {
    for (auto& l : impl_->listeners) {
        if (l.owner != owner) continue;
        l.removed = true;
        impl_->listenersRemoved = true;
    }
    if (!impl_->busy && impl_->listenersRemoved) {
        std::erase_if(impl_->listeners, [](const Impl::Listener& l) { return l.removed; });
        impl_->listenersRemoved = false;
    }
}

void PhysicsWorld::step(float dt) {
    Impl& w = *impl_;
    if (w.busy) return;  // a listener cannot step the world it is called from
    w.busy = true;
    for (PhysicsBody::Impl* p : w.bodies)
        if (p->body) w.sync(p);
    w.world.Step(dt, kVelocityIterations, kPositionIterations);
    for (PhysicsBody::Impl* p : w.bodies)
        if (p->body) w.writeBack(p);
    w.deliver();
    w.finishStep();
    w.busy = false;
}

void PhysicsWorld::addBody(PhysicsBody* body) {
    if (!body) return;
    PhysicsBody::Impl* p = body->impl();
    if (p->world == impl_.get()) return;
    if (p->world) p->world->detach(p);  // moved from another scene's world
    p->world = impl_.get();
    p->index = impl_->bodies.size();
    impl_->bodies.push_back(p);
    if (impl_->busy) ++impl_->waitingToBeMade;
    else impl_->make(p);
}

void PhysicsWorld::removeBody(PhysicsBody* body) {
    if (!body) return;
    PhysicsBody::Impl* p = body->impl();
    if (p->world == impl_.get()) impl_->detach(p);
}

size_t PhysicsWorld::bodyCount() const { return impl_->bodies.size(); }

PhysicsBody::~PhysicsBody() {
    if (impl_->world) impl_->world->detach(impl_.get());
}

}  // namespace engine
