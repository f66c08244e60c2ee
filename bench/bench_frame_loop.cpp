// Headless frame loop: 2,000 sprites in the scene, 200 of them running actions, no
// drawing (headless runs draw only for shots). Target: at most 0.2 ms per frame.
#include <benchmark/benchmark.h>

#include "HeadlessOptions.h"
#include "engine/core/Action.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/platform/App.h"
#include "engine/render/Sprite.h"

namespace {

// Measures the engine's frame step from a real start-up, with a bare delegate in place of the
// game's. Starting the app runs the delegate, which sets up the window and an empty scene; the
// benchmark then fills that scene with sprites and steps one frame per iteration. The app is one
// instance shared by every run in the process, so each run resets it before configuring it and
// again at the end.
class BenchDelegate : public engine::ApplicationDelegate {
public:
    engine::AppConfiguration configuration() const override {
        return {"Tessellon", {768, 1024}, {}, {}};
    }
    bool applicationDidFinishLaunching() override {
        engine::App& app = engine::App::instance();
        app.createWindow("Tessellon", {394, 700});
        app.setDesignResolutionSize(768, 1024);
        app.runWithScene(engine::Scene::create());
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

void BM_HeadlessFrame(benchmark::State& state) {
    const int sprites = static_cast<int>(state.range(0));
    const int actions = static_cast<int>(state.range(1));
    engine::logsink::setQuiet(true);
    engine::App& app = engine::App::instance();
    app.reset();
    app.configure(bench_headless::options("tessellon_bench_frame_loop"));
    BenchDelegate delegate;
    app.start(delegate);

    engine::Scene* scene = app.getRunningScene();
    engine::Node* field = engine::Node::create();
    scene->addChild(field);
    for (int i = 0; i < sprites; ++i) {
        auto* s = new engine::Sprite();
        s->autorelease();
        s->setContentSize({44, 44});
        s->setPosition(engine::randomReal(30, 738), engine::randomReal(400, 930));
        field->addChild(s, i % 3);
        if (i < actions) {
            const engine::Vec2 p = s->getPosition();
            // One round lasts 0.5 + 0.25 + 0.5 + 0.25 = 1.5 s and ends back at p with scale 1, so
            // repeating it causes no drift.
            s->runAction(engine::RepeatForever::create(engine::Sequence::create(
                {engine::MoveTo::create(0.5f, p + engine::Vec2(20, 0)),
                 engine::EaseElasticOut::create(engine::ScaleTo::create(0.25f, 1.2f), 1.0f),
                 engine::MoveTo::create(0.5f, p), engine::ScaleTo::create(0.25f, 1.0f)})));
        }
    }
    // Left untimed, to keep one-off work of the first frames out of the figures.
    app.stepFrames(2);

    for (auto _ : state) app.stepFrames(1);

    // Done while the delegate, a local handed to start, still exists.
    app.reset();
}

// Sprites, then how many of them run actions: the second pair animates all 2,000.
BENCHMARK(BM_HeadlessFrame)->Args({2000, 200})->Args({2000, 2000})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
