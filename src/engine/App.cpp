/*
 * Runs a game from launch to shutdown: it owns the current scene, the fade to the next, the input
 * state and the back-ends, and drives them from one frame loop. run() calls start(), repeats
 * frames until the run ends, then runs the shutdown hooks and reset(). A frame takes input, frame
 * hooks, fixed time steps, posted tasks, a store flush, drawing, and last the autorelease pool.
 * Windowed runs derive the number of steps from the clock; headless ones take one per frame. Just
 * the task list is locked, so other threads come in through postToMainThread().
 */
#include "engine/App.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <mutex>

#include "engine/Audio.h"
#include "engine/DesktopControls.h"
#include "engine/EventDispatcher.h"
#include "engine/Files.h"
#include "engine/Http.h"
#include "engine/Log.h"
#include "engine/Physics.h"
#include "engine/Random.h"
#include "engine/Renderer.h"
#include "engine/Scheduler.h"
#include "engine/SdlInput.h"
#include "engine/Sprite.h"
#include "engine/Store.h"
#ifdef __EMSCRIPTEN__
#include "engine/WebPlatform.h"
#endif

namespace engine {

namespace {
// Fixed steps a windowed frame may run to catch up after a slow frame; beyond that the
// game slows down instead of spiralling.
constexpr int MAX_CATCH_UP_STEPS = 4;
// Slack for comparing accumulated step times with the fade's marks.
constexpr float TIME_SLACK = 1e-4f;
// A scene waiting in a fade is got ready to draw (its pictures resampled) a little every
// frame, so that its first frame costs no more than any other.
constexpr double PREPARE_BUDGET_MS = 4.0;

using Control = DesktopControls::Control;

// The keys the controls take (everything but the back key and the window's own keys).
bool controlOfKey(KeyCode k, Control& c, DesktopControls::Source& s) {
    // The default source, which A and D override below. pressKey() and releaseKey() both look it
    // up here, so a release names the same source as its press. On false, c is left unset and must
    // not be read.
    s = DesktopControls::SOURCE_KEY;
    switch (k) {
        case KeyCode::Left: c = Control::Left; return true;
        case KeyCode::Right: c = Control::Right; return true;
        case KeyCode::Up: c = Control::Up; return true;
        case KeyCode::Down: c = Control::Down; return true;
        case KeyCode::A: c = Control::Left; s = DesktopControls::SOURCE_LETTER; return true;
        case KeyCode::D: c = Control::Right; s = DesktopControls::SOURCE_LETTER; return true;
        case KeyCode::Space: case KeyCode::Enter: c = Control::Finger; return true;
        case KeyCode::P: c = Control::Pause; return true;
        default: return false;
    }
}
// The signal that asked the run to end (SIGTERM, SIGINT), 0 while none came. The handler
// only records it: the frame loop ends the run as it would on end(), so the shutdown hooks
// (the report) run and the store is closed.
volatile std::sig_atomic_t endingSignal = 0;

extern "C" void recordEndingSignal(int sig) { endingSignal = sig; }

// Installs the handler for the run and puts the old ones back after it.
class EndingSignals {
public:
    EndingSignals() {
        // Cleared before the handlers go in, so a signal left over from an earlier run can't end
        // this one at its first frame.
        endingSignal = 0;
        struct sigaction sa {};
        sa.sa_handler = recordEndingSignal;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGTERM, &sa, &oldTerm_);
        sigaction(SIGINT, &sa, &oldInt_);
    }
    ~EndingSignals() {
        sigaction(SIGTERM, &oldTerm_, nullptr);
        sigaction(SIGINT, &oldInt_, nullptr);
    }
    EndingSignals(const EndingSignals&) = delete;
    EndingSignals& operator=(const EndingSignals&) = delete;

private:
    struct sigaction oldTerm_ {};
    struct sigaction oldInt_ {};
};
}  // namespace

struct App::Impl {
    ApplicationDelegate* delegate = nullptr;
    bool configured = false;
    bool started = false;
    bool sdlVideo = false;

    bool view = false;
    std::string title;  // the delegate's, until createWindow gives another
    std::unique_ptr<Renderer> renderer;
    Size rendererSize;
    // Stops renderer() from trying again every frame once the offscreen fallback has failed too;
    // cleared by reset().
    bool rendererFailed = false;

    std::unique_ptr<Audio> audio;
    std::unique_ptr<HttpClient> http;
    std::unique_ptr<Store> store;

