// Engine-private: the Box2D world behind a PhysicsWorld, and the bodies' part in it.
//
// Box2D's callbacks run with its world locked: the filter and PreSolve apply the masks
// (and flatten seams), BeginContact only records the pairs to report. Listeners run after
// the step with the world unlocked, so they may change velocities, masks or bodies
// freely; only the destruction and creation of Box2D bodies wait for the end of the step.
#pragma once

#include <vector>

#include "engine/physics/ElasticSpeed.h"
#include "engine/physics/internal/BodyImpl.h"
#include "engine/physics/internal/BulletPolicy.h"
#include "engine/physics/internal/ContactDelivery.h"
#include "engine/physics/internal/OverlapPass.h"

namespace engine {

struct PhysicsWorld::Impl : b2ContactFilter, b2ContactListener {
    Impl();

    b2World world{b2Vec2_zero};
    std::vector<PhysicsBody::Impl*> bodies;
    size_t waitingToBeMade = 0;   // bodies added while busy
    std::vector<b2Body*> doomed;  // removed while busy; destroyed after the step
    bool busy = false;            // inside step(): Box2D step or delivery
    uint32_t serials = 0;         // the last serial given to a Box2D body

    physics::ContactDelivery contacts;
    physics::BulletPolicy bullets;
    physics::OverlapPass overlaps;
    physics::ElasticSpeed elastic;

    // Box2D callbacks (world locked: nothing but reading and recording here).
    bool ShouldCollide(b2Fixture* fa, b2Fixture* fb) override;
    void PreSolve(b2Contact* contact, const b2Manifold*) override;
    void BeginContact(b2Contact* contact) override;

    void step(float dt);

    // Makes the Box2D body of a body in the world's list.
    void make(PhysicsBody::Impl* p);
    // Takes a body out at once; its Box2D body goes now or, while busy, after the step.
    void unmake(PhysicsBody::Impl* p);
    // Takes a body out and off the world's list.
    void detach(PhysicsBody::Impl* p);

private:
    void noteForOverlapPass(const PhysicsBody::Impl& p);
    void findOverlaps();
    void finishStep();
};

}  // namespace engine
