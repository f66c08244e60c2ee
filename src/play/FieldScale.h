// The play field's scale factors (the visible size over the design size) and the material
// of its static bodies, shared by the play scene and its brick field.
#pragma once

#include "engine/physics/Physics.h"
#include "game/CommonBase.h"
#include "game/GameManager.h"

namespace play {

inline float widthFactor() {
    return GameManager::sharedGameManager()->getVisibleSize().width / CommonBase::DESIGN_SIZE.width;
}
inline float heightFactor() {
    return GameManager::sharedGameManager()->getVisibleSize().height /
           CommonBase::DESIGN_SIZE.height;
}

// Static bodies of walls, bricks and shield pieces: elastic, no friction.
inline constexpr engine::PhysicsMaterial kHardSurface{1.0f, 1.0f, 0.0f};

}  // namespace play
