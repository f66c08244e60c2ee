/*
 * Sets up the process-wide App for a test, drives it with frames and injected touches, and answers
 * questions about nodes, the log and the audio. Construction has two stages: the protected
 * constructor resets and configures the App, and start then hands it a delegate, so a derived
 * harness can install its own parts in between. Touches given in design points are converted to
 * frame pixels before they reach the App.
 */
#include "support/EngineHarness.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/input/Script.h"
#include "engine/render/Widgets.h"

namespace test {

namespace {

// Runs an empty scene of the design size.
class EmptyDelegate : public engine::ApplicationDelegate {
public:
    engine::AppConfiguration configuration() const override {
        return {kTestTitle, kDesignSize, {}, {}};
    }
    bool applicationDidFinishLaunching() override {
        engine::App& app = engine::App::instance();
        app.createWindow(kTestTitle, app.getFrameSize());
        app.runWithScene(engine::Scene::create());
        return true;
    }
    void applicationDidEnterBackground() override { engine::App::instance().stopAnimation(); }
    void applicationWillEnterForeground() override { engine::App::instance().startAnimation(); }
};

}  // namespace

// Once the constructor it delegates to has finished, the object counts as built, so the destructor
// still resets the App if start throws.
EngineHarness::EngineHarness(const HarnessOptions& options) : EngineHarness(options, Unstarted{}) {
    start(emptySceneDelegate());
}

engine::ApplicationDelegate& EngineHarness::emptySceneDelegate() {
    // The delegate must outlive the App's use of it.
    static EmptyDelegate empty;
    return empty;
}

EngineHarness::EngineHarness(const HarnessOptions& options, Unstarted) {
    engine::App& a = engine::App::instance();
    // Comes before the configuration below, so that nothing set up by an earlier test carries over
    // into this one.
    a.reset();
    engine::logsink::setCapture(true);
    engine::logsink::clearCaptured();
    dataDir_ = options.dataDir.empty() ? TESSELLON_TEST_DATA_DIR : options.dataDir;
    // The temporary folder belongs to the harness and goes with it; a folder passed in by the
    // caller is left in place, so a second harness can open the same save.
    if (options.saveDir.empty()) {
        ownSave_ = std::make_unique<TempDir>("test");
        saveDir_ = ownSave_->str();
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
    o.language = options.language;
    o.storeOpenWaitMs = options.storeOpenWaitMs;
    a.configure(o);
    if (options.scriptedHttp) {
        auto http = std::make_unique<engine::ScriptedHttp>();
        // The App owns the client and this pointer only borrows it. With scriptedHttp off it stays
        // null, and http() must not be called.
        http_ = http.get();
        a.setHttp(std::move(http));
    }
}

void EngineHarness::start(engine::ApplicationDelegate& delegate) { app().start(delegate); }

// The reset runs before the members are destroyed, so the temporary save folder still exists while
// the App shuts down.
EngineHarness::~EngineHarness() { engine::App::instance().reset(); }

// Checks before each step, so no frame passes when no transition is running; it also returns
// quietly when maxFrames runs out.
void EngineHarness::settle(int maxFrames) {
    for (int i = 0; i < maxFrames && app().isInTransition(); ++i) step();
}

void EngineHarness::touchDown(const engine::Vec2& design) {
    app().injectTouchDown(app().designToFrame(design));
}
void EngineHarness::touchMove(const engine::Vec2& design) {
    app().injectTouchMove(app().designToFrame(design));
}
void EngineHarness::touchUp(const engine::Vec2& design) {
    app().injectTouchUp(app().designToFrame(design));
}

// Down and up are injected with no frame stepped between them; a test that needs a held touch
// calls the two halves itself.
void EngineHarness::tap(const engine::Vec2& design) {
    touchDown(design);
    touchUp(design);
}

void EngineHarness::tapPixel(const engine::Vec2& pixel) {
    touchDownPixel(pixel);
    touchUpPixel(pixel);
}

engine::Node* EngineHarness::find(const std::string& path) const {
    return engine::findNodeByPath(scene(), path);
}

bool EngineHarness::tapNode(const std::string& path) {
    engine::Node* n = find(path);
    if (!n) return false;
    const engine::Size s = n->getContentSize();
    // The centre is in the node's own space, so it is converted to world space first. True means
    // the node was found, not that it reacted to the touch.
    tap(n->convertToWorldSpace({s.width * 0.5f, s.height * 0.5f}));
    return true;
}

std::string EngineHarness::labelText(const std::string& path) const {
    auto* label = dynamic_cast<engine::Label*>(find(path));
    return label ? label->getString() : std::string();
}

// Also false when the path names no button, so a test expecting false should make sure the node
// exists.
bool EngineHarness::buttonEnabled(const std::string& path) const {
    auto* b = dynamic_cast<engine::Button*>(find(path));
    return b && b->isEnabled();
}

bool EngineHarness::buttonBright(const std::string& path) const {
    auto* b = dynamic_cast<engine::Button*>(find(path));
    return b && b->isBright();
}

const std::vector<std::string>& EngineHarness::logLines() const {
    return engine::logsink::captured();
}

bool EngineHarness::logContains(const std::string& text) const {
    for (const std::string& line : logLines()) {
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

void EngineHarness::clearLog() { engine::logsink::clearCaptured(); }

engine::RecordingAudio& EngineHarness::audio() const {
    auto* rec = dynamic_cast<engine::RecordingAudio*>(&app().audio());
    if (!rec) {
        // A test that swapped in another back-end asked for the recording one.
        app().setAudio(std::make_unique<engine::RecordingAudio>());
        rec = dynamic_cast<engine::RecordingAudio*>(&app().audio());
    }
    return *rec;
}

}  // namespace test
