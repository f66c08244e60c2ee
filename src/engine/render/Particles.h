// Particle systems from a definition file (JSON; fields documented in docs/formats.md).
// Drawn with blending as textured quads, tinted by the node's colour; frozen with its
// node's pause (the system is advanced by the node's own update). A system with a finite
// duration stops emitting by itself; its live particles then run out. With auto-remove on,
// such a finished system (stopped, its last particle dead) takes itself out of its parent
// with clean-up.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/render/Sprite.h"

namespace engine {

class ParticleSystem : public Node {
public:
    // nullptr and one log line naming the file and the problem when missing or malformed.
    static ParticleSystem* create(const std::string& file);
    const char* typeName() const override { return "particles"; }

    enum class PositionType {
        Free /* particles stay where they were born in the world */,
        Relative /* they move with the system's parent */
    };

    float getStartSize() const { return startSize_; }
    void setStartSize(float s) { startSize_ = s; }
    float getStartSizeVar() const { return startSizeVar_; }
    void setStartSizeVar(float s) { startSizeVar_ = s; }
    float getEndSize() const { return endSize_; }
    void setEndSize(float s) { endSize_ = s; }
    float getEndSizeVar() const { return endSizeVar_; }
    void setEndSizeVar(float s) { endSizeVar_ = s; }
    float getDuration() const { return duration_; }  // -1: forever
    void setDuration(float d) { duration_ = d; }
    void setPositionType(PositionType t) { positionType_ = t; }
    PositionType getPositionType() const { return positionType_; }

    void stopSystem();
    bool isActive() const { return active_; }
    // Off by default: a finished system stays where it is, drawing nothing.
    void setAutoRemoveOnFinish(bool on) { autoRemoveOnFinish_ = on; }
    bool isAutoRemoveOnFinish() const { return autoRemoveOnFinish_; }
    size_t getParticleCount() const;

    void update(float dt) override;
    void draw(Renderer& r, const Transform& world, uint8_t opacity) override;
    void onEnter() override;

    struct Definition;  // parsed file contents

private:
    ParticleSystem();
    float startSize_ = 0, startSizeVar_ = 0, endSize_ = 0, endSizeVar_ = 0;
    float duration_ = -1;
    PositionType positionType_ = PositionType::Free;
    bool active_ = true;
    bool autoRemoveOnFinish_ = false;
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace engine
