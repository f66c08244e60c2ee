// The App's start-up and teardown: the options, SDL's subsystems, the delegate's launch,
// the back-ends made on first use (audio, HTTP, the store, the renderer), the ending
// signals of a run, the shutdown hooks and the reset that tears everything down.
#include <SDL.h>

#include <chrono>
#include <cstdlib>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scheduler.h"
#include "engine/core/ScreenArea.h"
#include "engine/core/Texts.h"
#include "engine/core/internal/SdlHandles.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/TextField.h"
#include "engine/platform/internal/AppImpl.h"
#include "engine/render/Layout.h"
#include "engine/render/Sprite.h"

namespace engine {

// -- the ending signals ------------------------------------------------------------------

namespace {
// The signal that asked the run to end (SIGTERM, SIGINT, SIGHUP), 0 while none came.
volatile std::sig_atomic_t endingSignal = 0;

// Does nothing but store the number, since a handler may interrupt the program at any point; a
// second signal overwrites the first.
extern "C" void recordEndingSignal(int sig) { endingSignal = sig; }
}  // namespace

// The flag is cleared before the handlers go in, so a signal left from an earlier run does not end
// this one, and one arriving during the set-up is kept.
EndingSignals::EndingSignals() {
    endingSignal = 0;
    struct sigaction sa {};
    sa.sa_handler = recordEndingSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, &oldTerm_);
    sigaction(SIGINT, &sa, &oldInt_);
    sigaction(SIGHUP, &sa, &oldHup_);
    // With SIGPIPE ignored, a write to a closed pipe or socket returns an error instead of killing
    // the process.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &oldPipe_);
}

// Puts back the actions saved by the constructor; the recorded signal stays, so received() still
// answers afterwards.
EndingSignals::~EndingSignals() {
    sigaction(SIGTERM, &oldTerm_, nullptr);
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGHUP, &oldHup_, nullptr);
    sigaction(SIGPIPE, &oldPipe_, nullptr);
}

int EndingSignals::received() { return endingSignal; }

// -- start-up ----------------------------------------------------------------------------

void App::configure(const AppOptions& options) {
    options_ = options;
    screen::setFrameSize(options.frameSize);
    if (!options.logFile.empty()) logsink::setFile(options.logFile);
    // A given seed makes the random sequence repeatable; otherwise the clock's tick count varies
    // it from run to run.
    seedRandom(
        options.seedGiven
            ? options.seed
            : static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
    std::string root = options.dataDir.empty() ? FileUtils::locateDataRoot() : options.dataDir;
    if (root.empty()) log("files: no data folder found next to the program (use --data DIR)");
    FileUtils::instance().setDataRoot(root);
    // The texts' language: --lang, else the environment's; English when neither has one.
    const std::string language = Texts::instance().use(
        wantedLanguages(options.language, [](const char* name) { return std::getenv(name); }));
    if (language != "en") log("texts: %s", language.c_str());
    impl_->configured = true;
}

void App::start(ApplicationDelegate& delegate) {
    if (!impl_->configured) configure(options_);
    // Set before SDL_InitSubSystem below, which picks its driver from these variables; the last
    // argument 1 overrides values already in the environment.
    if (options_.render != RenderMode::Window) {
        // Headless: no display and no sound card needed.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    const AppConfiguration game = delegate.configuration();
#ifndef __EMSCRIPTEN__
    if (options_.render == RenderMode::Window) {
        // Large pictures are decoded on threads of their own in a window; the first frame's
        // picture starts now, while SDL's video and the window open.
        TextureCache::instance().setDecodeLargeInBackground(true);
        if (!game.searchPaths.empty()) FileUtils::instance().setSearchPaths(game.searchPaths);
        if (!game.firstPicture.empty()) TextureCache::instance().addImage(game.firstPicture);
    }
#endif
    // reset() leaves sdlVideo set, so a later start() skips this; after a failure the run goes on
    // without video and the next start() tries again.
    if (!impl_->sdlVideo) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) == 0)
            impl_->sdlVideo = true;
        else
            log("app: SDL video could not start: %s", SDL_GetError());
    }
    if (options_.render == RenderMode::Window && impl_->sdlVideo) {
        // Looking for gamepads waits for the first frame's present.
        impl_->padsWanted = true;
        // The platform's text input (and a phone's on-screen keyboard) is on only while a
        // text field has the focus.
        SdlInput::textInput(nullptr);
        TextField::setFocusHook([](TextField* field) { SdlInput::textInput(field); });
    }
    impl_->delegate = &delegate;
    impl_->started = true;
    impl_->title = game.title;
    // Set before the delegate launches, so its launch code can already lay out by this size or
    // choose another; a width or height of 0 or less is ignored.
    setDesignResolutionSize(game.designSize.width, game.designSize.height);
    delegate.initGLContextAttrs();
    if (!delegate.applicationDidFinishLaunching()) {
        log("app: the game did not finish launching");
        end();
    }
    // The delegate may have called createWindow() itself while launching, which sets view; its
    // title and size are then kept.
    if (!impl_->view) createWindow(impl_->title, screen::frameSize());
    if (options_.render == RenderMode::Window) renderer();  // open the window now
    // Taken last, so the time spent launching and opening the window is not counted as part of the
    // first frame.
    impl_->lastFrame = std::chrono::steady_clock::now();
    impl_->frameSteps.reset();
}