    RefPtr<Scene> running;
    // The fade: `next` waits for the middle, `outgoing` is destroyed at the end.
    bool inTransition = false;
    RefPtr<Scene> next;
    RefPtr<Scene> outgoing;
    float transitionTime = 0.0f;
    float transitionDuration = 0.0f;
    Color3B transitionColor;

    std::mutex taskMutex;
    std::vector<std::function<void()>> tasks;

    std::vector<std::pair<int, FrameHook>> hooks;
    // Frame hooks and input observers draw their ids from this one counter, and reset() doesn't
    // set it back, so an id from an earlier run matches no later hook.
    int nextHookId = 1;
    std::vector<std::pair<int, InputObserver>> inputObservers;
    std::vector<std::function<void()>> shutdownHooks;

    bool fingerDown = false;
    bool inBackground = false;
    DesktopControls controls;
    SdlInput sdlInput;
    bool cursorHidden = false;
    double accumulator = 0.0;
    std::chrono::steady_clock::time_point lastFrame;

    // The fade's cover over the scene: opacity climbs to full at the middle, where the scenes are
    // swapped unseen, and falls to zero at the end. In a fade of 1 second, 0.25 s gives 0.25 / 0.5
    // = 0.5 and 0.75 s gives 1 - 0.25 / 0.5 = 0.5, both alpha 128 after rounding.
    Color4B overlay() const {
        if (!inTransition || transitionDuration <= 0.0f) return {0, 0, 0, 0};
        const float half = transitionDuration * 0.5f;
        float a = transitionTime < half ? transitionTime / half : 1.0f - (transitionTime - half) / half;
        a = std::clamp(a, 0.0f, 1.0f);
        return {transitionColor.r, transitionColor.g, transitionColor.b,
                static_cast<uint8_t>(a * 255.0f + 0.5f)};
    }
};

App& App::instance() {
    static App app;
    return app;
}

App::App() : impl_(std::make_unique<Impl>()) {}

App::~App() = default;

// The log file is set first so that the messages below land in it. Without a given seed the clock
// supplies one. A data folder that can't be found is logged, and the run goes on.
void App::configure(const AppOptions& options) {
    options_ = options;
    frameSize_ = options.frameSize;
    if (!options.logFile.empty()) logsink::setFile(options.logFile);
    seedRandom(options.seedGiven ? options.seed
                                 : static_cast<uint64_t>(
                                       std::chrono::system_clock::now().time_since_epoch().count()));
    std::string root = options.dataDir.empty() ? FileUtils::locateDataRoot() : options.dataDir;
    if (root.empty()) log("files: no data folder found next to the program (use --data DIR)");
    FileUtils::instance().setDataRoot(root);
    impl_->configured = true;
}

// -- the view and the screen --------------------------------------------------------------

bool App::hasView() const { return impl_->view; }

void App::createWindow(const std::string& title, const Size& frameSize) {
    impl_->view = true;
    impl_->title = title;
    setFrameSize(frameSize);
}

void App::setFrameSize(const Size& s) {
    if (s.width <= 0 || s.height <= 0) return;
    frameSize_ = s;
}

void App::setDesignResolutionSize(float w, float h) {
    if (w <= 0 || h <= 0) return;
    designSize_ = {w, h};
}

namespace {
// Design points per frame pixel under the larger-ratio rule; one while there is no design
// size yet.
float designScale(const Size& frame, const Size& design) {
    if (design.width <= 0 || design.height <= 0) return 1.0f;
    // The larger ratio makes the design cover the whole frame and crops the other axis. For a 400
    // x 600 design on an 800 x 1500 frame the ratios are 2 and 2.5, so one design point spans 2.5
    // frame pixels.
    return std::max(frame.width / design.width, frame.height / design.height);
}
}  // namespace

// In that example 800 / 2.5 by 1500 / 2.5 leaves 320 x 600 of the 400 x 600 design in view.
Size App::getVisibleSize() const {
    const float s = designScale(frameSize_, designSize_);
    return {frameSize_.width / s, frameSize_.height / s};
}

// The crop is shared equally between both sides: (400 - 320) / 2 = 40 points go on the left and on
// the right, none above or below, so the lower left visible corner is (40, 0).
Vec2 App::getVisibleOrigin() const {
    const Size v = getVisibleSize();
    return {(designSize_.width - v.width) * 0.5f, (designSize_.height - v.height) * 0.5f};
}

