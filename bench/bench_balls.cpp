// Headless frame cost of the busiest level with 1, 10, 30, 100, 300 and 1,000 balls in play
// (three-ball catches top the count up outside the timed part; a level that ends starts again). The
// cost must grow no faster than the ball count: the physics step and the frame update are
// linear in the balls, the contacts in the balls near a brick. Targets: 0.2 ms per frame
// with one ball, 1 ms with 300; per_ball (the frame's time over its balls) at 1,000 no
// more than at 300.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "HeadlessOptions.h"
#include "app/AppDelegate.h"
#include "app/Common.h"
#include "app/SceneHandler.h"
#include "engine/core/Log.h"
#include "engine/platform/App.h"
#include "game/GameManager.h"
#include "game/GameOptions.h"
#include "play/AutoPlayer.h"
#include "play/PlayConstants.h"
#include "play/PlayScene.h"
#include "powerups/ItemKinds.h"

namespace fs = std::filesystem;

namespace {

int busiestLevel() {
    int best = 1, most = -1;
    for (int level = 1; level <= play::LEVEL_FILE_COUNT; ++level) {
        std::ifstream in(fs::path(TESSELLON_TEST_DATA_DIR) / "ipad/layers" /
                         FieldSetup::levelFileName(level));
        const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
        if (!doc.is_object() || !doc.contains("root")) continue;
        const int n =
            static_cast<int>(doc["root"].value("children", nlohmann::json::array()).size());
        if (n > most) most = n, best = level;
    }
    return best;
}

bool running(PlayScene* p) { return p && std::string(p->results().getStats().result) == "running"; }

void BM_BusiestLevelBalls(benchmark::State& state) {
    const size_t wanted = static_cast<size_t>(state.range(0));
    engine::logsink::setQuiet(true);
    static AppDelegate delegate;
    const engine::AppOptions options = bench_headless::options("tessellon_bench_balls");
    const int level = busiestLevel();
    GameOptions::instance().autoplay = true;
    GameOptions::instance().drops = false;
    GameOptions::instance().startLevel = level;
    engine::App& app = engine::App::instance();
    app.configure(options);
    app.start(delegate);
    app.stepFrames(150);

    double balls = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PlayScene* p = PlayScene::running();
        if (!running(p)) {
            GameManager::sharedGameManager()->goPlay();
            app.stepFrames(40);
            p = PlayScene::running();
        }
        // Each catch makes every flying ball three.
        for (int i = 0;
             p && running(p) && p->getBalls().size() < wanted && p->getHeldBalls().empty() && i < 6;
             ++i)
            p->BadleColision(ITEM_MANTA, nullptr);
        if (p) balls += static_cast<double>(p->getBalls().size());
        state.ResumeTiming();
        app.stepFrames(1);
    }
    state.counters["level"] = level;
    state.counters["balls"] = balls / static_cast<double>(state.iterations());
    // The time of a frame shared out among its balls: no larger with many than with few.
    state.counters["per_ball"] =
        benchmark::Counter(balls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    AutoPlayer::instance().reset();
    app.reset();
    SceneHandler::destroyInstance();
    Common::forgetGameState();
    GameOptions::instance() = GameOptions{};
    fs::remove_all(options.saveDir);
}
BENCHMARK(BM_BusiestLevelBalls)
    ->Arg(1)
    ->Arg(10)
    ->Arg(30)
    ->Arg(100)
    ->Arg(300)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(5000);

}  // namespace

BENCHMARK_MAIN();
