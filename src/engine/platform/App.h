// App: the process-wide application object: screen set-up, the frame loop in fixed steps
// of 1/60 s, the running scene and scene replacement through a fade, and the back-ends.
//
// One main thread runs everything. A frame: poll input (or the script) -> touches and keys
// -> one or more fixed steps (physics step, then timers and updates, then actions) ->
// queued main-thread tasks (HTTP answers) -> render (windowed or offscreen) -> drain the
// autorelease pool. Headless runs step as fast as they can; windowed runs present once per
// display frame and run at most a few catch-up steps. Same seed and same input: same run.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/ScreenArea.h"
#include "engine/core/Types.h"
#include "engine/input/Input.h"
#include "engine/store/Store.h"

namespace engine {

class Audio;
class DesktopControls;
class HttpClient;
class Store;
class Renderer;

// What the game tells the engine about itself before it launches; the engine has no title
// or design size of its own.
struct AppConfiguration {
    std::string title;  // the window's title
    Size designSize;    // the authored area, in design points
    // The picture the first frame shows (a data file's name, or empty): in a window it is
    // decoded on a thread of its own from the start, while SDL and the window open.
    std::string firstPicture;
    // The data folders it is looked for in (FileUtils::setSearchPaths), when given.
    std::vector<std::string> searchPaths;
};

// The game implements this; the engine calls it (start-up, background, foreground).
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    // Asked once by App::start, before anything else of the delegate: the title the window
    // opens with and the design size scenes and layers are made at.
    virtual AppConfiguration configuration() const = 0;
    virtual void initGLContextAttrs() {}
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
};

enum class RenderMode { Window, Offscreen, None };

struct AppOptions {
    RenderMode render = RenderMode::Window;  // --headless gives Offscreen (shots still work)
    bool audio = true;                       // false: the recording back-end, no device
    uint64_t seed = 0;                       // 0: seeded from the clock
    bool seedGiven = false;
    std::string dataDir;       // "" : next to the binary or installed place
    std::string saveDir;       // "" : $XDG_DATA_HOME/tessellon
    Size frameSize{394, 700};  // the frame the game sees (--frame-size)
    bool frameSizeGiven = false;
    long maxFrames = -1;  // -1: unlimited
    // --steps N: a window plays N frames of one step each for every frame it draws (the
    // hooks, the autoplay among them, see every one) instead of following the clock. 0:
    // the clock's pace.
    int framesPerDraw = 0;
    std::string logFile;
    std::string language;  // --lang: the texts' language ("" : from the environment)
    // How long opening the store waits for another program that holds the file.
    int storeOpenWaitMs = StoreOpenWait{}.milliseconds;
};

class App {
public:
    static App& instance();

    // Configures the back-ends; call once before run().
    void configure(const AppOptions& options);
    const AppOptions& options() const { return options_; }
    // Starts the delegate and runs the frame loop until end() or maxFrames; returns the
    // process exit code (0 unless a script failed, a report could not be written or the
    // store was held by another program all the while it opened). SIGTERM, SIGINT and
    // SIGHUP end the loop after the current frame as end() does (shutdown hooks run, the
    // store is closed); the exit code is then 128 + the signal.
    int run(ApplicationDelegate& delegate);
    // Launches the delegate (screen, first scene) without entering the loop: the harness
    // then drives frames with stepFrames.
    void start(ApplicationDelegate& delegate);
    // Runs once when the loop ends (also at maxFrames), before teardown.
    void addShutdownHook(std::function<void()> hook);

    // -- the view and the screen ----------------------------------------------------
    bool hasView() const;
    void createWindow(const std::string& title, const Size& frameSize);
    void setFrameSize(const Size& s);
    Size getFrameSize() const { return screen::frameSize(); }
    // Design area scaled by the larger of (frame w / design w, frame h / design h);
    // the overflow on the other axis is cut off equally on both sides. Set from the
    // delegate's configuration at start; 0 x 0 before (one design point per pixel then).
    void setDesignResolutionSize(float w, float h);
    Size getDesignSize() const { return screen::designSize(); }
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    Size getWinSize() const { return screen::designSize(); }
    // Design points per frame pixel and back.
    Vec2 frameToDesign(const Vec2& framePixel) const;  // frame pixels, origin top left
    Vec2 designToFrame(const Vec2& design) const;

    // -- time ------------------------------------------------------------------------
    void setAnimationInterval(double seconds);
    double getAnimationInterval() const { return interval_; }
    void stopAnimation();   // the frame loop stops stepping (background)
    void startAnimation();  // and starts again (foreground)
    // The window was minimised / restored: tells the delegate (as SDL's window events do).
    void enterBackground();
    void enterForeground();
    bool isAnimating() const { return animating_; }
    uint64_t getTotalFrames() const { return frames_; }
    // Fixed steps begun since the start: inside a step, the number of that step; between
    // steps (input, frame hooks), the number of the last one. A window's frame may run
    // none or several; a headless frame runs one.
    uint64_t getTotalSteps() const { return steps_; }
    // Runs `fn` on the main thread at the end of the current (or next) frame; safe to call
    // from any thread.
    void postToMainThread(std::function<void()> fn);
    // Work that can wait for a window's spare time: after a frame is presented, in the
    // time left before the next one is due (never while a fade is on: its next screen is
    // got ready then). A task is called frame after frame, oldest first, with the
    // milliseconds it may take, until it returns true (done). Headless runs present
    // nothing and never call it, so it must change nothing a run depends on.
    using SpareTimeTask = std::function<bool(double budgetMs)>;
    void addSpareTimeTask(SpareTimeTask task);
    // Drops the tasks not done yet (a screen that goes takes its own with it).
    void clearSpareTimeTasks();
    size_t spareTimeTasks() const;