// Frame pixels count down from the top, design points up from the bottom, hence the flipped y.
// Pixel (0, 0) of the example becomes (40, 0 + 1500 / 2.5) = (40, 600), the top left corner in
// view.
Vec2 App::frameToDesign(const Vec2& framePixel) const {
    const float s = designScale(frameSize_, designSize_);
    const Vec2 o = getVisibleOrigin();
    return {o.x + framePixel.x / s, o.y + (frameSize_.height - framePixel.y) / s};
}

// The inverse of frameToDesign(), to be changed together with it: (40, 600) gives ((40 - 40) *
// 2.5, 1500 - 600 * 2.5) = (0, 0).
Vec2 App::designToFrame(const Vec2& design) const {
    const float s = designScale(frameSize_, designSize_);
    const Vec2 o = getVisibleOrigin();
    return {(design.x - o.x) * s, frameSize_.height - (design.y - o.y) * s};
}

// -- time --------------------------------------------------------------------------------

void App::setAnimationInterval(double seconds) {
    if (seconds > 0) interval_ = seconds;
}

// Halts just the fixed steps: runFrame() still takes input, runs hooks and tasks and draws, so the
// app stays responsive while the game stands still.
void App::stopAnimation() { animating_ = false; }

void App::startAnimation() {
    if (!animating_) impl_->accumulator = 0.0;  // no burst of catch-up steps on return
    animating_ = true;
}

void App::enterBackground() {
    if (impl_->inBackground) return;
    impl_->inBackground = true;
    if (impl_->delegate) impl_->delegate->applicationDidEnterBackground();
}

void App::enterForeground() {
    // A restore without a minimise (un-maximising) is no return from the background.
    if (!impl_->inBackground) return;
    impl_->inBackground = false;
    if (impl_->delegate) impl_->delegate->applicationWillEnterForeground();
}

// May be called from another thread. The task runs on the main thread after a frame's fixed steps;
// one posted by a running task waits for the next frame, because runFrame() has already taken its
// list.
void App::postToMainThread(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(impl_->taskMutex);
    impl_->tasks.push_back(std::move(fn));
}

// -- scenes ------------------------------------------------------------------------------

namespace {
// Ends a scene's part in the game and empties the caller's pointer. onExit() is skipped for a
// scene that isn't running: one still waiting in a fade never entered, and an outgoing one exited
// at the middle. retain() gives the pool a reference of its own to drop, so clearing the pointer
// can't destroy the scene here.
void retire(RefPtr<Scene>& scene) {
    if (!scene) return;
    if (scene->isRunning()) scene->onExit();
    scene->cleanup();
    // Destroyed when the frame's pool drains, never under a running callback.
    scene->retain();
    scene->autorelease();
    scene = nullptr;
}
}  // namespace

void App::runWithScene(Scene* scene) {
    if (!scene) return;
    // Holds the scene while the fade's pointers are let go, in case one of them was its last
    // owner.
    RefPtr<Scene> keep(scene);
    if (impl_->inTransition) {
        retire(impl_->next);
        retire(impl_->outgoing);
        impl_->inTransition = false;
    }
    if (impl_->running.get() == scene) return;
    retire(impl_->running);
    impl_->running = keep;
    EventDispatcher::instance().dropTouch();
    scene->onEnter();
}

void App::replaceScene(Scene* scene, float seconds, const Color3B& color) {
    if (!scene) return;
    if (!impl_->running || seconds <= 0.0f) {
        runWithScene(scene);
        return;
    }
    RefPtr<Scene> keep(scene);
    if (impl_->inTransition) {
        // A new change during a fade: the one running finishes at once.
        if (impl_->next) {
            // With `next` still set this is the first half of the fade: the waiting scene enters
            // now and becomes the one to fade from. In the second half it has entered already, and
            // just the outgoing scene is left to retire.
            retire(impl_->running);
            impl_->running = impl_->next;
            impl_->next = nullptr;
            impl_->running->onEnter();
        }
        retire(impl_->outgoing);
    }
    impl_->inTransition = true;
    impl_->next = keep;
    impl_->transitionTime = 0.0f;
    impl_->transitionDuration = seconds;
    impl_->transitionColor = color;
    EventDispatcher::instance().dropTouch();
    // The finger's release comes during the fade or after it; with the flag off injectTouchUp()
    // drops it, so the new scene isn't told of the end of a touch it never saw begin.
    impl_->fingerDown = false;
}

