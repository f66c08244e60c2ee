// Engine-private: smooth rows of static boxes for circles.
//
// A circle meeting the corner where two static boxes touch side by side would bounce off
// that corner as if the surface had a ridge there (and a ball that meets such a seam nearly
// head-on loses its sideways speed, bounce after bounce). When another static box continues
// the face beyond the corner, the contact takes the face's normal: the row of boxes acts as
// the flat surface it looks like.
#pragma once

#include <box2d/box2d.h>

namespace engine::physics {

// Called from PreSolve for a contact that bounces; may change its manifold's normal.
void flattenSeam(b2World& world, b2Contact* contact);

}  // namespace engine::physics
