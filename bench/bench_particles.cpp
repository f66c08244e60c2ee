// A particle system holding 500 live particles: one update and one offscreen draw per
// frame, as a frame of the game would do them.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/render/Particles.h"
#include "engine/render/Renderer.h"

namespace {

using namespace engine;

// Writes a small effect file to a temporary data folder, warms the system up to its cap, then
// times update and draw together at a fixed 60 Hz step.
constexpr float kStep = 1.0f / 60.0f;

void BM_ParticlesFrame(benchmark::State& state) {
    namespace fs = std::filesystem;
    // The final 0 keeps a driver already set in the environment.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    const fs::path root =
        fs::temp_directory_path() / ("bench_particles_" + std::to_string(::getpid()));
    fs::create_directories(root);
    // 600 per second living 1 s, capped at 500: the system stays full.
    std::ofstream(root / "busy.plist") << R"({"maxParticles": 500, "emissionRate": 600,
        "life": 1.0, "lifeVar": 0.1, "speed": 150, "speedVar": 50, "angle": 90, "angleVar": 180,
        "gravity": [0, -200], "startSize": 24, "startSizeVar": 8, "endSize": 4,
        "startColor": [1, 0.8, 0.3, 1], "endColor": [1, 0.2, 0, 0], "blend": "additive"})";
    // The effect is looked up below by its bare name, so the root must be set first; the temporary
    // stream has closed by now, so the file is complete.
    FileUtils::instance().setDataRoot(root.string());
    logsink::setQuiet(true);
    seedRandom(3);

    std::unique_ptr<Renderer> renderer = createOffscreenRenderer({768, 1024});
    RefPtr<ParticleSystem> ps(ParticleSystem::create("busy.plist"));
    if (!ps || !renderer) {
        state.SkipWithError("no particle system or renderer");
        return;
    }
    ps->setPosition(384, 512);
    // 120 steps are 2 s: at 600 / 60 = 10 births a step, the cap of 500 is reached after about 50,
    // and the rest lets births and deaths settle.
    for (int i = 0; i < 120; ++i) ps->update(kStep);
    for (auto _ : state) {
        ps->update(kStep);
        ps->draw(*renderer, ps->nodeToWorldTransform(), 255);
    }
    // Read after the loop, to show how full the system was.
    state.counters["particles"] = static_cast<double>(ps->getParticleCount());
    fs::remove_all(root);
}
BENCHMARK(BM_ParticlesFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