Scene* App::getRunningScene() const { return impl_->running.get(); }

bool App::isInTransition() const { return impl_->inTransition; }

// -- the process -------------------------------------------------------------------------

void App::end() { ending_ = true; }

bool App::openURL(const std::string& url) {
    log("openURL %s", url.c_str());
    // Headless runs (tests, scripts) never start a browser.
    if (options_.render != RenderMode::Window) return true;
    return SDL_OpenURL(url.c_str()) == 0;
}

// -- back-ends ---------------------------------------------------------------------------

Audio& App::audio() {
    // Built on first use, like the HTTP client and the store below, so a back-end handed to the
    // setters earlier is used instead. Runs without a window or with audio off get a
    // RecordingAudio.
    if (!impl_->audio) {
        if (options_.audio && options_.render == RenderMode::Window) impl_->audio = createMixerAudio();
        // Without a device the mixer back-end has said so; the game runs silent.
        if (!impl_->audio) impl_->audio = std::make_unique<RecordingAudio>();
    }
    return *impl_->audio;
}

HttpClient& App::http() {
#ifdef __EMSCRIPTEN__
    if (!impl_->http) impl_->http = createFetchHttp();
#else
    if (!impl_->http) impl_->http = createCurlHttp();
#endif
    return *impl_->http;
}

Store& App::store() {
    if (!impl_->store) impl_->store = openSqliteStore(options_.saveDir.empty() ? defaultSaveDir() : options_.saveDir);
    return *impl_->store;
}

Renderer* App::renderer() {
    if (options_.render == RenderMode::None) return nullptr;
    // A renderer is made for one frame size, so after a change it is dropped and rebuilt. Don't
    // keep the returned pointer from one frame to the next.
    if (impl_->renderer && impl_->rendererSize != frameSize_) impl_->renderer.reset();
    if (!impl_->renderer && !impl_->rendererFailed) {
        if (options_.render == RenderMode::Window) {
            impl_->renderer = createWindowRenderer(impl_->title, frameSize_);
            if (!impl_->renderer) log("app: no window could be opened; drawing offscreen");
        }
        if (!impl_->renderer) impl_->renderer = createOffscreenRenderer(frameSize_);
        if (!impl_->renderer) impl_->rendererFailed = true;
        impl_->rendererSize = frameSize_;
    }
    return impl_->renderer.get();
}

void App::setAudio(std::unique_ptr<Audio> a) { impl_->audio = std::move(a); }
void App::setHttp(std::unique_ptr<HttpClient> h) { impl_->http = std::move(h); }
void App::setStore(std::unique_ptr<Store> s) { impl_->store = std::move(s); }

// -- input -------------------------------------------------------------------------------

namespace {
bool inputBlocked(const App& app) { return app.isInTransition() || !app.getRunningScene(); }
}  // namespace

namespace {
void tellObservers(const std::vector<std::pair<int, App::InputObserver>>& observers, App::InputKind kind,
                   const Vec2& framePixel, KeyCode key) {
    for (const auto& [id, observer] : observers) observer(kind, framePixel, key);
}
}  // namespace

int App::addInputObserver(InputObserver observer) {
    const int id = impl_->nextHookId++;
    impl_->inputObservers.emplace_back(id, std::move(observer));
    return id;
}

void App::removeInputObserver(int id) {
    std::erase_if(impl_->inputObservers, [id](const auto& o) { return o.first == id; });
}

void App::injectTouchDown(const Vec2& framePixel) {
    tellObservers(impl_->inputObservers, InputKind::Down, framePixel, KeyCode::Unknown);
    if (impl_->fingerDown || inputBlocked(*this)) return;  // one finger at a time
    if (impl_->controls.fingerDown() && !impl_->controls.yieldToMouse()) return;
    impl_->fingerDown = true;
    EventDispatcher::instance().touchBegan(impl_->running.get(), frameToDesign(framePixel));
}

void App::injectTouchMove(const Vec2& framePixel) {
    tellObservers(impl_->inputObservers, InputKind::Move, framePixel, KeyCode::Unknown);
    if (!impl_->fingerDown || inputBlocked(*this)) return;
    EventDispatcher::instance().touchMoved(frameToDesign(framePixel));
}

