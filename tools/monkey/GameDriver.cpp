/*
 * Runs the game inside the calling process without a window or sound, and feeds it touches and
 * keys. The constructor configures and starts the engine's one App, and the destructor resets it
 * together with the game's other process-wide state. In between, the methods act on that shared
 * App, and time moves on only through step(), which drag() also calls. Points are given in design
 * coordinates and turned into frame coordinates just before they are injected.
 */
#include "GameDriver.h"

#include "app/AppDelegate.h"
#include "app/Common.h"
#include "app/SceneHandler.h"
#include "bridge/PlatformBridge.h"
#include "bridge/RecordingBridge.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/net/Http.h"
#include "engine/platform/App.h"
#include "engine/render/Widgets.h"
#include "game/GameOptions.h"
#include "play/AutoPlayer.h"
#include "screens/PopupParent.h"

namespace {

// The delegate is made on first use and lives until the process ends, so drivers created one after
// another start the App with the same object.
AppDelegate& delegate() {
    static AppDelegate d;
    return d;
}

// Starts at the node itself and climbs to the root; one hidden ancestor is enough to hide it.
bool visibleChain(const engine::Node* n) {
    for (; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

// Looks at the descendants of n, not at n itself, and lists a parent before its children. Hidden
// branches are walked too, but visibleChain() turns their buttons down.
void collectButtons(engine::Node* n, std::vector<engine::Node*>& out) {
    for (engine::Node* c : n->getChildren()) {
        if (auto* b = dynamic_cast<engine::Button*>(c); b && b->isEnabled() && visibleChain(b))
            out.push_back(b);
        collectButtons(c, out);
    }
}

// Searches the whole tree, so a popup nested below another node counts as well.
bool hasPopup(const engine::Node* n) {
    for (engine::Node* c : n->getChildren()) {
        if (dynamic_cast<PopupParent*>(c) || hasPopup(c)) return true;
    }
    return false;
}

}  // namespace

GameDriver::GameDriver(const DriverOptions& options) {
    engine::App& a = engine::App::instance();
    a.reset();
    engine::logsink::setQuiet(true);
    engine::logsink::clearCaptured();
    engine::AppOptions o;
    o.render = engine::RenderMode::Offscreen;
    o.audio = false;
    o.seed = options.seed;
    o.seedGiven = true;
    o.dataDir = options.dataDir.empty() ? TESSELLON_TEST_DATA_DIR : options.dataDir;
    o.saveDir = options.saveDir;
    o.frameSize = {394, 700};
    o.frameSizeGiven = true;
    if (options.offline) GameOptions::instance().configFile = TESSELLON_OFFLINE_CONFIG;
    a.configure(o);
    // Advertising, sharing and leaderboards are recorded, not shown.
    PlatformBridge::install(std::make_unique<RecordingBridge>());
    // The probe answers "offline" on the next frame, always the same one: a run is then
    // the same run for the same seed (a real request answers when the network does).
    if (options.offline) a.setHttp(std::make_unique<engine::ScriptedHttp>());
    // Last chance to replace something before the game runs; the App is already configured here.
    if (options.beforeStart) options.beforeStart();
    a.start(delegate());
}

GameDriver::~GameDriver() {
    engine::App::instance().reset();
    SceneHandler::destroyInstance();
    Common::forgetGameState();
    PlatformBridge::install(nullptr);
    // Assigning a fresh object also takes back the offline config file that the constructor may
    // have set.
    GameOptions::instance() = GameOptions{};
    AutoPlayer::instance().reset();
}

void GameDriver::step(int frames) { engine::App::instance().stepFrames(frames); }

engine::Scene* GameDriver::scene() const { return engine::App::instance().getRunningScene(); }

bool GameDriver::inTransition() const { return engine::App::instance().isInTransition(); }

std::vector<engine::Node*> GameDriver::pressableButtons() const {
    std::vector<engine::Node*> out;
    // With no running scene the list stays empty.
    if (engine::Scene* s = scene()) collectButtons(s, out);
    // A button whose centre is off the frame cannot be reached by a finger.
    const engine::App& a = engine::App::instance();
    const engine::Size frame = a.getFrameSize();
    std::erase_if(out, [&](engine::Node* n) {
        const engine::Size sz = n->getContentSize();
        const engine::Vec2 p =
            a.designToFrame(n->convertToWorldSpace({sz.width * 0.5f, sz.height * 0.5f}));
        // The far edges are outside: on the 394 x 700 frame a centre at x = 393.5 counts, one at x
        // = 394 does not.
        return p.x < 0 || p.y < 0 || p.x >= frame.width || p.y >= frame.height;
    });
    return out;
}

void GameDriver::tapNode(engine::Node* n) {
    const engine::Size sz = n->getContentSize();
    tap(n->convertToWorldSpace({sz.width * 0.5f, sz.height * 0.5f}));
}

// Down and up are injected with no frame between them; the caller steps the game afterwards to let
// frames run.
void GameDriver::tap(engine::Vec2 design) {
    engine::App& a = engine::App::instance();
    a.injectTouchDown(a.designToFrame(design));
    a.injectTouchUp(a.designToFrame(design));
}

void GameDriver::drag(engine::Vec2 from, engine::Vec2 to, int moves) {
    engine::App& a = engine::App::instance();
    a.injectTouchDown(a.designToFrame(from));
    for (int i = 1; i <= moves; ++i) {
        // With 4 moves from x = 100 to x = 200 the finger passes 125, 150, 175 and 200, so the
        // last move is already at the point where it lifts. With `moves` at 0 the finger only goes
        // down at `from` and up at `to`.
        const float t = float(i) / float(moves);
        a.injectTouchMove(
            a.designToFrame({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}));
        step();
    }
    a.injectTouchUp(a.designToFrame(to));
}

void GameDriver::back() { engine::App::instance().injectKeyReleased(engine::KeyCode::Back); }

int GameDriver::sceneId() const { return SceneHandler::sharedSceneHandler()->getCurSceneID(); }

bool GameDriver::popupOpen() const {
    engine::Scene* s = scene();
    // Without a running scene the answer is false.
    return s && hasPopup(s);
}
