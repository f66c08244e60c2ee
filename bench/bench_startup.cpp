// Start-up and memory of the real game, windowed (run it under Xvfb: `xvfb-run -a
// build/release/bench_startup`). Measures, from process start:
//  - the first presented frame (the logo), target <= 300 ms;
//  - the main menu: when it is built and its fade through white starts, and its first
//    presented frame (the fade hands over at its middle, 0.25 s later): the logo's second
//    and the fade's first half come before it by design, so it is reported for the
//    record, with the time the game itself takes on top of them;
// then walks every screen and popup and reports the resident memory, target <= 100 MB.
// A frame hook runs at the start of each frame, so frame N has been presented when the hook
// of frame N + 1 runs.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "WalkHelpers.h"
#include "app/AppDelegate.h"
#include "app/SceneHandler.h"
#include "engine/platform/App.h"
#include "game/GameConstants.h"
#include "game/GameManager.h"
#include "game/SceneIds.h"
#include "play/PlayScene.h"
#include "screens/MainScene.h"

namespace {

using bench_walk::closePopups;
using bench_walk::playLayer;
using bench_walk::runningSceneHolds;

using Clock = std::chrono::steady_clock;

// Milliseconds since the process started (from /proc; the kernel counts in clock ticks, so
// this is good to about 10 ms), or -1 when it cannot be read.
double msSinceProcessStart() {
    std::ifstream in("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    // Field 3 (state) comes first after the name; the start time is field 22.
    for (int i = 3; i < 22 && rest >> field;) ++i;
    unsigned long long startTicks = 0;
    if (!(rest >> startTicks)) return -1;
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowMs = now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
    return nowMs - startTicks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long residentKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
    }
    return -1;
}

}  // namespace

int main() {
    const Clock::time_point mainStart = Clock::now();
    const double preMainMs = msSinceProcessStart();

    const std::filesystem::path save = bench_walk::configureWindowedWalk("startup");
    engine::App& app = engine::App::instance();

    auto sinceStart = [&] {
        return preMainMs +
               std::chrono::duration<double, std::milli>(Clock::now() - mainStart).count();
    };

    double firstFrameMs = -1, fadeStartMs = -1, mainMenuMs = -1;
    long rssAfterWalkKb = -1;
    int hookCalls = 0;

    // The walk: each step runs once, `frames` frames after the previous one.
    struct Step {
        int frames;
        std::function<void()> run;
    };
    GameManager* gm = nullptr;
    auto popup = [&](int id) {
        return [&, id] {
            closePopups();
            engine::Node* owner = playLayer();
            SceneHandler::sharedSceneHandler()->runPopupWithID(owner, id);
        };
    };
    const std::vector<Step> walk = {
        {30,
         [&] {
             gm->session().setModeGame(MODE_CLASSIC);
             gm->goMapLevel();
         }},
        {60,
         [&] {
             gm->session().setLevelPlaying(1);
             gm->goChoiceItem();
         }},
        {60, [&] { gm->goPlay(); }},
        {90,
         [&] {
             gm->goPause(playLayer());
             popup(POPUP_PAUSE)();
         }},
        {70, popup(POPUP_SETTING)},
        {70, popup(POPUP_GET_COIN)},
        {70, popup(POPUP_HELP)},
        {70, popup(POPUP_CONFIRM_MAIN_MENU)},
        {70, popup(POPUP_CONFIRM_RESTART)},
        {70, popup(POPUP_GAME_WIN)},
        {70, popup(POPUP_GAME_OVER)},
        {70,
         [&] {
             closePopups();
             gm->session().setModeGame(MODE_ENDLESS);
             gm->goPlay();
         }},
        {90, [&] { gm->goMainMenu(); }},
        {60,
         [&] { SceneHandler::sharedSceneHandler()->runPopupWithID(nullptr, POPUP_CONFIRM_QUIT); }},
        {70,
         [&] {
             rssAfterWalkKb = residentKb("VmRSS:");
             app.end();
         }},
    };
    size_t nextStep = 0;
    int framesToNext = 0;

    app.addFrameHook([&] {
        ++hookCalls;
        if (hookCalls == 2) firstFrameMs = sinceStart();  // frame 1 has been presented
        if (fadeStartMs < 0 && app.isInTransition()) fadeStartMs = sinceStart();
        if (mainMenuMs < 0) {
            // The fade hands over at its middle, inside a frame's steps: when the hook sees
            // the menu running, the frame before has drawn it.
            if (!runningSceneHolds<MainScene>()) return;
            mainMenuMs = sinceStart();
            gm = GameManager::sharedGameManager();
            framesToNext = walk[0].frames;
            return;
        }
        if (nextStep < walk.size() && --framesToNext <= 0) {
            walk[nextStep].run();
            ++nextStep;
            if (nextStep < walk.size()) framesToNext = walk[nextStep].frames;
        }
    });

    AppDelegate delegate;
    const int code = app.run(delegate);

    std::printf("pre-main (process start to main, +-10 ms): %8.1f ms\n", preMainMs);
    std::printf("first presented frame:                       %8.1f ms   (target <= 300)\n",
                firstFrameMs);
    std::printf("main menu built, its fade starts:            %8.1f ms\n", fadeStartMs);
    std::printf(
        "main menu's first presented frame:           %8.1f ms   (%.0f ms beyond the first frame, "
        "the logo's 1 s and half the fade)\n",
        mainMenuMs, mainMenuMs - firstFrameMs - 1250.0);
    std::printf("resident memory after every screen:          %8.1f MB   (target <= 100)\n",
                rssAfterWalkKb / 1024.0);
    std::printf("peak resident memory:                        %8.1f MB\n",
                residentKb("VmHWM:") / 1024.0);
    std::filesystem::remove_all(save);
    return code;
}
