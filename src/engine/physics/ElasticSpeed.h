// Engine-private: a perfectly elastic body keeps its speed through a step of bounces.
//
// Box2D solves the contacts of a step one after the other. A circle wedged between two
// static shapes at once (two round bricks closer than its width) is reflected by the first
// into the second, whose contact was not approaching when the step began and so gets no
// bounce: the solver stops the circle instead. Measured: a ball at 533 points per second
// left such a wedge at 53, then at 3. A dynamic body of restitution 1 and no friction whose
// every bouncing contact in the step is with a static body has, after the step, the speed
// it came in with; the solver keeps the say over its direction.
#pragma once

#include <box2d/box2d.h>

#include <vector>

namespace engine::physics {

class ElasticSpeed {
public:
    // Called from PreSolve for a contact that bounces.
    void note(b2Contact* contact);
    // After the step: gives the bodies noted their speed back; forgets them.
    void restore();

private:
    struct Touch {
        b2Body* body;
        b2Vec2 before;  // the velocity the step began with
        bool withDynamic;
    };
    void noteSide(b2Fixture* self, b2Fixture* other);
    std::vector<Touch> touches_;
};

}  // namespace engine::physics
