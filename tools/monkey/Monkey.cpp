// monkey: random touches, drags, taps on random buttons, back keys and trips to the
// background over every screen and popup, for a number of events from a seed. After every
// event the game state must hold (coins never negative, the unlocked level rising by at
// most one at a time, the speed level 1 to 4); every so often, and at the end, the back key
// and the visible buttons must lead back to the main menu. A crash ends the run (the
// sanitizer build reports it); an event that does not return within the watchdog's time
// is a hang. The quit button really quits: the game is then started again on the same save.
//
//   monkey [--events N] [--seed S] [--home-every K]      exit status 0: no failure
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "GameDriver.h"
#include "Invariants.h"
#include "game/GameManager.h"
#include "game/SceneIds.h"
#include "engine/App.h"
#include "engine/Scene.h"
#include "engine/Script.h"

namespace fs = std::filesystem;

namespace {

constexpr unsigned WATCHDOG_SECONDS = 60;  // one event is a few frames: minutes mean a hang
constexpr int HOME_TRIES = 24;
constexpr int SETTLE_FRAMES = 80;          // a popup's close delay and slide, a screen's fade

long currentEvent = 0;

void onHang(int) {
    char text[96];
    const int n = std::snprintf(text, sizeof text, "monkey: hang at event %ld\n", currentEvent);
    [[maybe_unused]] ssize_t w = ::write(2, text, static_cast<size_t>(n));
    std::_Exit(4);
}

struct Run {
    std::mt19937_64 rng;
    long failures = 0, frames = 0, homings = 0, quits = 0;
    std::map<int, long> eventsOnScene;
    long popupEvents = 0;

    int pick(int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); }
    float uniform(float lo, float hi) { return lo + (hi - lo) * float(rng() % 100000) / 100000.0f; }

    void fail(const char* what) {
        std::fprintf(stderr, "monkey: event %ld: %s\n", currentEvent, what);
        ++failures;
    }

    Invariants invariants;
    std::vector<std::string> broken;
    // After every frame.
    void checkFrame() {
        invariants.check(broken);
        for (const std::string& line : broken) fail(line.c_str());
        broken.clear();
    }
};

engine::Node* findNamed(GameDriver& game, const char* name) { return engine::findNodeByPath(game.scene(), name); }

// The way home a player would take: close a popup (resume, or yes on a leave-the-level
// question), else the back-to-main button, else the back key.
bool goHome(GameDriver& game, Run& run) {
    for (int i = 0; i < HOME_TRIES; ++i) {
        if (engine::App::instance().isEnding()) return false;
        if (!game.inTransition() && game.sceneId() == SCENE_MAIN && !game.popupOpen()) return true;
        engine::Node* target = nullptr;
        if (game.popupOpen()) {
            target = game.sceneId() == SCENE_MAIN ? findNamed(game, "btn_resume") : findNamed(game, "btn_yes");
            if (!target) target = findNamed(game, "btn_backtomain");
            if (!target) target = findNamed(game, "btn_resume");
        } else {
            target = findNamed(game, "btn_backtomain");
        }
        if (target && i % 3 != 2) game.tapNode(target);
        else game.back();
        game.step(SETTLE_FRAMES);
        run.frames += SETTLE_FRAMES;
    }
    return !game.inTransition() && game.sceneId() == SCENE_MAIN && !game.popupOpen();
}

}  // namespace

int main(int argc, char** argv) {
    long events = 200000, homeEvery = 2000;
    uint64_t seed = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--events") events = std::atol(argv[i + 1]);
        else if (a == "--seed") seed = std::strtoull(argv[i + 1], nullptr, 10);
        else if (a == "--home-every") homeEvery = std::atol(argv[i + 1]);
    }
    std::string save = (fs::temp_directory_path() / "tessellon-monkey-XXXXXX").string();
    if (!mkdtemp(save.data())) return 3;
    signal(SIGALRM, onHang);

    Run run;
    run.rng.seed(seed);
    DriverOptions o;
    o.saveDir = save;
    o.seed = seed;
    auto game = std::make_unique<GameDriver>(o);
    game->step(100);
    const engine::Vec2 design = {768, 1024};

    for (currentEvent = 1; currentEvent <= events; ++currentEvent) {
        alarm(WATCHDOG_SECONDS);
        ++run.eventsOnScene[game->sceneId()];
        if (game->popupOpen()) ++run.popupEvents;
        const int what = run.pick(100);
        if (what < 35) {
            const auto buttons = game->pressableButtons();
            if (!buttons.empty()) game->tapNode(buttons[static_cast<size_t>(run.pick(static_cast<int>(buttons.size())))]);
        } else if (what < 55) {
            game->tap({run.uniform(0, design.x), run.uniform(0, design.y)});
        } else if (what < 70) {
            const int moves = 1 + run.pick(20);
            game->drag({run.uniform(0, design.x), run.uniform(0, design.y)},
                       {run.uniform(0, design.x), run.uniform(0, design.y)}, moves);
            run.frames += moves;
        } else if (what < 80) {
            game->back();
        } else if (what < 81) {
            game->step(1);
            engine::App::instance().enterBackground();
            game->step(1 + run.pick(30));
            engine::App::instance().enterForeground();
        }
        const int wait = 1 + run.pick(what >= 81 ? 60 : 10);
        for (int f = 0; f < wait && !engine::App::instance().isEnding(); ++f) {
            game->step(1);
            run.checkFrame();
        }
        run.frames += wait;

        if (engine::App::instance().isEnding()) {
            // The quit button: the game is started again on the same save folder.
            ++run.quits;
            game.reset();
            o.seed = run.rng();
            game = std::make_unique<GameDriver>(o);
            game->step(100);
            continue;
        }
        if (homeEvery > 0 && currentEvent % homeEvery == 0) {
            ++run.homings;
            if (!goHome(*game, run) && !engine::App::instance().isEnding()) run.fail("no way back to the main menu");
        }
    }
    alarm(WATCHDOG_SECONDS);
    ++run.homings;
    if (!goHome(*game, run)) run.fail("no way back to the main menu at the end");
    alarm(0);

    std::printf("monkey: %ld events, seed %llu, %ld frames (%.1f simulated minutes), %ld homings, %ld quits, "
                "%ld events with a popup open, %ld play frames checked, %ld failures\n",
                events, static_cast<unsigned long long>(seed), run.frames, double(run.frames) / 3600.0, run.homings,
                run.quits, run.popupEvents, run.invariants.playFramesChecked(), run.failures);
    std::printf("monkey: events per scene id:");
    for (const auto& [id, n] : run.eventsOnScene) std::printf(" %d=%ld", id, n);
    std::printf("\n");
    game.reset();
    std::error_code ec;
    fs::remove_all(save, ec);
    return run.failures == 0 ? 0 : 1;
}
