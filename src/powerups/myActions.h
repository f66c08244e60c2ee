// ZorvelHelper::myActions: ready-made springy scale sequences and a delayed detach.
// Each returns a new action that is not yet running (autoreleased); scale factors are
// (x, y) of the node's scale, durations in seconds.
#pragma once

#include "engine/Types.h"

namespace engine {
class ActionInterval;
class Node;
}  // namespace engine

namespace ZorvelHelper {

class myActions {
public:
    // Overshoots to 1.2, back to 0.9, 1.05 and settles on `scale` (shares 0.5, 0.25, 0.15, 0.1).
    static engine::ActionInterval* ElasticIn(const engine::Vec2& scale, const float& duration);
    // Dips to 0.9, swells to 1.2 and shrinks to nothing (shares 0.1, 0.25, 0.65).
    static engine::ActionInterval* ElasticOut(const engine::Vec2& scale, const float& duration);
    // Waits, then detaches `node` from its parent without stopping its actions.
    static engine::ActionInterval* DelayThenRemoveFromParent(engine::Node* node,
                                                             const float& delay);
};

}  // namespace ZorvelHelper