void App::injectPointerMove(const Vec2& framePixel) {
    tellObservers(impl_->inputObservers, InputKind::Hover, framePixel, KeyCode::Unknown);
    if (impl_->fingerDown || inputBlocked(*this)) return;
    impl_->controls.pointerMoved(frameToDesign(framePixel));
}

void App::injectTouchUp(const Vec2& framePixel) {
    tellObservers(impl_->inputObservers, InputKind::Up, framePixel, KeyCode::Unknown);
    if (!impl_->fingerDown) return;
    // Cleared before the fade check: a finger lifted during a fade must still count as lifted, or
    // the next touch would be refused as a second finger.
    impl_->fingerDown = false;
    if (inputBlocked(*this)) return;
    EventDispatcher::instance().touchEnded(frameToDesign(framePixel));
}

void App::injectKeyPressed(KeyCode key) {
    tellObservers(impl_->inputObservers, InputKind::KeyPressed, {}, key);
    if (key == KeyCode::Back || inputBlocked(*this)) return;  // the back key counts on release
    EventDispatcher::instance().keyPressed(impl_->running.get(), key);
}

void App::injectKeyReleased(KeyCode key) {
    tellObservers(impl_->inputObservers, InputKind::KeyReleased, {}, key);
    if (inputBlocked(*this)) return;
    EventDispatcher::instance().keyReleased(impl_->running.get(), key);
}

void App::pressKey(KeyCode key) {
    Control c;
    DesktopControls::Source src;
    if (controlOfKey(key, c, src)) impl_->controls.press(c, src);
    else if (key == KeyCode::Back) injectKeyPressed(key);
}

void App::releaseKey(KeyCode key) {
    Control c;
    DesktopControls::Source src;
    if (key == KeyCode::F11) toggleFullscreen();
    else if (controlOfKey(key, c, src)) impl_->controls.release(c, src);
    // Only the back key reaches the screens as a key: they take any key for it.
    else if (key == KeyCode::Back) injectKeyReleased(key);
}

bool App::isTouchDown() const { return impl_->fingerDown; }

DesktopControls& App::controls() { return impl_->controls; }

int App::addFrameHook(FrameHook hook) {
    const int id = impl_->nextHookId++;
    impl_->hooks.emplace_back(id, std::move(hook));
    return id;
}

void App::removeFrameHook(int id) {
    for (auto& h : impl_->hooks) {
        // Erasing it here would shift the later hooks under runFrame()'s index, and one would be
        // skipped when a hook removes itself.
        if (h.first == id) h.second = nullptr;  // swept after the hooks of this frame
    }
}

void App::addShutdownHook(std::function<void()> hook) { impl_->shutdownHooks.push_back(std::move(hook)); }

// -- the loop ----------------------------------------------------------------------------

void App::start(ApplicationDelegate& delegate) {
    if (!impl_->configured) configure(options_);
    // The drivers must be chosen before SDL_InitSubSystem() looks for them; the 1 overrides a
    // value already in the environment.
    if (options_.render != RenderMode::Window) {
        // Headless: no display and no sound card needed.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    if (!impl_->sdlVideo) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) == 0) impl_->sdlVideo = true;
        else log("app: SDL video could not start: %s", SDL_GetError());
    }
    if (options_.render == RenderMode::Window && impl_->sdlVideo) impl_->sdlInput.openPads();
    impl_->delegate = &delegate;
    impl_->started = true;
    const AppConfiguration game = delegate.configuration();
    impl_->title = game.title;
    setDesignResolutionSize(game.designSize.width, game.designSize.height);
    delegate.initGLContextAttrs();
    if (!delegate.applicationDidFinishLaunching()) {
        log("app: the game did not finish launching");
        end();
    }
    if (!impl_->view) createWindow(impl_->title, frameSize_);
    if (options_.render == RenderMode::Window) renderer();  // open the window now
    // Taken after launching, so that loading time isn't played back as catch-up steps.
    impl_->lastFrame = std::chrono::steady_clock::now();
    impl_->accumulator = 0.0;
}

