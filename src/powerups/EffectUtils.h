// EffectUtils: an effect factory that knows no effect. Created on first use and kept; it
// remembers the design height over the visible height of that moment.
#pragma once

namespace engine {
class ParticleSystem;
}

class EffectUtils {
public:
    static EffectUtils* getInstance();
    // Always nullptr: the play field makes its own effects.
    engine::ParticleSystem* createEffectWithId(int id);
    float getRatio() const { return ratio; }

private:
    EffectUtils() = default;
    float ratio = 1.0f;  // 1024 / visible height
};
