// The editor's test play: from the Test button to the play field with the ball resting on
// the paddle (the budget is 200 ms), on the headless game with the busiest shipped level on
// the editor's grid; then back to the editor. Each iteration is one tap of Test, the frame
// that builds the field, and the way back (outside the timed part).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/AppDelegate.h"
#include "app/Common.h"
#include "app/SceneHandler.h"
#include "engine/core/Log.h"
#include "engine/platform/App.h"
#include "game/EditorModel.h"
#include "game/GameManager.h"
#include "game/LevelGrid.h"
#include "play/PlayScene.h"
#include "screens/EditorScene.h"

namespace fs = std::filesystem;

namespace {

EditorScene* runningEditor() {
    engine::Scene* scene = engine::App::instance().getRunningScene();
    if (!scene) return nullptr;
    for (engine::Node* child : scene->getChildren())
        if (auto* e = dynamic_cast<EditorScene*>(child)) return e;
    return nullptr;
}

void BM_TestPlayStart(benchmark::State& state) {
    engine::logsink::setQuiet(true);
    const fs::path save = fs::temp_directory_path() / "tessellon_bench_editor";
    fs::remove_all(save);
    fs::create_directories(save);
    engine::AppOptions options;
    options.render = engine::RenderMode::Offscreen;
    options.audio = false;
    options.seed = 1;
    options.seedGiven = true;
    options.dataDir = TESSELLON_TEST_DATA_DIR;
    options.saveDir = save.string();
    AppDelegate delegate;
    engine::App& app = engine::App::instance();
    app.configure(options);
    app.start(delegate);
    app.stepFrames(100);
    std::ifstream in(std::string(TESSELLON_TEST_DATA_DIR) + "/ipad/layers/Level_36.csb");
    std::ostringstream text;
    text << in.rdbuf();
    levelgrid::Grid grid;
    levelgrid::gridFromLayout(text.str(), grid);
    EditorModel::instance().load(grid);
    GameManager::sharedGameManager()->goEditor();
    app.stepFrames(40);
    for (auto _ : state) {
        EditorScene* editor = runningEditor();
        if (!editor) {
            state.SkipWithError("no editor");
            break;
        }
        editor->act(EditorScene::TEST);
        app.stepFrames(1);
        PlayScene* play = PlayScene::running();
        if (!play || play->getHeldBalls().empty()) {
            state.SkipWithError("no ball on the paddle");
            break;
        }
        state.PauseTiming();
        GameManager::sharedGameManager()->goMainMenu();  // the test play's way back
        app.stepFrames(40);
        state.ResumeTiming();
    }
    EditorModel::instance().reset();
    app.reset();
    Common::forgetGameState();
    SceneHandler::destroyInstance();
    fs::remove_all(save);
}
BENCHMARK(BM_TestPlayStart)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