int App::run(ApplicationDelegate& delegate) {
    // Before SDL starts: it leaves alone the handlers it finds in place.
    EndingSignals signals;
    start(delegate);
#ifdef __EMSCRIPTEN__
    // The browser owns the loop from here on.
    if (options_.render == RenderMode::Window) runBrowserLoop(*this, [](App& app) { app.windowedFrame(); });
#endif
    while (!ending_ && (options_.maxFrames < 0 || static_cast<long>(frames_) < options_.maxFrames)) {
        if (const int sig = endingSignal) {
            log("app: ended by signal %d (%s)", sig, sig == SIGTERM ? "SIGTERM" : "SIGINT");
            // The shell's way of saying a signal ended the program.
            if (exitCode_ == 0) exitCode_ = 128 + sig;
            break;
        }
        if (options_.render == RenderMode::Window) {
            windowedFrame();
            // Vsync normally paces presenting; without it, do not spin.
            const double spent =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - impl_->lastFrame).count();
            // lastFrame was set as the frame began, so `spent` is the whole frame's cost. At 60
            // frames a second, a frame done in 4 ms sleeps 12 ms (12.67 cut to whole
            // milliseconds); one that used 90% of its interval or more, as when vsync held it,
            // doesn't sleep.
            if (spent < interval_ * 0.9) SDL_Delay(static_cast<Uint32>((interval_ - spent) * 1000.0));
        } else {
            runFrame(1, false);
        }
    }
    runShutdownHooks();
    // Read after the hooks, which may still change it, and before reset() zeroes it.
    const int code = exitCode_;
    reset();
    if (impl_->sdlVideo) {
        SDL_Quit();
        impl_->sdlVideo = false;
    }
    return code;
}

void App::windowedFrame() {
    const auto now = std::chrono::steady_clock::now();
    const double elapsed = std::chrono::duration<double>(now - impl_->lastFrame).count();
    impl_->lastFrame = now;
    // Caps the backlog. At 60 steps a second a 40 ms frame makes two steps (33.3 ms) and carries
    // 6.7 ms over, while a 200 ms hitch is cut to 66.7 ms, four steps, and the rest is lost to the
    // game.
    impl_->accumulator = std::min(impl_->accumulator + elapsed, interval_ * MAX_CATCH_UP_STEPS);
    int steps = 0;
    // The small tolerance lets a frame that comes a hair early still make its step; otherwise
    // timing jitter would give a frame with none and then one with two. The accumulator may dip
    // just below zero, and later frames even it out.
    while (impl_->accumulator >= interval_ * (1.0 - 1e-3) && steps < MAX_CATCH_UP_STEPS) {
        impl_->accumulator -= interval_;
        ++steps;
    }
    runFrame(steps, true);
}

void App::stepFrames(int frames) {
    for (int i = 0; i < frames && !ending_; ++i) runFrame(1, false);
}

void App::runShutdownHooks() {
    std::vector<std::function<void()>> hooks;
    // Swapped out first, so each hook runs once even though run() and reset() both come here, and
    // a hook may add another without upsetting the loop.
    hooks.swap(impl_->shutdownHooks);
    for (auto& h : hooks) {
        if (h) h();
    }
}

void App::fixedStep(float dt) {
    Scheduler& scheduler = Scheduler::instance();
    scheduler.beginStep();
    if (Scene* scene = impl_->running.get()) {
        RefPtr<Scene> keep(scene);
        if (PhysicsWorld* world = scene->getPhysicsWorld()) world->step(dt);
    }
    scheduler.tickTimers(dt);
    scheduler.tickActions(dt);
    scheduler.endStep();
    advanceTransition(dt);
}

void App::advanceTransition(float dt) {
    Impl& m = *impl_;
    if (!m.inTransition) return;
    m.transitionTime += dt;
    // The slack makes up for rounding in the summed steps: at 1/60 s a fade of 0.5 s should swap
    // on step 15 and finish on step 30, not one later. A step longer than the whole fade passes
    // both tests in one call.
    if (m.next && m.transitionTime + TIME_SLACK >= m.transitionDuration * 0.5f) {
        // The middle of the fade: the new scene takes over, the old one waits to die.
        m.outgoing = m.running;
        if (m.outgoing && m.outgoing->isRunning()) m.outgoing->onExit();
        m.running = m.next;
        m.next = nullptr;
        m.running->onEnter();
    }
    if (m.transitionTime + TIME_SLACK >= m.transitionDuration) {
        retire(m.outgoing);
        m.inTransition = false;
    }
}

