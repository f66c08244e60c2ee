#include "engine/platform/App.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <mutex>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/Scheduler.h"
#include "engine/physics/Physics.h"
#include "engine/platform/internal/AppImpl.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/store/Store.h"
#ifdef __EMSCRIPTEN__
#include "engine/platform/browser/WebPlatform.h"
#endif

namespace engine {

namespace {
// Fixed steps a windowed frame may run to catch up after a slow frame; beyond that the
// game slows down instead of spiralling.
constexpr int MAX_CATCH_UP_STEPS = 4;
// A scene waiting in a fade is got ready to draw (its pictures uploaded and resampled, its
// labels rasterised) a little every frame, after the frame is presented, in the time left
// before the next one is due (so that it delays no present), but at least this long a
// frame, so that it gets ready on a slow machine too...
constexpr double PREPARE_MIN_MS = 1.0;
// ... and at most this long, a margin short of the frame's time.
constexpr double PREPARE_MARGIN_MS = 2.0;
}  // namespace

App& App::instance() {
    static App app;
    return app;
}

App::App() : impl_(std::make_unique<Impl>()) {}

App::~App() = default;

// -- time --------------------------------------------------------------------------------

void App::setAnimationInterval(double seconds) {
    if (seconds > 0) interval_ = seconds;
}

void App::stopAnimation() { animating_ = false; }

void App::startAnimation() {
    if (!animating_) impl_->frameSteps.reset();  // no burst of catch-up steps on return
    animating_ = true;
}

void App::postToMainThread(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(impl_->taskMutex);
    impl_->tasks.push_back(std::move(fn));
}

void App::addSpareTimeTask(SpareTimeTask task) {
    if (task) impl_->spareTimeTasks.push_back(std::move(task));
}

void App::clearSpareTimeTasks() { impl_->spareTimeTasks.clear(); }

size_t App::spareTimeTasks() const { return impl_->spareTimeTasks.size(); }

// -- the process -------------------------------------------------------------------------

void App::end() { ending_ = true; }

bool App::openURL(const std::string& url) {
    log("openURL %s", url.c_str());
    // Headless runs (tests, scripts) never start a browser.
    if (options_.render != RenderMode::Window) return true;
    return SDL_OpenURL(url.c_str()) == 0;
}

// -- the loop ----------------------------------------------------------------------------

int App::addFrameHook(FrameHook hook) {
    const int id = impl_->nextHookId++;
    impl_->hooks.emplace_back(id, std::move(hook));
    return id;
}

void App::removeFrameHook(int id) {
    for (auto& h : impl_->hooks) {
        if (h.first == id) h.second = nullptr;  // swept after the hooks of this frame
    }
}

int App::run(ApplicationDelegate& delegate) {
    // Before SDL starts: it leaves alone the handlers it finds in place.
    EndingSignals signals;
    start(delegate);
    auto nextFrame = std::chrono::steady_clock::now();
#ifdef __EMSCRIPTEN__
    // The browser owns the loop from here on.
    if (options_.render == RenderMode::Window)
        runBrowserLoop(*this, [](App& app) { app.windowedFrame(); });
#endif
    while (!ending_ &&
           (options_.maxFrames < 0 || static_cast<long>(frames_) < options_.maxFrames)) {
        if (const int sig = EndingSignals::received()) {
            log("app: ended by signal %d (%s)", sig,
                sig == SIGTERM  ? "SIGTERM"
                : sig == SIGHUP ? "SIGHUP"
                                : "SIGINT");
            // The shell's way of saying a signal ended the program.
            if (exitCode_ == 0) exitCode_ = 128 + sig;
            break;
        }
        if (options_.render == RenderMode::Window) {
            windowedFrame();
            // Vsync normally paces presenting; without it, sleep to the next frame's time.
            // The times are a fixed schedule, so a late wake-up shortens the next sleep
            // instead of slowing every frame after it.
            const auto now = std::chrono::steady_clock::now();
            const auto interval = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(interval_));
            nextFrame += interval;
            if (now - impl_->lastFrame >= interval * 9 / 10 || now - nextFrame > interval) {
                nextFrame = now;  // the present waited for the display, or we fell behind
            } else {
                std::this_thread::sleep_until(nextFrame);
            }
        } else {
            runFrame(1, false);
        }
    }
    runShutdownHooks();
    int code = exitCode_;
    // A run whose progress could not be saved at all does not end as a success.
    if (code == 0 && impl_->store && impl_->store->heldElsewhere()) code = Store::EXIT_UNSAVED;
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
    if (options_.framesPerDraw > 0) {
        // As fast as the display allows: each frame played as a headless game plays it,
        // only the last one drawn.
        auto more = [this] {
            return !ending_ &&
                   (options_.maxFrames < 0 || static_cast<long>(frames_) < options_.maxFrames);
        };
        for (int i = 1; i < options_.framesPerDraw && more(); ++i) runFrame(1, false);
        if (more()) runFrame(1, true);
        return;
    }
    const int steps = impl_->frameSteps.advance(elapsed, interval_, MAX_CATCH_UP_STEPS);
    runFrame(steps, true);
}