void App::addShutdownHook(std::function<void()> hook) {
    impl_->shutdownHooks.push_back(std::move(hook));
}

// -- back-ends ---------------------------------------------------------------------------

bool App::openAudioAhead() {
#ifdef __EMSCRIPTEN__
    return false;  // no threads; the browser opens its sound quickly
#else
    // The future stays valid until audio() or reset() takes its result, so a second call cannot
    // start a second opening.
    if (impl_->audio || impl_->audioOpening.valid()) return false;
    if (!options_.audio || options_.render != RenderMode::Window) return false;
    impl_->audioOpening = runOnThread([] { return createMixerAudio(); });
    return true;
#endif
}

// Polls without waiting. True also when no opening was begun: it means that audio() has no thread
// to wait for, not that a device was found.
bool App::isAudioReady() const {
    return !impl_->audioOpening.valid() ||
           impl_->audioOpening.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// Blocks in get() if an opening is still under way. The result, real or silent, is kept, so a
// device that failed to open is not tried again on each call.
Audio& App::audio() {
    if (!impl_->audio) {
        if (impl_->audioOpening.valid())
            impl_->audio = impl_->audioOpening.get();
        else if (options_.audio && options_.render == RenderMode::Window)
            impl_->audio = createMixerAudio();
        // Without a device the mixer back-end has said so; the game runs silent.
        if (!impl_->audio) impl_->audio = std::make_unique<RecordingAudio>();
    }
    return *impl_->audio;
}

HttpClient& App::http() {
#ifdef __EMSCRIPTEN__
    if (!impl_->http) impl_->http = createFetchHttp();
#elif defined(TESSELLON_NO_CURL)
    if (!impl_->http) impl_->http = createOfflineHttp();
#else
    if (!impl_->http) impl_->http = createCurlHttp();
#endif
    return *impl_->http;
}

bool App::openStoreAhead() {
#ifdef __EMSCRIPTEN__
    return false;
#else
    if (impl_->store || impl_->storeOpening.valid()) return false;
    if (options_.render != RenderMode::Window) return false;
    // Worked out here and copied into the lambda, so the thread does not read options_ while this
    // one may change it.
    const std::string dir = options_.saveDir.empty() ? defaultSaveDir() : options_.saveDir;
    impl_->storeOpening = runOnThread([dir] { return openSqliteStore(dir); });
    return true;
#endif
}

bool App::isStoreReady() const {
    return !impl_->storeOpening.valid() ||
           impl_->storeOpening.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

Store& App::store() {
    // get() waits for the thread and empties the future; if it brought no store, the opening below
    // is tried, this time with the wait from the options.
    if (!impl_->store && impl_->storeOpening.valid()) impl_->store = impl_->storeOpening.get();
    if (!impl_->store)
        impl_->store =
            openSqliteStore(options_.saveDir.empty() ? defaultSaveDir() : options_.saveDir,
                            StoreOpenWait{options_.storeOpenWaitMs, {}});
    return *impl_->store;
}

// Null in RenderMode::None or when no back-end could be made. A change of frame size, say from
// 800x600 to 1024x768, destroys the renderer and makes a new one here, so a pointer kept from an
// earlier call may dangle.
Renderer* App::renderer() {
    if (options_.render == RenderMode::None) return nullptr;
    if (impl_->renderer && impl_->rendererSize != screen::frameSize()) impl_->renderer.reset();
    if (!impl_->renderer && !impl_->rendererFailed) {
        if (options_.render == RenderMode::Window) {
            impl_->renderer = createWindowRenderer(impl_->title, screen::frameSize());
            if (!impl_->renderer) log("app: no window could be opened; drawing offscreen");
        }
        if (!impl_->renderer) impl_->renderer = createOffscreenRenderer(screen::frameSize());
        // Stops further attempts on later calls, until reset() clears it.
        if (!impl_->renderer) impl_->rendererFailed = true;
        impl_->rendererSize = screen::frameSize();
    }
    return impl_->renderer.get();
}

// The previous back-end is destroyed; after a null one, the next audio() makes its own again. The
// two setters below work alike.
void App::setAudio(std::unique_ptr<Audio> a) { impl_->audio = std::move(a); }
void App::setHttp(std::unique_ptr<HttpClient> h) { impl_->http = std::move(h); }
void App::setStore(std::unique_ptr<Store> s) { impl_->store = std::move(s); }

// -- teardown ----------------------------------------------------------------------------

void App::runShutdownHooks() {
    std::vector<std::function<void()>> hooks;
    // Swapped out first, so a hook that adds another does not disturb this loop, and no hook runs
    // twice.
    hooks.swap(impl_->shutdownHooks);
    for (auto& h : hooks) {
        if (h) h();
    }
}

void App::reset() {
    Impl& m = *impl_;
    // Hooks run before anything is torn down, so they can still use the scenes, the store and the
    // other back-ends.
    if (m.started) runShutdownHooks();
    m.shutdownHooks.clear();
    EventDispatcher::instance().clear();
    if (m.http) m.http->cancelAll();
    retireScene(m.next);
    retireScene(m.outgoing);
    retireScene(m.running);
    LayoutLoader::dropBuiltAhead();
    m.inTransition = false;
    // Retired scenes are parked in the pool and die here, while the scheduler and the caches still
    // exist; the second drain takes what clearing the scheduler put there.
    drainAutoreleasePool();
    Scheduler::instance().clear();
    drainAutoreleasePool();
    {
        std::lock_guard<std::mutex> lock(m.taskMutex);
        m.tasks.clear();
    }
    m.hooks.clear();
    m.spareTimeTasks.clear();
    m.inputObservers.clear();
    m.controls.reset();
    m.padsWanted = false;
    m.sdlInput.close();
    // Blurred before the focus hook is removed, so the hook can still switch the platform's text
    // input off.
    if (TextField* field = TextField::focused()) field->blur();
    TextField::setFocusHook(nullptr);
    if (m.cursorHidden) {
        SDL_ShowCursor(SDL_ENABLE);
        m.cursorHidden = false;
    }
    // Pictures go before the renderer that drew them.
    SpriteFrameCache::instance().clear();
    TextureCache::instance().clear();
    m.renderer.reset();
    m.rendererFailed = false;
    m.http.reset();
    // Waits for an opening still under way; left alone, its result would turn up in the next run's
    // audio(). The store's is fetched likewise and closed at once.
    if (m.audioOpening.valid()) m.audio = m.audioOpening.get();
    if (m.storeOpening.valid()) static_cast<void>(m.storeOpening.get());
    m.audio.reset();
    m.store.reset();
    m.view = false;
    m.title.clear();
    m.delegate = nullptr;
    m.started = false;
    m.configured = false;
    m.fingerDown = false;
    m.inBackground = false;
    m.frameSteps.reset();
    FileUtils::instance().setSearchPaths({});
    // Back to the defaults, so a start() without a new configure() does not inherit this run's
    // options.
    options_ = AppOptions{};
    screen::setFrameSize(options_.frameSize);
    screen::setDesignSize({});
    interval_ = 1.0 / 60.0;
    animating_ = true;
    ending_ = false;
    exitCode_ = 0;
    frames_ = 0;
    steps_ = 0;
}

}  // namespace engine
