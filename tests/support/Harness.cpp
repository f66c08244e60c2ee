#include "support/Harness.h"

#include <stdlib.h>

#include <filesystem>

#include "app/AppDelegate.h"
#include "app/Common.h"
#include "app/GameOptions.h"
#include "app/SceneHandler.h"
#include "bridge/PlatformBridge.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/Script.h"
#include "engine/Widgets.h"

namespace test {

namespace fs = std::filesystem;

namespace {

// Runs an empty scene: engine tests that want no game at all.
class EmptyDelegate : public engine::ApplicationDelegate {
public:
    engine::AppConfiguration configuration() const override { return {"Tessellon", {768, 1024}}; }
    bool applicationDidFinishLaunching() override {
        engine::App& app = engine::App::instance();
        app.createWindow("Tessellon", app.getFrameSize());
        app.setDesignResolutionSize(768, 1024);
        app.runWithScene(engine::Scene::create());
        return true;
    }
    void applicationDidEnterBackground() override { engine::App::instance().stopAnimation(); }
    void applicationWillEnterForeground() override { engine::App::instance().startAnimation(); }
};

std::string makeTempDir() {
    std::string pattern = (fs::temp_directory_path() / "tessellon-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return (fs::temp_directory_path() / "tessellon-test").string();
    return pattern;
}

// The delegate must outlive the App's use of it: one per process is enough.
engine::ApplicationDelegate& delegateFor(bool game) {
    static AppDelegate gameDelegate;
    static EmptyDelegate emptyDelegate;
    if (game) return gameDelegate;
    return emptyDelegate;
}

}  // namespace

Harness::Harness(const HarnessOptions& options) {
    engine::App& a = engine::App::instance();
    a.reset();
    engine::logsink::clearCaptured();
    dataDir_ = options.dataDir.empty() ? TESSELLON_TEST_DATA_DIR : options.dataDir;
    if (options.saveDir.empty()) {
        saveDir_ = makeTempDir();
        ownsSaveDir_ = true;
    } else {
        saveDir_ = options.saveDir;
    }

    engine::AppOptions o;
    o.render = options.render;
    o.audio = false;
    o.seed = options.seed;
    o.seedGiven = true;
    o.dataDir = dataDir_;
    o.saveDir = saveDir_;
    o.frameSize = options.frameSize;
    o.frameSizeGiven = true;
    a.configure(o);
    bridge_ = static_cast<RecordingBridge*>(PlatformBridge::install(std::make_unique<RecordingBridge>()));
    if (options.scriptedHttp) {
        auto http = std::make_unique<engine::ScriptedHttp>();
        http_ = http.get();
        a.setHttp(std::move(http));
    }
    a.start(delegateFor(options.bootGame));
}

Harness::~Harness() {
    engine::App::instance().reset();
    SceneHandler::destroyInstance();
    Common::forgetGameState();
    PlatformBridge::install(nullptr);
    GameOptions::instance() = GameOptions{};
    if (ownsSaveDir_) {
        std::error_code ec;
        fs::remove_all(saveDir_, ec);
    }
}

void Harness::settle(int maxFrames) {
    for (int i = 0; i < maxFrames && app().isInTransition(); ++i) step();
}

void Harness::touchDown(const engine::Vec2& design) { app().injectTouchDown(app().designToFrame(design)); }
void Harness::touchMove(const engine::Vec2& design) { app().injectTouchMove(app().designToFrame(design)); }
void Harness::touchUp(const engine::Vec2& design) { app().injectTouchUp(app().designToFrame(design)); }

void Harness::tap(const engine::Vec2& design) {
    touchDown(design);
    touchUp(design);
}

void Harness::tapPixel(const engine::Vec2& pixel) {
    touchDownPixel(pixel);
    touchUpPixel(pixel);
}

engine::Node* Harness::find(const std::string& path) const {
    return engine::findNodeByPath(scene(), path);
}

bool Harness::tapNode(const std::string& path) {
    engine::Node* n = find(path);
    if (!n) return false;
    const engine::Size s = n->getContentSize();
    tap(n->convertToWorldSpace({s.width * 0.5f, s.height * 0.5f}));
    return true;
}

std::string Harness::labelText(const std::string& path) const {
    auto* label = dynamic_cast<engine::Label*>(find(path));
    return label ? label->getString() : std::string();
}

bool Harness::buttonEnabled(const std::string& path) const {
    auto* b = dynamic_cast<engine::Button*>(find(path));
    return b && b->isEnabled();
}

bool Harness::buttonBright(const std::string& path) const {
    auto* b = dynamic_cast<engine::Button*>(find(path));
    return b && b->isBright();
}

const std::vector<std::string>& Harness::logLines() const { return engine::logsink::captured(); }

bool Harness::logContains(const std::string& text) const {
    for (const std::string& line : logLines()) {
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

void Harness::clearLog() { engine::logsink::clearCaptured(); }

engine::RecordingAudio& Harness::audio() const {
    auto* rec = dynamic_cast<engine::RecordingAudio*>(&app().audio());
    if (!rec) {
        // A test that swapped in another back-end asked for the recording one.
        app().setAudio(std::make_unique<engine::RecordingAudio>());
        rec = dynamic_cast<engine::RecordingAudio*>(&app().audio());
    }
    return *rec;
}

}  // namespace test
