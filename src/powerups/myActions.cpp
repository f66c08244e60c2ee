/*
 * Builds two springy scale sequences and a delayed detach from engine actions; scaleStep turns a
 * factor of the caller's scale into one absolute ScaleTo.
 */
#include "powerups/myActions.h"

#include "engine/Action.h"
#include "engine/Node.h"

namespace ZorvelHelper {

namespace {

engine::ScaleTo* scaleStep(float seconds, const engine::Vec2& scale, double factor) {
    return engine::ScaleTo::create(seconds, static_cast<float>(scale.x * factor),
                                   static_cast<float>(scale.y * factor));
}

}  // namespace

engine::ActionInterval* myActions::ElasticIn(const engine::Vec2& scale, const float& d) {
    // The shares add up to the whole of d. With scale 2 and d of 1 second, the node is at 2.4
    // after 0.5 s, 1.8 after 0.75 s, 2.1 after 0.9 s and 2 at the end.
    return engine::Sequence::create(
        {scaleStep(d * 0.5f, scale, 1.2), scaleStep(d * 0.25f, scale, 0.9),
         scaleStep(d * 0.15f, scale, 1.05), scaleStep(d * 0.1f, scale, 1.0)});
}

// `scale` shapes only the first two steps; the last one goes to zero whatever it was.
engine::ActionInterval* myActions::ElasticOut(const engine::Vec2& scale, const float& d) {
    return engine::Sequence::create({scaleStep(d * 0.1f, scale, 0.9),
                                     scaleStep(d * 0.25f, scale, 1.2),
                                     engine::ScaleTo::create(d * 0.65f, 0.0f, 0.0f)});
}

engine::ActionInterval* myActions::DelayThenRemoveFromParent(engine::Node* node,
                                                             const float& delay) {
    return engine::Sequence::create(
        {engine::DelayTime::create(delay), engine::CallFunc::create([node] {
             if (node) node->removeFromParentAndCleanup(false);
         })});
}

}  // namespace ZorvelHelper
