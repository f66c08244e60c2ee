// Offscreen rendering of a busy frame: 500 atlas sprites over the play field's background
// at the desktop frame of 394 x 700 (target: at most 4 ms per frame).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/platform/App.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "game/FrameNames.h"
#include "pieces/Brick.h"

using namespace engine;

namespace {

// The pictures a level shows most: bricks of every shape, balls, falling items.
std::vector<std::string> framesOfAField() {
    std::vector<std::string> names = {FrameNames::kBallNormal, FrameNames::kBallFast,
                                      FrameNames::kItemCoinPlaying, FrameNames::kItemHeartPlaying,
                                      FrameNames::kPaddleNormal};
    // Four shapes times four colours give 16 brick names, so with the five above the list holds
    // 21.
    for (const char* shape : {"square", "rectangle", "circle", "stand"})
        for (const char* colour : {"blue", "green", "orange", "pink"})
            names.push_back(pieces::brickFrame({shape, colour, 3}));
    return names;
}

// Carries the built field to renderField. The scene is a raw pointer holding one reference that
// renderField must release, while the renderer is freed with this struct. An early return from
// buildField leaves ok false.
struct Field {
    Scene* scene = nullptr;
    std::unique_ptr<Renderer> renderer;
    bool ok = false;
};

// `turned`: every tenth sprite is rotated and half transparent (the slow path).
Field buildField(bool turned) {
    Field f;
    logsink::setQuiet(true);
    FileUtils::instance().setDataRoot(TESSELLON_TEST_DATA_DIR);
    // Has to come before the plist and picture loads below, which pass bare file names.
    FileUtils::instance().setSearchPaths(
        {"ipad/images", "ipad/layers", "ipad/partical", "fonts", "sounds"});
    App::instance().setFrameSize({394, 700});
    App::instance().setDesignResolutionSize(768, 1024);
    if (!SpriteFrameCache::instance().addSpriteFramesWithFile("image.plist")) return f;
    f.renderer = createOffscreenRenderer(App::instance().getFrameSize());
    if (!f.renderer) return f;

    f.scene = Scene::create();
    // This reference keeps the scene alive until the release after the timed loop.
    f.scene->retain();
    if (Sprite* bg = Sprite::create("play_bg.png")) {
        bg->setPosition(384, 512);
        f.scene->addChild(bg, -1);
    }
    const auto names = framesOfAField();
    // The fixed seed repeats the same layout on each run. The turned field draws an extra number
    // per turned sprite, so its positions differ from the plain field's after the first sprite.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> x(100, 668), y(60, 960), angle(0, 360);
    int made = 0;
    // Names are taken in rotation, so sprite 22 uses the first name again. A name that yields no
    // sprite is skipped without counting towards the 500, and the cap of 5000 tries ends the loop
    // when too few names work.
    for (int i = 0; made < 500 && i < 5000; ++i) {
        Sprite* s = Sprite::createWithSpriteFrameName(names[size_t(i) % names.size()]);
        if (!s) continue;
        s->setPosition(x(rng), y(rng));
        // Counts sprites made, not tries, so exactly 50 of the 500 are turned.
        if (turned && made % 10 == 0) {
            s->setRotation(angle(rng));
            s->setOpacity(128);
        }
        f.scene->addChild(s);
        ++made;
    }
    f.ok = made == 500;
    return f;
}

void renderField(benchmark::State& state, bool turned) {
    Field f = buildField(turned);
    if (!f.ok) {
        state.SkipWithError("the built data tree has no atlas with the field's frames");
        return;
    }
    const Color4B noFade{0, 0, 0, 0};
    // Only drawing is timed: the field is built once beforehand and nothing moves between
    // iterations.
    for (auto _ : state) renderFrame(*f.renderer, f.scene, noFade);
    // The scene goes before the renderer, which lives until f leaves scope at the end of the
    // function.
    f.scene->release();
    drainAutoreleasePool();
}

void BM_Render500Sprites(benchmark::State& state) { renderField(state, false); }
void BM_Render500SpritesSomeTurned(benchmark::State& state) { renderField(state, true); }

}  // namespace

BENCHMARK(BM_Render500Sprites)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Render500SpritesSomeTurned)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
