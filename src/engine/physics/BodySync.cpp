#include "engine/physics/internal/BodySync.h"

#include <cmath>

namespace engine::physics {

namespace {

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

}  // namespace

NodePose poseFrom(const Node::Transform& t, const Node* node) {
    NodePose pose;
    pose.centre = toMetres(apply(t, contentCentre(node)));
    pose.angle = std::atan2(t.b, t.a);
    pose.scaleX = std::sqrt(t.a * t.a + t.b * t.b);
    pose.scaleY = std::sqrt(t.c * t.c + t.d * t.d);
    return pose;
}

NodePose poseOf(const Node* node) { return poseFrom(node->nodeToWorldTransform(), node); }

void markSynced(PhysicsBody::Impl& p, const NodePose& pose) {
    p.syncedCentre = pose.centre;
    p.syncedAngle = pose.angle;
    if (const Node* node = p.owner->getNode()) {
        p.syncedTransform = node->nodeToWorldTransform();
        p.syncedPosition = node->getPosition();
        p.syncedRotation = node->getRotation();
    }
}

void syncToNode(PhysicsBody::Impl& p) {
    Node* node = p.owner->getNode();
    if (!node) return;
    const Node::Transform t = node->nodeToWorldTransform();
    const bool linearSame = sameLinear(t, p.syncedTransform);
    bool follow;
    if (p.owner->isDynamic()) {
        // A dynamic body leads its node unless code or an action moved the node.
        follow = node->getPosition() != p.syncedPosition || node->getRotation() != p.syncedRotation;
    } else {
        follow = !linearSame || t.tx != p.syncedTransform.tx || t.ty != p.syncedTransform.ty;
    }
    p.syncedTransform = t;
    p.syncedPosition = node->getPosition();
    p.syncedRotation = node->getRotation();
    if (!follow && linearSame) return;
    const NodePose pose = poseFrom(t, node);
    if (follow && (pose.centre != p.syncedCentre || pose.angle != p.syncedAngle)) {
        p.body->SetTransform(pose.centre, pose.angle);
        p.syncedCentre = pose.centre;
        p.syncedAngle = pose.angle;
    }
    if (pose.scaleX != p.builtScaleX || pose.scaleY != p.builtScaleY) {
        p.builtScaleX = pose.scaleX;
        p.builtScaleY = pose.scaleY;
        p.buildFixtures();
    }
}

// A dynamic body puts its node's content centre where the body is, keeping the node's
// anchor. The move is turned into the parent's space through the node's world transform
// of the sync (unchanged since) and its own transform: inverse(P) = N inverse(T) for the
// linear parts.
void writeBackToNode(PhysicsBody::Impl& p) {
    Node* node = p.owner->getNode();
    if (!node || !p.owner->isDynamic()) return;
    const b2Vec2 at = p.body->GetPosition();
    if (at == p.syncedCentre) return;
    const Node::Transform& t = p.syncedTransform;
    const float det = t.a * t.d - t.b * t.c;
    if (det == 0) return;  // a node scaled to nothing has no place to put
    const Vec2 dw = toPoints(at) - apply(t, contentCentre(node));
    const Vec2 local((t.d * dw.x - t.c * dw.y) / det, (-t.b * dw.x + t.a * dw.y) / det);
    const Node::Transform n = node->nodeToParentTransform();
    const Vec2 dp(n.a * local.x + n.c * local.y, n.b * local.x + n.d * local.y);
    node->setPosition(node->getPosition() + dp);
    p.syncedPosition = node->getPosition();
    p.syncedRotation = node->getRotation();
    p.syncedCentre = at;
}

void syncToNodes(const std::vector<PhysicsBody::Impl*>& bodies) {
    for (PhysicsBody::Impl* p : bodies)
        if (p->body) syncToNode(*p);
}

void writeBackToNodes(const std::vector<PhysicsBody::Impl*>& bodies) {
    for (PhysicsBody::Impl* p : bodies)
        if (p->body) writeBackToNode(*p);
}

}  // namespace engine::physics
