// Hitches of the real game, windowed (run it under Xvfb: `xvfb-run -a
// build/release/bench_hitches`). Walks the logo, the main menu, the level map, the item
// choice, the start of levels 1 and 23 and a few popups as a player would, and prints the
// longest frame of each part of the walk as the player sees it: the time from one present
// to the next (the calls that hand a frame to the display are stamped, as the outside
// present stamp does, so the two agree). A smooth game stays near 16.7 ms; the target is
// that no frame of a level start, a scene change or a popup takes longer than 33 ms (two
// display frames).
//
// `--frames` prints every frame above 20 ms with its part of the walk.
//
// `--script FILE` walks a script instead (the language of `tessellon --script`), each of its
// lines that acts (a tap, a key) starting a part, so that the walks timed from outside the
// game (bench/outside/walk.txt, and level23.txt with `--level 23`) are timed here over the
// same moments.
#include <SDL.h>
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "WalkHelpers.h"
#include "app/AppDelegate.h"
#include "app/SceneHandler.h"
#include "engine/input/Script.h"
#include "engine/platform/App.h"
#include "game/GameConstants.h"
#include "game/GameManager.h"
#include "game/GameOptions.h"
#include "game/SceneIds.h"
#include "play/PlayScene.h"
#include "screens/MainScene.h"

namespace {

using bench_walk::closePopups;
using bench_walk::playLayer;
using bench_walk::runningSceneHolds;

using Clock = std::chrono::steady_clock;

constexpr double kTargetMs = 33.0;
constexpr double kReportAboveMs = 20.0;

struct Part {
    std::string name;
    double longestMs = 0;
    double mostWorkMs = 0;  // the main thread's CPU in a frame before its present, at most
    int frames = 0;
    bool judged = true;  // held to the target
};

// Called after every present with its time.
std::function<void(Clock::time_point)> onPresent;

// The main thread's CPU time so far: the work in a frame whatever the machine's load.
double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double seconds(Clock::time_point t) {
    return std::chrono::duration<double>(t.time_since_epoch()).count();
}

void presented() {
    if (onPresent) onPresent(Clock::now());
}

template <typename Fn>
Fn realSdl(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// The game's presents, stamped on their way to SDL.
extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
    static const auto real = realSdl<void (*)(SDL_Renderer*)>("SDL_RenderPresent");
    real(renderer);
    presented();
}

extern "C" int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int n) {
    static const auto real =
        realSdl<int (*)(SDL_Window*, const SDL_Rect*, int)>("SDL_UpdateWindowSurfaceRects");
    const int r = real(window, rects, n);
    presented();
    return r;
}

namespace {

// The lines of a text file, numbered from 1 (index 0 is empty).
std::vector<std::string> linesOf(const std::string& file) {
    std::vector<std::string> lines(1);
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

int main(int argc, char** argv) {
    bool listFrames = false;
    std::string scriptFile;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0) {
            listFrames = true;
        } else if (std::strcmp(argv[i], "--script") == 0 && i + 1 < argc) {
            scriptFile = argv[++i];
        } else if (std::strcmp(argv[i], "--level") == 0 && i + 1 < argc) {
            GameOptions::instance().startLevel = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: bench_hitches [--frames] [--script FILE [--level N]]\n");
            return 2;
        }
    }
    const std::filesystem::path save = bench_walk::configureWindowedWalk("hitches");
    engine::App& app = engine::App::instance();
    engine::ScriptRunner script;
    if (!scriptFile.empty() && !script.load(scriptFile)) {
        std::fprintf(stderr, "%s\n", script.error().c_str());
        return 2;
    }

    // The walk: each step starts a part and runs `frames` frames after the previous one.
    struct Step {
        int frames;
        const char* part;
        std::function<void()> run;
    };
    GameManager* gm = nullptr;
    auto popup = [&](int id) {
        return [&, id] {
            closePopups();
            SceneHandler::sharedSceneHandler()->runPopupWithID(playLayer(), id);
        };
    };
    const std::vector<Step> walk = {
        {60, "main menu -> map",
         [&] {
             gm->session().setModeGame(MODE_CLASSIC);
             gm->goMapLevel();
         }},
        {60, "map -> item choice",
         [&] {
             gm->session().setLevelPlaying(1);
             gm->goChoiceItem();
         }},
        {60, "level 1 start", [&] { gm->goPlay(); }},
        {90, "pause popup",
         [&] {
             gm->goPause(playLayer());
             popup(POPUP_PAUSE)();
         }},
        {40, "settings popup", popup(POPUP_SETTING)},
        {40, "game-win popup", popup(POPUP_GAME_WIN)},
        {40, "level 1 -> map",
         [&] {
             closePopups();
             gm->goMapLevel();
         }},
        {60, "map -> item choice",
         [&] {
             gm->session().setLevelPlaying(23);
             gm->goChoiceItem();
         }},
        {60, "level 23 start", [&] { gm->goPlay(); }},
        {90, "level 23 -> main menu", [&] { gm->goMainMenu(); }},
        {60, "end", [&] { app.end(); }},
    };

