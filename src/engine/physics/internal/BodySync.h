// Engine-private: keeping a Box2D body and its node in step, both ways.
//  - before a step, syncToNode puts the body where its node is when the node moved
//    (static and non-dynamic bodies always follow; dynamic ones only when code or an
//    action moved the node since the last write-back), and rebuilds the shapes when the
//    node's world scale changed;
//  - after a step, writeBackToNode puts a dynamic body's node where the body went.
#pragma once

#include <vector>

#include "engine/physics/internal/BodyImpl.h"

namespace engine::physics {

// Where a node's content centre is in the world, its angle for Box2D (radians,
// counter-clockwise) and its world scale.
struct NodePose {
    b2Vec2 centre{0, 0};
    float angle = 0;
    float scaleX = 1, scaleY = 1;
};

NodePose poseFrom(const Node::Transform& t, const Node* node);
NodePose poseOf(const Node* node);

// Notes the node as it is now as the place the body was last put (a body just made).
void markSynced(PhysicsBody::Impl& p, const NodePose& pose);
void syncToNode(PhysicsBody::Impl& p);
void writeBackToNode(PhysicsBody::Impl& p);
// The same for every body of a world that has a Box2D body.
void syncToNodes(const std::vector<PhysicsBody::Impl*>& bodies);
void writeBackToNodes(const std::vector<PhysicsBody::Impl*>& bodies);

}  // namespace engine::physics
