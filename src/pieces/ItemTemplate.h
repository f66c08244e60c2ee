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

    virtual int getIndexInVector() const { return indexInVector; }
    virtual void setIndexInVector(int i) { indexInVector = i; }
    virtual bool getisBigBall() const { return isBigBall; }
    virtual void setisBigBall(bool b) { isBigBall = b; }

    virtual void onAction() {}
    virtual bool onContacted() { return true; }
    virtual int templateGetRow() { return -1; }
    virtual int templateGetCol() { return -1; }
    // Moves a piece resting on the paddle sideways with it (dx in design points).
    virtual void flollowBadle(const float& dx) { (void)dx; }
    virtual void pauseFly() {}
    virtual void resumeFly() {}
    virtual void Fly(const int& direction) { (void)direction; }
    virtual void speedUp() {}
    virtual void speedDown() {}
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

private:
    int indexInVector = 0;   // a free slot; nothing in the game reads it
    bool isBigBall = false;  // likewise; the ball keeps its own state
};
