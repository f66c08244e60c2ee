#include "engine/physics/internal/SeamFlattening.h"

#include <cmath>

namespace engine::physics {

namespace {

// Finds a static, solid fixture other than `self` under a point.
struct StaticFixtureAt : b2QueryCallback {
    b2Vec2 point;
    const b2Fixture* self = nullptr;
    bool found = false;
    bool ReportFixture(b2Fixture* f) override {
        if (f == self || f->GetBody()->GetType() != b2_staticBody || f->IsSensor()) return true;
        if (!f->TestPoint(point)) return true;
        found = true;
        return false;
    }
};

}  // namespace

void flattenSeam(b2World& world, b2Contact* contact) {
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
    StaticFixtureAt query;
    query.point = body->GetWorldPoint(v + step * along - 0.5f * step * face);
    query.self = fa;
    b2AABB box;
    box.lowerBound = query.point - b2Vec2(0.001f, 0.001f);
    box.upperBound = query.point + b2Vec2(0.001f, 0.001f);
    world.QueryAABB(&query, box);
    if (query.found) m->localNormal = face;
}

}  // namespace engine::physics
