// Engine-private: the App's own state (the back-ends, the running scene and its fade, the
// hooks and observers, the input state) and the helpers its parts share. App.cpp holds the
// frame loop; AppLifecycle.cpp the start-up, the back-ends, the ending signals and the
// teardown; AppScreen.cpp the frame, the design area and the window; AppScenes.cpp the
// scenes and the fade between them; AppInput.cpp the injected input and its observers.
#pragma once

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/net/Http.h"
#include "engine/platform/App.h"
#include "engine/platform/DesktopControls.h"
#include "engine/platform/FrameSteps.h"
#include "engine/platform/internal/SdlInput.h"
#include "engine/render/Renderer.h"
#include "engine/store/Store.h"

namespace engine {

struct App::Impl {
    ApplicationDelegate* delegate = nullptr;
    bool configured = false;
    bool started = false;
    bool sdlVideo = false;

    bool view = false;
    std::string title;  // the delegate's, until createWindow gives another
    std::unique_ptr<Renderer> renderer;
    Size rendererSize;
    bool rendererFailed = false;

    // The main thread's task queue comes before the back-ends: members go in the reverse
    // order, so the network worker, which posts its answers here, is always stopped before
    // the queue is gone (also when the process ends without reset()).
    std::mutex taskMutex;
    std::vector<std::function<void()>> tasks;

    std::unique_ptr<Audio> audio;
    // The sound device being opened on a thread of its own (openAudioAhead).
    std::future<std::unique_ptr<Audio>> audioOpening;
    std::unique_ptr<HttpClient> http;
    std::unique_ptr<Store> store;
    std::future<std::unique_ptr<Store>> storeOpening;  // openStoreAhead

    RefPtr<Scene> running;
    // The fade: `next` waits for the middle, `outgoing` is destroyed at the end.
    bool inTransition = false;
    RefPtr<Scene> next;
    RefPtr<Scene> outgoing;
    float transitionTime = 0.0f;
    float transitionDuration = 0.0f;
    Color3B transitionColor;

    std::vector<std::pair<int, FrameHook>> hooks;
    std::vector<SpareTimeTask> spareTimeTasks;
    int nextHookId = 1;
    std::vector<std::pair<int, InputObserver>> inputObservers;
    std::vector<std::function<void()>> shutdownHooks;

    bool fingerDown = false;
    bool inBackground = false;
    DesktopControls controls;
    SdlInput sdlInput;
    // Gamepads are looked for at the end of the first frame, after its present (it costs a
    // few ms).
    bool padsWanted = false;
    bool cursorHidden = false;
    FrameSteps frameSteps;
    std::chrono::steady_clock::time_point lastFrame;

    Color4B overlay() const {
        if (!inTransition || transitionDuration <= 0.0f) return {0, 0, 0, 0};
        const float half = transitionDuration * 0.5f;
        float a =
            transitionTime < half ? transitionTime / half : 1.0f - (transitionTime - half) / half;
        a = std::clamp(a, 0.0f, 1.0f);
        return {transitionColor.r, transitionColor.g, transitionColor.b,
                static_cast<uint8_t>(a * 255.0f + 0.5f)};
    }
};

// Takes a scene out of play: it leaves the stage and is destroyed when the frame's pool
// drains. Clears `scene`; nothing happens when it is already empty.
void retireScene(RefPtr<Scene>& scene);

// Records SIGTERM, SIGINT and SIGHUP (a closed terminal) for the length of a run (App::run)
// and puts the old handlers back after it. The handler only records the signal: the frame
// loop ends the run as it would on end(), so the shutdown hooks (the report) run and the
// store is closed. SIGPIPE is ignored meanwhile: a closed pipe on the log's way (a
// `| head -1`) fails that write and nothing else.
class EndingSignals {
public:
    EndingSignals();
    ~EndingSignals();
    EndingSignals(const EndingSignals&) = delete;
    EndingSignals& operator=(const EndingSignals&) = delete;

    // The signal that asked the run to end, 0 while none came.
    static int received();

private:
    struct sigaction oldTerm_ {};
    struct sigaction oldInt_ {};
    struct sigaction oldHup_ {};
    struct sigaction oldPipe_ {};
};

}  // namespace engine