    // -- scenes ----------------------------------------------------------------------
    void runWithScene(Scene* scene);
    // Replaces the running scene through a fade to `color` and back over `seconds`; the old
    // scene is destroyed when the fade ends; no input reaches either scene meanwhile.
    void replaceScene(Scene* scene, float seconds, const Color3B& color);
    Scene* getRunningScene() const;
    bool isInTransition() const;

    // -- the process -----------------------------------------------------------------
    void end();  // ends the frame loop after the current frame
    bool isEnding() const { return ending_; }
    void setExitCode(int code) { exitCode_ = code; }
    int getExitCode() const { return exitCode_; }
    bool openURL(const std::string& url);

    // -- back-ends -------------------------------------------------------------------
    Audio& audio();
    // Starts opening the sound device on a thread of its own (in a window: probing for a
    // sound card can take a tenth of a second); audio() takes it over, waiting if need be.
    // False when nothing was started (no window, no sound wanted, opened already).
    bool openAudioAhead();
    // False while that is still under way (audio() would wait for it).
    bool isAudioReady() const;
    HttpClient& http();
    Store& store();
    // The same for the store (in a window): opened on a thread, store() takes it over.
    bool openStoreAhead();
    bool isStoreReady() const;
    Renderer* renderer();  // nullptr when rendering is off

    // Test and script access: inject input as the platform would.
    void injectTouchDown(const Vec2& framePixel);
    void injectTouchMove(const Vec2& framePixel);
    // The desktop's pointer moved with no button held (DesktopControls::pointerMoved).
    void injectPointerMove(const Vec2& framePixel);
    void injectTouchUp(const Vec2& framePixel);
    void injectKeyPressed(KeyCode key);
    void injectKeyReleased(KeyCode key);
    // A desktop key as the player's keyboard gives it (the SDL events and the script's
    // `key`): the back key reaches the screens as a key, F11 toggles full screen, the
    // others go to the controls (engine/DesktopControls.h). Screens never see those as keys.
    void pressKey(KeyCode key);
    void releaseKey(KeyCode key);
    // While on, the editing keys of engine/Input.h reach the screens as keys (released);
    // otherwise they do nothing. A screen that wants them turns this on and off again.
    void setEditingKeys(bool on) { editingKeys_ = on; }
    bool editingKeys() const { return editingKeys_; }
    // Typed text as the platform gives it (SDL's text input, the page's input, the
    // script's `type`): committed text, and text an input method is still composing. Both
    // go to the focused text field (engine/input/TextField.h), if there is one; while one
    // has the focus, the desktop keys reach no screen or control: Enter confirms the
    // field, the back key (Escape) cancels it, Delete (backspace) takes off a character.
    void injectText(const std::string& utf8);
    void injectComposition(const std::string& utf8);
    // True while a finger (the mouse's) is down.
    bool isTouchDown() const;
    // The keyboard and gamepad (engine/DesktopControls.h), fed from SDL's events.
    DesktopControls& controls();
    // Steps exactly `frames` frames now (headless harness): each frame runs the hooks, one
    // fixed step, the main-thread tasks and drains the pool. Stops early once end() is called.
    void stepFrames(int frames);
    // The same, each frame drawn and presented as a window's is (then its spare time is
    // used: App::addSpareTimeTask): tests of what a frame does after it is presented.
    void presentFrames(int frames);
    // Draws the running scene now (the script's `shot`); false when rendering is off.
    bool renderNow();
    // Per-frame hooks (the script runner, autoplay, recorders): called once per frame
    // before the fixed steps.
    using FrameHook = std::function<void()>;
    int addFrameHook(FrameHook hook);
    void removeFrameHook(int id);
    // Input observers (the --record recorder): told of every touch and key given to the
    // App, from the window or a script, before it is delivered. `kind` is Down, Move, Up,
    // KeyPressed, KeyReleased or Hover; `framePixel` is set for touches and the pointer,
    // `key` for keys, `text` for committed text (Text).
    // Hover is the pointer moving with no button held.
    enum class InputKind { Down, Move, Up, KeyPressed, KeyReleased, Hover, Text };
    using InputObserver = std::function<void(InputKind kind, const Vec2& framePixel, KeyCode key,
                                             const std::string& text)>;
    int addInputObserver(InputObserver observer);
    void removeInputObserver(int id);

    // Replaces a back-end (tests): the App takes ownership.
    void setAudio(std::unique_ptr<Audio> a);
    void setHttp(std::unique_ptr<HttpClient> h);
    void setStore(std::unique_ptr<Store> s);

    // Tears everything down (tests create and destroy the game many times).
    void reset();

private:
    App();
    ~App();
    bool editingKeys_ = false;
    void runFrame(int steps, bool present);
    // One frame of a window: as many fixed steps as the clock asks for, then present.
    void windowedFrame();
    void fixedStep(float dt);
    void advanceTransition(float dt);
    void runShutdownHooks();
    // The SDL events reach the game through the App's own entry points and these two.
    friend class SdlInput;
    Vec2 windowToFrame(int x, int y) const;
    void toggleFullscreen();
    struct Impl;
    std::unique_ptr<Impl> impl_;
    AppOptions options_;
    double interval_ = 1.0 / 60.0;
    bool animating_ = true;
    bool ending_ = false;
    int exitCode_ = 0;
    uint64_t frames_ = 0;
    uint64_t steps_ = 0;
};

}  // namespace engine