    std::vector<Part> parts;
    parts.push_back({"first frames (start-up, not judged)", 0, 0, false});
    size_t nextStep = 0;
    int framesToNext = 0;
    int hookCalls = 0;
    int presents = 0;
    Clock::time_point last;
    double lastCpu = 0;
    double frameStartCpu = 0;

    // The interval that ended with this present belongs to the part that was running.
    onPresent = [&](Clock::time_point now) {
        ++presents;
        const double cpu = threadCpuMs();
        if (presents > 1) {
            const double ms = std::chrono::duration<double, std::milli>(now - last).count();
            Part& part = parts.back();
            part.longestMs = std::max(part.longestMs, ms);
            // The work that delays a present is the frame's own before it; what the frame
            // before did after its present (its spare time) came out of the sleep.
            const double work = cpu - frameStartCpu;
            part.mostWorkMs = std::max(part.mostWorkMs, work);
            ++part.frames;
            if (listFrames && ms > kReportAboveMs) {
                // The clock's own seconds too, to find the frame in a profile taken with
                // `perf record -k CLOCK_MONOTONIC`.
                std::printf(
                    "  present %d (%s): %.1f ms, main thread's CPU %.1f ms (%.1f before "
                    "its present)  [%.6f %.6f]\n",
                    presents, part.name.c_str(), ms, cpu - lastCpu, work, seconds(last),
                    seconds(now));
            }
        }
        last = now;
        lastCpu = cpu;
    };

    // First of the frame's hooks (before the script's taps): the frame's work starts here.
    app.addFrameHook([&] { frameStartCpu = threadCpuMs(); });
    if (!scriptFile.empty()) {
        // Each line that acts starts a part, named by the line.
        const std::vector<std::string> lines = linesOf(scriptFile);
        script.setOnCommand([&parts, lines](int line, const std::string& verb) {
            if (verb == "wait" || verb == "quit" || verb == "expect" || verb == "waitfor") return;
            const std::string text =
                line > 0 && size_t(line) < lines.size() ? lines[size_t(line)] : verb;
            parts.push_back({"line " + std::to_string(line) + ": " + text, 0, 0, true});
        });
        script.install();
    }
    app.addFrameHook([&] {
        ++hookCalls;
        if (hookCalls == 2)
            parts.push_back({scriptFile.empty() || GameOptions::instance().startLevel == 0
                                 ? "logo and fade to the main menu"
                                 : "logo and fade to the level",
                             0, 0, true});
        if (!scriptFile.empty()) return;
        if (!gm) {
            if (!runningSceneHolds<MainScene>()) return;
            gm = GameManager::sharedGameManager();
            parts.push_back({"main menu", 0, 0, true});
            framesToNext = walk[0].frames;
            return;
        }
        if (nextStep < walk.size() && --framesToNext <= 0) {
            parts.push_back({walk[nextStep].part, 0, 0, true});
            const Clock::time_point t0 = Clock::now();
            walk[nextStep].run();
            if (listFrames)
                std::printf("  %s: the step itself %.1f ms\n", walk[nextStep].part,
                            std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            ++nextStep;
            if (nextStep < walk.size()) framesToNext = walk[nextStep].frames;
        }
    });

    AppDelegate delegate;
    const int code = app.run(delegate);
    onPresent = nullptr;

    double worst = 0;
    std::printf(
        "longest frame of each part of the walk (target <= %.0f ms), and the most CPU a "
        "frame of it took before its present:\n",
        kTargetMs);
    for (const Part& p : parts) {
        if (p.frames == 0 || p.name == "end") continue;
        std::printf("  %-36s %7.1f ms  (%d frames; CPU %4.1f ms)%s\n", p.name.c_str(), p.longestMs,
                    p.frames, p.mostWorkMs, p.judged && p.longestMs > kTargetMs ? "  over" : "");
        if (p.judged) worst = std::max(worst, p.longestMs);
    }
    std::printf("longest frame of the walk:           %7.1f ms   (target <= %.0f)\n", worst,
                kTargetMs);
    std::filesystem::remove_all(save);
    return code;
}
