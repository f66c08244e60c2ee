// ItemTemplate: the picture node every moving piece of the play field is made of (the
// paddle, the balls, the falling items), with a shared set of hooks the play field calls.
// The defaults do nothing; MyBall and Badle override what they need.
//
// Lifetime: a piece is reference counted like every node; its creator returns it
// autoreleased and the play layer owns it once added.
#pragma once

#include "engine/render/Sprite.h"

namespace engine {
class ParticleSystem;
class Scene;
}  // namespace engine

class ItemTemplate : public engine::Sprite {
public:
    ItemTemplate() = default;
    ~ItemTemplate() override;

    // Moves a piece resting on the paddle sideways with it (dx in design points).
    virtual void flollowBadle(const float& dx) { (void)dx; }
    virtual void pauseFly() {}
    virtual void resumeFly() {}
    virtual void fixVelocityY() {}
    virtual void fixVelocityX() {}
    virtual void normalBall(float unused) { (void)unused; }
    virtual void bigBall(engine::ParticleSystem* effect, engine::Scene* scene) {
        (void)effect;
        (void)scene;
    }
    virtual void fastBall(engine::ParticleSystem* effect, engine::Scene* scene) {
        (void)effect;
        (void)scene;
    }
    virtual void slowBall(engine::ParticleSystem* effect, engine::Scene* scene) {
        (void)effect;
        (void)scene;
    }
};
