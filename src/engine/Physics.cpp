// Physics on Box2D 2.4.
//
// How a step runs (PhysicsWorld::step):
//  1. sync: every body is put where its node is, when the node moved (static and
//     non-dynamic bodies always follow; dynamic ones only when code or an action moved the
//     node since the last write-back); a changed world scale rebuilds the shapes;
//  2. the Box2D step; our filter and PreSolve apply the three masks, BeginContact only
//     records the pairs that must be reported;
//  3. write-back: dynamic bodies put their node's position, and those that report anything
//     are noted for the overlap pass, which finds the dynamic pairs that start to overlap
//     without bouncing (see findOverlaps);
//  4. delivery: the recorded contacts go to the listeners in the order they began. A body
//     removed by an earlier callback makes every later contact with it skipped;
//  5. bodies removed meanwhile are destroyed, bodies added meanwhile are created.
// Listeners run with the Box2D world unlocked, so they may change velocities, masks or
// bodies freely; only the destruction and creation of bodies wait for the end of the step.
#include "engine/Physics.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <utility>

#include "engine/Node.h"

namespace engine {

namespace {

constexpr float kPointsPerMetre = 32.0f;
constexpr float kPi = 3.14159265358979f;
constexpr int32 kVelocityIterations = 8;
constexpr int32 kPositionIterations = 3;
// Box2D refuses shapes without area; a node scaled to nothing keeps a speck of a shape.
constexpr float kMinHalfExtent = 0.05f;  // design points

// Non-dynamic bodies are moved by SetTransform only, never by velocity (a paddle given a
// velocity pushes momentum into the ball). Measured over 36,000 steps of a 500 points/s
// ball against a paddle teleported every step: static and kinematic bodies keep the
// ball's speed identically (to 0.0001 points/s); static is the simpler of the two.
constexpr b2BodyType kNonDynamicType = b2_staticBody;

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
Vec2 apply(const Node::Transform& t, const Vec2& p) {
    return {t.a * p.x + t.c * p.y + t.tx, t.b * p.x + t.d * p.y + t.ty};
}

bool sameLinear(const Node::Transform& t, const Node::Transform& o) {
    return t.a == o.a && t.b == o.b && t.c == o.c && t.d == o.d;
}

Vec2 contentCentre(const Node* node) {
    const Size& c = node->getContentSize();
    return {c.width * 0.5f, c.height * 0.5f};
}

NodePose poseFrom(const Node::Transform& t, const Node* node) {
    NodePose pose;
    pose.centre = toMetres(apply(t, contentCentre(node)));
    pose.angle = std::atan2(t.b, t.a);
    pose.scaleX = std::sqrt(t.a * t.a + t.b * t.b);
    pose.scaleY = std::sqrt(t.c * t.c + t.d * t.d);
    return pose;
}

NodePose poseOf(const Node* node) { return poseFrom(node->nodeToWorldTransform(), node); }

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
    float builtRadius = 0;  // a circle's radius as built, in metres

    // The node as the last sync or write-back left it.
    Vec2 syncedPosition;
    float syncedRotation = 0;
    Node::Transform syncedTransform;  // the node's world transform at the last sync
    b2Vec2 syncedCentre{0, 0};
    float syncedAngle = 0;
    size_t index = 0;  // slot in the world's body list
    // The (category, collision) kind the world counts this dynamic body under.
    bool counted = false;
    uint32_t countedCategory = 0, countedCollision = 0;
    uint32_t serial = 0;  // new for every Box2D body made, so pairs never mix up bodies

