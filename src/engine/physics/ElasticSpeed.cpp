#include "engine/physics/ElasticSpeed.h"

namespace engine::physics {

namespace {
// A bounce off one static shape keeps the speed to float rounding; a loss beyond this is
// the solver's, and only then is the speed given back (so clean bounces stay as they are).
constexpr float kLossNoticed = 0.01f;
// Below this share of its speed the solver's direction means nothing: the body goes back
// the way it came.
constexpr float kNoDirection = 1e-3f;
}  // namespace

void ElasticSpeed::noteSide(b2Fixture* self, b2Fixture* other) {
    b2Body* body = self->GetBody();
    if (body->GetType() != b2_dynamicBody) return;
    if (self->GetRestitution() < 1.0f || self->GetFriction() != 0.0f) return;
    const bool withDynamic = other->GetBody()->GetType() != b2_staticBody;
    for (Touch& t : touches_) {
        if (t.body == body) {
            t.withDynamic = t.withDynamic || withDynamic;
            return;
        }
    }
    touches_.push_back({body, body->GetLinearVelocity(), withDynamic});
}

void ElasticSpeed::note(b2Contact* contact) {
    noteSide(contact->GetFixtureA(), contact->GetFixtureB());
    noteSide(contact->GetFixtureB(), contact->GetFixtureA());
}

void ElasticSpeed::restore() {
    for (const Touch& t : touches_) {
        if (t.withDynamic) continue;
        const float speed = t.before.Length();
        const b2Vec2 after = t.body->GetLinearVelocity();
        const float now = after.Length();
        if (speed <= 0.0f || now >= speed * (1.0f - kLossNoticed)) continue;
        const b2Vec2 way =
            now > speed * kNoDirection ? (1.0f / now) * after : (-1.0f / speed) * t.before;
        t.body->SetLinearVelocity(speed * way);
    }
    touches_.clear();
}

}  // namespace engine::physics
