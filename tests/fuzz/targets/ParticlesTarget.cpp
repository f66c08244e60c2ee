#include "FuzzEnvironment.h"
#include "FuzzTargets.h"
#include "engine/render/Particles.h"

namespace fuzz {

int particlesTarget(const uint8_t* data, size_t size) {
    setUpOnce();
    loadGameAtlas();
    writeInput("fuzz_particles.plist", data, size);
    if (engine::ParticleSystem* ps = engine::ParticleSystem::create("fuzz_particles.plist")) {
        // Half a second of emission and motion at the game's step.
        for (int i = 0; i < 30; ++i) ps->update(1.0f / 60.0f);
    }
    endInput();
    return 0;
}

}  // namespace fuzz
