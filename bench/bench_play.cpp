// Headless play-field frames with the autoplay at the wheel:
//  - BM_BusiestLevel: the level with the most bricks, as the autoplay plays it;
//  - BM_ThirtyBalls: a level after three-ball catches have put 30 balls in play, with
//    items falling all the time.
// A won or lost level is started again outside the timed part, so every timed frame is a
// frame of play. Targets: 5,000 and 3,000 frames per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "HeadlessOptions.h"
#include "app/AppDelegate.h"
#include "app/Common.h"
#include "app/SceneHandler.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/platform/App.h"
#include "game/GameConstants.h"
#include "game/GameManager.h"
#include "game/GameOptions.h"
#include "play/AutoPlayer.h"
#include "play/PlayScene.h"
#include "powerups/ItemKinds.h"

namespace fs = std::filesystem;

namespace {

int countBricks(const nlohmann::json& node) {
    int n = 0;
    for (const auto& child : node.value("children", nlohmann::json::array())) {
        if (child.value("name", "").find("brick") != std::string::npos) ++n;
    }
    return n;
}

// The level whose layout holds the most bricks.
int busiestLevel(int* bricks) {
    int best = 1, most = -1;
    for (int level = 1; level <= 39; ++level) {
        std::ifstream in(fs::path(TESSELLON_TEST_DATA_DIR) / "ipad/layers" /
                         FieldSetup::levelFileName(level));
        const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
        if (!doc.is_object() || !doc.contains("root")) continue;
        const int n = countBricks(doc["root"]);
        if (n > most) most = n, best = level;
    }
    if (bricks) *bricks = most;
    return best;
}

class Game {
public:
    explicit Game(int level) {
        engine::logsink::setQuiet(true);
        const engine::AppOptions options = bench_headless::options("tessellon_bench_play");
        GameOptions::instance().autoplay = true;
        GameOptions::instance().startLevel = level;
        engine::App::instance().configure(options);
        engine::App::instance().start(delegate);
        engine::App::instance().stepFrames(150);  // the logo, the fade into play
    }
    ~Game() {
        AutoPlayer::instance().reset();
        engine::App::instance().reset();
        Common::forgetGameState();
        SceneHandler::destroyInstance();  // the next game loads the atlas again
    }

    // Starts the level again when it has ended; true when it did.
    bool replayIfOver() {
        PlayScene* play = PlayScene::running();
        if (play && std::string(play->results().getStats().result) == "running") return false;
        GameManager::sharedGameManager()->goPlay();
        engine::App::instance().stepFrames(40);
        return true;
    }

private:
    AppDelegate delegate;
};

void BM_BusiestLevel(benchmark::State& state) {
    int bricks = 0;
    const int level = busiestLevel(&bricks);
    Game game(level);
    double balls = 0;
    for (auto _ : state) {
        engine::App::instance().stepFrames(1);
        if (PlayScene* play = PlayScene::running())
            balls += static_cast<double>(play->getBalls().size());
        if (PlayScene* play = PlayScene::running();
            !play || std::string(play->results().getStats().result) != "running") {
            state.PauseTiming();
            game.replayIfOver();
            state.ResumeTiming();
        }
    }
    state.counters["balls"] = balls / static_cast<double>(state.iterations());
    state.counters["level"] = level;
    state.counters["bricks"] = bricks;
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BusiestLevel)->Unit(benchmark::kMicrosecond)->Iterations(20000);

// Three-ball catches until 30 balls fly, and a coin falling every quarter second.
void topUp(PlayScene* play, long frame) {
    if (!play || std::string(play->results().getStats().result) != "running") return;
    if (play->getBalls().size() < 30 && play->getHeldBalls().empty()) {
        play->BadleColision(ITEM_MANTA, nullptr);
    }
    if (frame % 15 == 0) {
        const engine::Size v = GameManager::sharedGameManager()->getVisibleSize();
        const engine::Vec2 o = GameManager::sharedGameManager()->getOrigin();
        play->powerUps().dropItem(
            ITEM_GOLD,
            engine::Vec2(o.x + engine::randomReal(60.0f, v.width - 60.0f), o.y + v.height * 0.85f));
    }
}

void BM_ThirtyBalls(benchmark::State& state) {
    Game game(1);
    long frame = 0;
    // Fill the field first.
    for (int i = 0; i < 600; ++i) {
        topUp(PlayScene::running(), ++frame);
        engine::App::instance().stepFrames(1);
    }
    double balls = 0, items = 0;
    for (auto _ : state) {
        PlayScene* play = PlayScene::running();
        state.PauseTiming();
        if (!play || std::string(play->results().getStats().result) != "running") {
            game.replayIfOver();
            play = PlayScene::running();
        }
        topUp(play, ++frame);
        if (play) {
            balls += static_cast<double>(play->getBalls().size());
            for (engine::Node* c : play->getChildren()) items += c->getTag() == ITEM_GOLD ? 1 : 0;
        }
        state.ResumeTiming();
        engine::App::instance().stepFrames(1);
    }
    state.counters["balls"] = balls / static_cast<double>(state.iterations());
    state.counters["items"] = items / static_cast<double>(state.iterations());
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ThirtyBalls)->Unit(benchmark::kMicrosecond)->Iterations(10000);

}  // namespace

BENCHMARK_MAIN();
