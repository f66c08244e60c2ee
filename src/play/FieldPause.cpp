#include "play/FieldPause.h"

#include <vector>

#include "engine/core/Node.h"
#include "pieces/MyBall.h"
#include "pieces/Tags.h"

namespace play {

void freezeField(engine::Node* layer) {
    layer->pause();
    // Each direct child; balls also give up their velocity, and their own children freeze.
    const std::vector<engine::Node*> children = layer->getChildren();
    for (engine::Node* child : children) {
        child->pause();
        if (child->getTag() != TAG_BALL) continue;
        if (auto* ball = dynamic_cast<MyBall*>(child)) {
            ball->pauseFly();
            for (engine::Node* part : child->getChildren()) part->pause();
        }
    }
}

void thawField(engine::Node* layer) {
    layer->resume();
    // Each direct child; a flying ball takes back its velocity, a resting one stays.
    const std::vector<engine::Node*> children = layer->getChildren();
    for (engine::Node* child : children) {
        child->resume();
        if (child->getTag() != TAG_BALL) continue;
        if (auto* ball = dynamic_cast<MyBall*>(child)) {
            ball->resumeFly(LAUNCH_RIGHT);
            for (engine::Node* part : child->getChildren()) part->resume();
        }
    }
}

}  // namespace play
