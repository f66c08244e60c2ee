// What the keyboard's controls cost a frame, on the play field of the level with the most
// bricks (the deepest node tree):
//  - BM_KeyboardDrag: one frame's work of the controls with an arrow held (the target
//    looked up, the virtual finger moved, the paddle and its held ball following), the
//    arrow turning round every second so the paddle keeps moving;
//  - BM_PointerCheck: the windowed frame's check of whether the keys drive the field
//    (the pointer is hidden then).
// Target: both well under 10 microseconds, next to a frame budget of 16,667.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "app/AppDelegate.h"
#include "app/Common.h"
#include "app/SceneHandler.h"
#include "engine/core/Log.h"
#include "engine/platform/App.h"
#include "engine/platform/DesktopControls.h"
#include "game/GameOptions.h"
#include "play/PlayScene.h"

namespace fs = std::filesystem;

namespace {

int busiestLevel() {
    int best = 1;
    size_t most = 0;
    for (int level = 1; level <= 39; ++level) {
        std::ifstream in(fs::path(TESSELLON_TEST_DATA_DIR) / "ipad/layers" /
                         FieldSetup::levelFileName(level));
        const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
        if (!doc.is_object() || !doc.contains("root")) continue;
        const size_t n = doc["root"].value("children", nlohmann::json::array()).size();
        if (n > most) most = n, best = level;
    }
    return best;
}

class Game {
public:
    Game() {
        engine::logsink::setQuiet(true);
        const fs::path save = fs::temp_directory_path() / "tessellon_bench_controls";
        fs::remove_all(save);
        fs::create_directories(save);
        engine::AppOptions options;
        options.render = engine::RenderMode::None;
        options.audio = false;
        options.seed = 1;
        options.seedGiven = true;
        options.dataDir = TESSELLON_TEST_DATA_DIR;
        options.saveDir = save.string();
        GameOptions::instance().startLevel = busiestLevel();
        engine::App::instance().configure(options);
        engine::App::instance().start(delegate_);
        engine::App::instance().stepFrames(150);  // the logo, the fade into play
    }
    ~Game() {
        engine::App::instance().reset();
        Common::forgetGameState();
        SceneHandler::destroyInstance();
        GameOptions::instance() = GameOptions();
    }

private:
    AppDelegate delegate_;
};

using Control = engine::DesktopControls::Control;
constexpr auto KEY = engine::DesktopControls::SOURCE_KEY;

void BM_KeyboardDrag(benchmark::State& state) {
    Game game;
    engine::DesktopControls& controls = engine::App::instance().controls();
    Control held = Control::Right;
    controls.press(held, KEY);
    long frame = 0;
    for (auto _ : state) {
        if (++frame % 60 == 0) {
            controls.release(held, KEY);
            held = held == Control::Right ? Control::Left : Control::Right;
            controls.press(held, KEY);
        }
        controls.frame();
        controls.step(1.0f / 60.0f);
    }
    controls.release(held, KEY);
    state.SetLabel(PlayScene::running() ? "on the field" : "no field");
}
BENCHMARK(BM_KeyboardDrag)->Unit(benchmark::kMicrosecond);

void BM_PointerCheck(benchmark::State& state) {
    Game game;
    engine::DesktopControls& controls = engine::App::instance().controls();
    bool on = false;
    for (auto _ : state) benchmark::DoNotOptimize(on = controls.onPlayField());
    state.SetLabel(on ? "on the field" : "no field");
}
BENCHMARK(BM_PointerCheck)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