void App::stepFrames(int frames) {
    for (int i = 0; i < frames && !ending_; ++i) runFrame(1, false);
}

void App::presentFrames(int frames) {
    for (int i = 0; i < frames && !ending_; ++i) {
        impl_->lastFrame = std::chrono::steady_clock::now();
        runFrame(1, true);
    }
}

void App::fixedStep(float dt) {
    ++steps_;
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

void App::runFrame(int steps, bool present) {
    Impl& m = *impl_;
    if (options_.render == RenderMode::Window) m.sdlInput.poll(*this);
    m.controls.frame();

    // Hooks may add or remove hooks: call the ones present now.
    const size_t hookCount = m.hooks.size();
    for (size_t i = 0; i < hookCount && i < m.hooks.size(); ++i) {
        if (m.hooks[i].second) {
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
        renderNow();
        // After the present, what is left of the frame's time: the pictures of a screen
        // that went are let go of, the scene waiting in a fade is got ready.
        auto leftMs = [&] {
            const double spentMs = std::chrono::duration<double, std::milli>(
                                       std::chrono::steady_clock::now() - m.lastFrame)
                                       .count();
            return interval_ * 1000.0 - PREPARE_MARGIN_MS - spentMs;
        };
        TextureCache::instance().releaseLetGo([&] { return leftMs() > PREPARE_MIN_MS; });
        // Not in the frame that built the scene: that one has had its share.
        if (m.inTransition && m.next && m.transitionTime > float(interval_) * 1.5f) {
            if (Renderer* r = renderer())
                prepareFrame(*r, m.next.get(), std::max(PREPARE_MIN_MS, leftMs()));
        } else if (!m.inTransition) {
            // The tasks come after the frame's own: only in the time that is left.
            while (!m.spareTimeTasks.empty() && leftMs() > PREPARE_MIN_MS) {
                SpareTimeTask task = std::move(m.spareTimeTasks.front());
                m.spareTimeTasks.erase(m.spareTimeTasks.begin());
                if (task(leftMs())) continue;
                m.spareTimeTasks.insert(m.spareTimeTasks.begin(), std::move(task));
                break;
            }
        }
    }
    if (options_.render == RenderMode::Window) {
        // No pointer over the field while playing; menus and popups show it.
        const bool hide = m.controls.onPlayField();
        if (hide != m.cursorHidden) {
            SDL_ShowCursor(hide ? SDL_DISABLE : SDL_ENABLE);
            m.cursorHidden = hide;
        }
    }
    // After the first frame (and its present): the gamepads.
    if (m.padsWanted) {
        m.padsWanted = false;
        m.sdlInput.openPads();
    }
    ++frames_;
    drainAutoreleasePool();
}

bool App::renderNow() {
    Renderer* r = renderer();
    if (!r) return false;
    renderFrame(*r, impl_->running.get(), impl_->overlay());
    return true;
}

}  // namespace engine