void App::runFrame(int steps, bool present) {
    Impl& m = *impl_;
    if (options_.render == RenderMode::Window) m.sdlInput.poll(*this);
    m.controls.frame();

    // Hooks may add or remove hooks: call the ones present now.
    const size_t hookCount = m.hooks.size();
    for (size_t i = 0; i < hookCount && i < m.hooks.size(); ++i) {
        if (m.hooks[i].second) {
            // Copied before the call, since a hook may add another and make the vector move its
            // contents, or remove itself and so empty the stored function while it runs.
            FrameHook hook = m.hooks[i].second;
            hook();
        }
    }
    std::erase_if(m.hooks, [](const auto& h) { return !h.second; });

    if (animating_) {
        const float dt = static_cast<float>(interval_);
        for (int i = 0; i < steps; ++i) {
            m.controls.step(dt);
            fixedStep(dt);
        }
    }

    // The lock is held for the swap alone: a task may then call postToMainThread() itself without
    // a deadlock, and other threads don't wait while the tasks run.
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard<std::mutex> lock(m.taskMutex);
        tasks.swap(m.tasks);
    }
    for (auto& t : tasks) {
        if (t) t();
    }
    // Changes the save file could not take while another program held it.
    if (m.store) m.store->flush();

    // A minimised window shows nothing: no drawing while in the background.
    if (present && !m.inBackground) {
        // Not in the frame that built the scene: that one has had its share.
        if (m.inTransition && m.next && m.transitionTime > float(interval_) * 1.5f) {
            // With one step per frame, a fade begun inside a step stands at one interval when that
            // frame draws, below the 1.5 mark; preparing starts a frame later, at two.
            if (Renderer* r = renderer()) prepareFrame(*r, m.next.get(), PREPARE_BUDGET_MS);
        }
        renderNow();
    }
    if (options_.render == RenderMode::Window) {
        // No pointer over the field while playing; menus and popups show it.
        const bool hide = m.controls.onPlayField();
        if (hide != m.cursorHidden) {
            SDL_ShowCursor(hide ? SDL_DISABLE : SDL_ENABLE);
            m.cursorHidden = hide;
        }
    }
    ++frames_;
    // Comes last, after drawing: the scenes retired during the frame are let go here, when no
    // callback or draw call of the frame is still using them.
    drainAutoreleasePool();
}

bool App::renderNow() {
    Renderer* r = renderer();
    if (!r) return false;
    renderFrame(*r, impl_->running.get(), impl_->overlay());
    return true;
}

Vec2 App::windowToFrame(int x, int y) const {
    const Vec2 p(static_cast<float>(x), static_cast<float>(y));
    return impl_->renderer ? impl_->renderer->windowToFrame(p) : p;
}

void App::toggleFullscreen() {
    if (impl_->renderer) impl_->renderer->setFullscreen(!impl_->renderer->isFullscreen());
}

// Takes the App back to default options with no scene or back-end, so that another run can follow
// in the same process. Shutdown hooks come first, while the scenes and the store still exist; if
// nothing was started they are dropped uncalled. SDL itself stays up for a later start(); run()
// shuts it down separately.
void App::reset() {
    Impl& m = *impl_;
    if (m.started) runShutdownHooks();
    m.shutdownHooks.clear();
    EventDispatcher::instance().clear();
    if (m.http) m.http->cancelAll();
    retire(m.next);
    retire(m.outgoing);
    retire(m.running);
    m.inTransition = false;
    // This drain lets go of the retired scenes while the scheduler still stands; the second one
    // takes whatever clearing the scheduler has autoreleased.
    drainAutoreleasePool();
    Scheduler::instance().clear();
    drainAutoreleasePool();
    {
        std::lock_guard<std::mutex> lock(m.taskMutex);
        m.tasks.clear();
    }
    m.hooks.clear();
    m.inputObservers.clear();
    m.controls.reset();
    m.sdlInput.close();
    if (m.cursorHidden) {
        SDL_ShowCursor(SDL_ENABLE);
        m.cursorHidden = false;
    }
    SpriteFrameCache::instance().clear();
    TextureCache::instance().clear();
    m.renderer.reset();
    m.rendererFailed = false;
    m.http.reset();
    m.audio.reset();
    m.store.reset();
    m.view = false;
    m.title.clear();
    m.delegate = nullptr;
    m.started = false;
    m.configured = false;
    m.fingerDown = false;
    m.inBackground = false;
    m.accumulator = 0.0;
    FileUtils::instance().setSearchPaths({});
    options_ = AppOptions{};
    frameSize_ = options_.frameSize;
    designSize_ = {};
    interval_ = 1.0 / 60.0;
    animating_ = true;
    ending_ = false;
    exitCode_ = 0;
    frames_ = 0;
}

}  // namespace engine