    b2BodyType type() const { return owner->isDynamic() ? b2_dynamicBody : kNonDynamicType; }
    void buildFixtures();
    void applyMass();
    void refilter();
};

static PhysicsBody::Impl* implOf(b2Body* b) {
    return reinterpret_cast<PhysicsBody::Impl*>(b->GetUserData().pointer);
}

// A fixture's user data holds its body's category (high half) and collision mask (low
// half), so the broad phase's filter, which turns down thousands of pairs of balls a step,
// decides who bounces without reaching for the body. Zero once the body is taken out.
static_assert(sizeof(b2FixtureUserData::pointer) >= sizeof(uint64_t));
static uint64_t packedMasks(const PhysicsBody* b) {
    return (uint64_t{b->getCategoryBitmask()} << 32) | b->getCollisionBitmask();
}
static bool packedBounce(uint64_t a, uint64_t b) {
    return ((a >> 32) & b & 0xFFFFFFFFu) != 0 && ((b >> 32) & a & 0xFFFFFFFFu) != 0;
}

void PhysicsBody::Impl::buildFixtures() {
    while (b2Fixture* f = body->GetFixtureList()) body->DestroyFixture(f);
    b2FixtureDef def;
    def.density = material.density;
    def.restitution = material.restitution;
    def.friction = material.friction;
    def.restitutionThreshold = 0.0f;  // every bounce is elastic down to zero speed
    def.userData.pointer = packedMasks(owner);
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
    md.mass = owner->getMass() > 0 ? owner->getMass() : 1.0f;
    md.center.SetZero();
    md.I = 0.0f;  // dynamic bodies do not turn
    body->SetMassData(&md);
}

void PhysicsBody::Impl::refilter() {
    if (!body) return;
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
        f->GetUserData().pointer = packedMasks(owner);
        f->Refilter();
    }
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

// A set of pair keys (never 0) by open addressing, kept at most half full. Clearing keeps
// the table and empties only the slots in use, so a world that steps with the same crowd
// allocates nothing and a table once grown by a crowd costs nothing once it thins out.
class PairSet {
public:
    void clear() {
        for (uint32_t i : used_) slots_[i] = 0;
        used_.clear();
    }
    bool contains(uint64_t key) const {
        if (used_.empty()) return false;
        for (size_t i = home(key);; i = (i + 1) & mask_) {
            if (slots_[i] == key) return true;
            if (slots_[i] == 0) return false;
        }
    }
    void insert(uint64_t key) {
        if (2 * (used_.size() + 1) > slots_.size()) grow();
        size_t i = home(key);
        while (slots_[i] != 0 && slots_[i] != key) i = (i + 1) & mask_;
        if (slots_[i] == key) return;
        slots_[i] = key;
        used_.push_back(static_cast<uint32_t>(i));
    }

private:
    size_t home(uint64_t key) const {
        return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask_;
    }
    void grow() {
        std::vector<uint64_t> old(std::max<size_t>(64, slots_.size() * 2), 0);
        old.swap(slots_);
        mask_ = slots_.size() - 1;
        used_.clear();
        for (uint64_t k : old)
            if (k != 0) insert(k);
    }
    std::vector<uint64_t> slots_;
    std::vector<uint32_t> used_;  // the slots that hold a key
    size_t mask_ = 0;
};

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
    // A deque: a listener that adds another one while it runs stays where it is. Removed
    // ones are only marked while the world is busy.
    std::deque<Listener> listeners;
    bool listenersRemoved = false;

    struct Began {
        b2Body* a;
        b2Body* b;
    };
    std::vector<Began> began;
    std::vector<b2Body*> doomed;  // removed while busy; destroyed after the step
    bool busy = false;            // inside step(): Box2D step or delivery

    // Continuous collision between two dynamic bodies (Box2D's bullets) costs a search for
    // the time of impact of every overlapping pair of them, also of pairs that only pass
    // through each other (a thousand balls: 400 ms a step instead of a few). So a dynamic
    // body is a bullet only while another dynamic body in the world bounces off it; against
    // static and moved-by-position bodies every dynamic body has continuous collision anyway.
    std::map<std::pair<uint32_t, uint32_t>, int> dynamicKinds;  // (category, collision)
    bool bulletsStale = false;

    // Dynamic pairs that pass through each other but must be reported. Box2D contacts for
    // them would cost dearly: every contact, touching or not, is scanned again for each
    // time-of-impact event of the step, and a thousand balls crossing each other make
    // thousands of them. Instead the pairs overlapping at the end of each step are found
    // through the broad phase; a pair is reported when it starts to overlap. (Like sensors,
    // this misses pairs that cross each other entirely within one step: at the game's
    // speeds two balls move less than a ball's width per step.)
    uint32_t serials = 0;
    PairSet overlapping, overlappingNow;  // (first serial << 32) | second serial

    Impl() {
        world.SetContactFilter(this);
        world.SetContactListener(this);
        world.SetAllowSleeping(false);  // a resting ball must still meet a moving paddle
        world.SetContinuousPhysics(true);
    }

    // -- Box2D callbacks (world locked: nothing but reading and recording here) -----
    // A pair gets a contact when it bounces or is reported; PreSolve keeps the ones that
    // are only reported from bouncing, on every step they touch.
    // Two dynamic bodies that only pass through each other get no Box2D contact: the
    // overlap pass after the step reports them (see findOverlaps).
    bool ShouldCollide(b2Fixture* fa, b2Fixture* fb) override {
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
    void PreSolve(b2Contact* contact, const b2Manifold*) override {
        PhysicsBody::Impl* a = implOf(contact->GetFixtureA()->GetBody());
        PhysicsBody::Impl* b = implOf(contact->GetFixtureB()->GetBody());
        if (!a || !b || !bounces(a->owner, b->owner)) {
            contact->SetEnabled(false);
            return;
        }
        flattenSeam(contact);
    }

    // A circle meeting the corner where two static boxes touch side by side would bounce
    // off that corner as if the surface had a ridge there (and a ball that meets such a
    // seam nearly head-on loses its sideways speed, bounce after bounce). When another
    // static box continues the face beyond the corner, the contact takes the face's
    // normal: the row of boxes acts as the flat surface it looks like.
    void flattenSeam(b2Contact* contact) {
        b2Fixture* fa = contact->GetFixtureA();
        b2Fixture* fb = contact->GetFixtureB();
        if (fa->GetType() != b2Shape::e_polygon || fb->GetType() != b2Shape::e_circle) return;
        if (fa->GetBody()->GetType() != b2_staticBody) return;
        b2Manifold* m = contact->GetManifold();
        if (m->type != b2Manifold::e_faceA || m->pointCount != 1) return;
        const auto* poly = static_cast<const b2PolygonShape*>(fa->GetShape());
        if (poly->m_count != 4) return;
        const b2Vec2 n = m->localNormal;
        constexpr float kAxis = 1e-4f;
        if (std::fabs(n.x) < kAxis || std::fabs(n.y) < kAxis) return;  // a face already
        // The corner: the vertex the normal leans away from.
        int corner = -1;
        for (int i = 0; i < poly->m_count; ++i) {
            if (b2DistanceSquared(poly->m_vertices[i], m->localPoint) < 1e-8f) corner = i;
        }
        if (corner < 0) return;
        const b2Vec2 v = poly->m_vertices[corner];
        const b2Vec2 centre = poly->m_centroid;
        // The face the ball is mostly over, and the way along it past the corner.
        const bool overTopOrBottom = std::fabs(n.y) >= std::fabs(n.x);
        const b2Vec2 face = overTopOrBottom ? b2Vec2(0.0f, n.y > 0 ? 1.0f : -1.0f)
                                            : b2Vec2(n.x > 0 ? 1.0f : -1.0f, 0.0f);
        const b2Vec2 along = overTopOrBottom ? b2Vec2(v.x > centre.x ? 1.0f : -1.0f, 0.0f)
                                             : b2Vec2(0.0f, v.y > centre.y ? 1.0f : -1.0f);
        // A point just past the corner, just inside the face's line.
        const float step = 0.05f;  // metres (1.6 design points)
        const b2Body* body = fa->GetBody();
        const b2Vec2 probe = body->GetWorldPoint(v + step * along - 0.5f * step * face);
        struct Probe : b2QueryCallback {
            b2Vec2 point;
            const b2Fixture* self;
            bool found = false;
            bool ReportFixture(b2Fixture* f) override {
                if (f == self || f->GetBody()->GetType() != b2_staticBody || f->IsSensor()) return true;
                if (!f->TestPoint(point)) return true;
                found = true;
                return false;
            }
        } query;
        query.point = probe;
        query.self = fa;
        b2AABB box;
        box.lowerBound = probe - b2Vec2(0.001f, 0.001f);
        box.upperBound = probe + b2Vec2(0.001f, 0.001f);
        world.QueryAABB(&query, box);
        if (query.found) m->localNormal = face;
    }
    void BeginContact(b2Contact* contact) override {
        b2Body* ba = contact->GetFixtureA()->GetBody();
        b2Body* bb = contact->GetFixtureB()->GetBody();
        PhysicsBody::Impl* a = implOf(ba);
        PhysicsBody::Impl* b = implOf(bb);
        if (a && b && reports(a->owner, b->owner)) began.push_back({ba, bb});
    }

    // -- bullets -----------------------------------------------------------------
    void enlist(PhysicsBody::Impl* p) {
        if (p->counted || !p->body || !p->owner->isDynamic()) return;
        p->counted = true;
        p->countedCategory = p->owner->getCategoryBitmask();
        p->countedCollision = p->owner->getCollisionBitmask();
        ++dynamicKinds[{p->countedCategory, p->countedCollision}];
        bulletsStale = true;
    }
    void delist(PhysicsBody::Impl* p) {
        if (!p->counted) return;
        p->counted = false;
        auto it = dynamicKinds.find({p->countedCategory, p->countedCollision});
        if (--it->second == 0) dynamicKinds.erase(it);
        bulletsStale = true;
    }
    void refreshBullets() {
        bulletsStale = false;
        for (PhysicsBody::Impl* p : bodies) {
            if (!p->counted) continue;
            const uint32_t cat = p->countedCategory, col = p->countedCollision;
            bool bullet = false;
            for (const auto& [kind, count] : dynamicKinds) {
                const bool same = kind.first == cat && kind.second == col;
                if ((same && count < 2) || !(cat & kind.second) || !(kind.first & col)) continue;
                bullet = true;
                break;
            }
            if (p->body->IsBullet() != bullet) p->body->SetBullet(bullet);
        }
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
        def.fixedRotation = owner->isDynamic();
        def.gravityScale = owner->isGravityEnabled() ? 1.0f : 0.0f;
        def.userData.pointer = reinterpret_cast<uintptr_t>(p);
        if (owner->isDynamic()) def.linearVelocity = toMetres(p->velocity);
        p->body = world.CreateBody(&def);
        p->serial = ++serials;
        p->builtScaleX = pose.scaleX;
        p->builtScaleY = pose.scaleY;
        p->buildFixtures();
        enlist(p);
        p->syncedCentre = pose.centre;
        p->syncedAngle = pose.angle;
        if (node) {
            p->syncedTransform = node->nodeToWorldTransform();
            p->syncedPosition = node->getPosition();
            p->syncedRotation = node->getRotation();
        }
    }

    // Takes a body out at once; its Box2D body goes now or, while busy, after the step.
    void unmake(PhysicsBody::Impl* p) {
        delist(p);
        if (!p->body) {
            --waitingToBeMade;
            return;
        }
        p->velocity = toPoints(p->body->GetLinearVelocity());
        p->body->GetUserData().pointer = 0;
        for (b2Fixture* f = p->body->GetFixtureList(); f; f = f->GetNext())
            f->GetUserData().pointer = 0;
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
        const Node::Transform t = node->nodeToWorldTransform();
        const bool linearSame = sameLinear(t, p->syncedTransform);
        bool follow;
        if (p->owner->isDynamic()) {
            // A dynamic body leads its node unless code or an action moved the node.
            follow = node->getPosition() != p->syncedPosition ||
                     node->getRotation() != p->syncedRotation;
        } else {
            follow = !linearSame || t.tx != p->syncedTransform.tx || t.ty != p->syncedTransform.ty;
        }
        p->syncedTransform = t;
        p->syncedPosition = node->getPosition();
        p->syncedRotation = node->getRotation();
        if (!follow && linearSame) return;
        const NodePose pose = poseFrom(t, node);
        if (follow && (pose.centre != p->syncedCentre || pose.angle != p->syncedAngle)) {
            p->body->SetTransform(pose.centre, pose.angle);
            p->syncedCentre = pose.centre;
            p->syncedAngle = pose.angle;
        }
        if (pose.scaleX != p->builtScaleX || pose.scaleY != p->builtScaleY) {
            p->builtScaleX = pose.scaleX;
            p->builtScaleY = pose.scaleY;
            p->buildFixtures();
        }
    }

    // A dynamic body puts its node's content centre where the body is, keeping the node's
    // anchor. The move is turned into the parent's space through the node's world transform
    // of the sync (unchanged since) and its own transform: inverse(P) = N inverse(T) for the linear parts.
    void writeBack(PhysicsBody::Impl* p) {
        Node* node = p->owner->getNode();
        if (!node || !p->owner->isDynamic()) return;
        const b2Vec2 at = p->body->GetPosition();
        if (at == p->syncedCentre) return;
        const Node::Transform& t = p->syncedTransform;
        const float det = t.a * t.d - t.b * t.c;
        if (det == 0) return;  // a node scaled to nothing has no place to put
        const Vec2 dw = toPoints(at) - apply(t, contentCentre(node));
        const Vec2 local((t.d * dw.x - t.c * dw.y) / det, (-t.b * dw.x + t.a * dw.y) / det);
        const Node::Transform n = node->nodeToParentTransform();
        const Vec2 dp(n.a * local.x + n.c * local.y, n.b * local.x + n.d * local.y);
        node->setPosition(node->getPosition() + dp);
        p->syncedPosition = node->getPosition();
        p->syncedRotation = node->getRotation();
        p->syncedCentre = at;
    }

    // Sweep and prune over the dynamic bodies that report anything: sorted by the left
    // edge of their boxes, each one is compared with those that start before it ends. The
    // sweep reads a packed array of boxes in that order; an extent carries what the
    // comparisons of a pair whose boxes meet read, so no body is reached for.
    struct Box {
        float minX, maxX, minY, maxY;
    };
    struct Extent {
        Box box;
        uint32_t category, collision, contactTest, serial;
        b2Vec2 centre;
        float radius;  // metres; 0 for a shape that is not a circle
        b2Body* body;
    };
    std::vector<Extent> extents;                     // in the order of the bodies
    std::vector<std::pair<float, uint32_t>> byLeft;  // left edge, index into extents
    std::vector<Box> sweep;                          // the boxes in the order of byLeft
    std::vector<uint32_t> met;                       // indices into sweep

    // Notes a dynamic body for the overlap pass. Every body has one fixture.
    void addExtent(PhysicsBody::Impl* p) {
        const PhysicsBody* owner = p->owner;
        if (!owner->isDynamic() || owner->getContactTestBitmask() == 0) return;
        const b2Transform& xf = p->body->GetTransform();
        Extent e{{}, owner->getCategoryBitmask(), owner->getCollisionBitmask(),
                 owner->getContactTestBitmask(), p->serial, b2Vec2_zero, 0, p->body};
        if (p->kind == ShapeKind::Circle) {
            // As the circle's own bounds: its centre is the body's origin.
            e.centre = b2Mul(xf, b2Vec2_zero);
            e.radius = p->builtRadius;
            e.box = {e.centre.x - e.radius, e.centre.x + e.radius, e.centre.y - e.radius,
                     e.centre.y + e.radius};
        } else {
            b2AABB aabb;
            p->body->GetFixtureList()->GetShape()->ComputeAABB(&aabb, xf, 0);
            e.box = {aabb.lowerBound.x, aabb.upperBound.x, aabb.lowerBound.y, aabb.upperBound.y};
        }
        extents.push_back(e);
    }

    static bool overlap(const Extent& a, const Extent& b) {
        if (a.radius > 0 && b.radius > 0) {
            const b2Vec2 d = b.centre - a.centre;
            const float r = a.radius + b.radius;
            return d.LengthSquared() < r * r;
        }
        return b2TestOverlap(a.body->GetFixtureList()->GetShape(), 0,
                             b.body->GetFixtureList()->GetShape(), 0, a.body->GetTransform(),
                             b.body->GetTransform());
    }

    // The pairs among the extents noted this step.
    void findOverlaps() {
        if (extents.size() < 2) {
            overlapping.clear();
            return;
        }
        byLeft.clear();
        for (uint32_t i = 0; i < extents.size(); ++i) byLeft.emplace_back(extents[i].box.minX, i);
        std::sort(byLeft.begin(), byLeft.end(),
                  [](const std::pair<float, uint32_t>& l, const std::pair<float, uint32_t>& r) {
                      return l.first < r.first;
                  });
        sweep.clear();
        for (const auto& [left, i] : byLeft) sweep.push_back(extents[i].box);
        overlappingNow.clear();
        const size_t n = sweep.size();
        met.resize(n);
        for (size_t i = 0; i < n; ++i) {
            const Box e = sweep[i];
            // The boxes that meet this one, gathered without a branch per box: which of them
            // meet is as good as random.
            size_t count = 0;
            for (size_t j = i + 1; j < n && sweep[j].minX <= e.maxX; ++j) {
                met[count] = static_cast<uint32_t>(j);
                count += static_cast<size_t>(sweep[j].minY <= e.maxY) &
                         static_cast<size_t>(sweep[j].maxY >= e.minY);
            }
            for (size_t k = 0; k < count; ++k) {
                const size_t j = met[k];
                const Extent& ee = extents[byLeft[i].second];
                const Extent& oe = extents[byLeft[j].second];
                const bool bounce =
                    (ee.category & oe.collision) != 0 && (oe.category & ee.collision) != 0;
                const bool report =
                    (ee.category & oe.contactTest) != 0 && (oe.category & ee.contactTest) != 0;
                if (bounce || !report || !overlap(ee, oe)) continue;
                // The body made first is A.
                const bool eFirst = ee.serial < oe.serial;
                const Extent& first = eFirst ? ee : oe;
                const Extent& second = eFirst ? oe : ee;
                const uint64_t key = (uint64_t{first.serial} << 32) | second.serial;
                overlappingNow.insert(key);
                if (!overlapping.contains(key)) began.push_back({first.body, second.body});
            }
        }
        std::swap(overlapping, overlappingNow);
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
                listeners[i].cb(contact);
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

// ---------------------------------------------------------------------------------------
// PhysicsBody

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
    if (impl_->world) impl_->world->delist(impl_.get());
    dynamic_ = d;
    if (b2Body* b = impl_->body) {
        const b2Vec2 v = b->GetLinearVelocity();
        b->SetType(impl_->type());
        b->SetFixedRotation(d);
        impl_->world->enlist(impl_.get());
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
    if (impl_->world) impl_->world->delist(impl_.get());
    category_ = m;
    if (impl_->world) impl_->world->enlist(impl_.get());
    impl_->refilter();
}

void PhysicsBody::setCollisionBitmask(uint32_t m) {
    if (impl_->world) impl_->world->delist(impl_.get());
    collision_ = m;
    if (impl_->world) impl_->world->enlist(impl_.get());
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
    if (w.bulletsStale) w.refreshBullets();
    for (PhysicsBody::Impl* p : w.bodies)
        if (p->body) w.sync(p);
    w.world.Step(dt, kVelocityIterations, kPositionIterations);
    w.extents.clear();
    for (PhysicsBody::Impl* p : w.bodies) {
        if (!p->body) continue;
        w.writeBack(p);
        w.addExtent(p);
    }
    w.findOverlaps();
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
