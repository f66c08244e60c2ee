// monkey: random touches, drags, taps on random buttons, back keys and trips to the
// background over every screen and popup, for a number of events from a seed. Every popup
// that opens gets the back key as its first event one time in two, the win and game-over
// popups three times in four; now and then the monkey wins the classic level on the field at once
// (as its last brick breaking would) so that it meets the win popup too. After every frame the
// invariants must hold (Invariants.h: the game state, the balls, and a field never left
// dead or a won level lost afterwards); every so often, and at the end, the back key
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
#include "RunnerCommandLine.h"
#include "engine/core/Scene.h"
#include "engine/input/Script.h"
#include "engine/platform/App.h"
#include "game/GameConstants.h"
#include "game/GameManager.h"
#include "game/SceneIds.h"
#include "play/PlayScene.h"
#include "screens/PopupAll.h"
#include "screens/PopupConfirm.h"
#include "screens/PopupGetCoin.h"
#include "screens/PopupParent.h"
#include "screens/PopupSetting.h"

namespace fs = std::filesystem;

namespace {

constexpr unsigned WATCHDOG_SECONDS = 60;  // one event is a few frames: minutes mean a hang
constexpr int HOME_TRIES = 24;
constexpr int SETTLE_FRAMES = 80;  // a popup's close delay and slide, a screen's fade
constexpr int WIN_ONE_IN = 25;     // events on a running field between wins by hand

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
    // Back keys given to a popup as its first event, by the popup's kind; wins by hand.
    std::map<std::string, long> backOnPopup;
    long wins = 0;
    const engine::Node* lastPopup = nullptr;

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

engine::Node* findNamed(GameDriver& game, const char* name) {
    return engine::findNodeByPath(game.scene(), name);
}

// The popup drawn on top of the running scene, or nullptr.
PopupParent* topPopup(GameDriver& game) {
    PopupParent* top = nullptr;
    if (engine::Scene* s = game.scene()) {
        for (engine::Node* c : s->getChildren())
            if (auto* p = dynamic_cast<PopupParent*>(c)) top = p;
    }
    return top;
}

// What a popup is, by its class and, for the shared class, by the buttons its layout holds.
std::string popupKind(PopupParent* p) {
    if (dynamic_cast<PopupConfirm*>(p)) return "confirm";
    if (dynamic_cast<PopupSetting*>(p)) return "settings";
    if (dynamic_cast<PopupGetCoin*>(p)) return "coins";
    if (!dynamic_cast<PopupAll*>(p)) return "other";
    auto has = [&](const char* name) { return engine::findNodeByPath(p, name) != nullptr; };
    if (has("btn_nextlevel")) return "win";
    if (has("btn_replay")) return has("btn_resume") ? "pause" : "game over";
    return "help";
}

// The way home a player would take: close a popup (resume, or yes on a leave-the-level
// question), else the back-to-main button, else the back key.
bool goHome(GameDriver& game, Run& run) {
    for (int i = 0; i < HOME_TRIES; ++i) {
        if (engine::App::instance().isEnding()) return false;
        if (!game.inTransition() && game.sceneId() == SCENE_MAIN && !game.popupOpen()) return true;
        engine::Node* target = nullptr;
        if (game.popupOpen()) {
            target = game.sceneId() == SCENE_MAIN ? findNamed(game, "btn_resume")
                                                  : findNamed(game, "btn_yes");
            if (!target) target = findNamed(game, "btn_backtomain");
            if (!target) target = findNamed(game, "btn_resume");
        } else {
            target = findNamed(game, "btn_backtomain");
        }
        if (target && i % 3 != 2)
            game.tapNode(target);
        else
            game.back();
        game.step(SETTLE_FRAMES);
        run.frames += SETTLE_FRAMES;
    }
    return !game.inTransition() && game.sceneId() == SCENE_MAIN && !game.popupOpen();
}

}  // namespace

int main(int argc, char** argv) {
    long events = 200000, homeEvery = 2000;
    unsigned long long seed = 1;
    const int parsed = runner::parse(
        argc, argv,
        "usage: monkey [--events N] [--seed S] [--home-every K]\n"
        "  random input over every screen for N events (default 200000) from seed S\n"
        "  (default 1); the way home is checked every K events (default 2000, 0: only at\n"
        "  the end). SIGTERM or SIGINT ends the run after its event, with the summary.\n"
        "  exit status: 0 no failure, 1 a failure, 2 a wrong command line, 128 + N stopped\n"
        "  by signal N\n",
        {{"--events", runner::whole(events)},
         {"--seed", runner::seed(seed)},
         {"--home-every", runner::whole(homeEvery)}});
    if (parsed >= 0) return parsed;
    runner::catchStopSignals();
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

    long eventsRun = 0;
    for (currentEvent = 1; currentEvent <= events && !runner::stopSignal(); ++currentEvent) {
        ++eventsRun;
        alarm(WATCHDOG_SECONDS);
        ++run.eventsOnScene[game->sceneId()];
        if (game->popupOpen()) ++run.popupEvents;
        // A popup seen for the first time gets the back key one time in two; a win or
        // game-over popup, rarer, three times in four (its buttons get the rest).
        PopupParent* top = topPopup(*game);
        const bool freshPopup = top && top != run.lastPopup;
        run.lastPopup = top;
        PlayScene* field = PlayScene::running();
        const int what = run.pick(100);
        const std::string kind = freshPopup ? popupKind(top) : "";
        const bool result = kind == "win" || kind == "game over";
        if (freshPopup && run.pick(4) < (result ? 3 : 2)) {
            ++run.backOnPopup[kind];
            game->back();
        } else if (!top && field && !game->inTransition() && !field->getBalls().empty() &&
                   GameManager::sharedGameManager()->session().getModeGame() == MODE_CLASSIC &&
                   field->getHeldBalls().size() < field->getBalls().size() &&
                   run.pick(WIN_ONE_IN) == 0) {
            // A ball in flight on a classic level: it is won at once, as by its last brick.
            // (An endless layout is not: its count of bricks left would be wrong.)
            ++run.wins;
            field->results().GameWin();
        } else if (what < 35) {
            const auto buttons = game->pressableButtons();
            if (!buttons.empty())
                game->tapNode(
                    buttons[static_cast<size_t>(run.pick(static_cast<int>(buttons.size())))]);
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
            if (!goHome(*game, run) && !engine::App::instance().isEnding())
                run.fail("no way back to the main menu");
        }
    }
    alarm(WATCHDOG_SECONDS);
    ++run.homings;
    if (!goHome(*game, run)) run.fail("no way back to the main menu at the end");
    alarm(0);

    std::printf(
        "monkey: %ld events, seed %llu, %ld frames (%.1f simulated minutes), %ld homings, %ld "
        "quits, "
        "%ld events with a popup open, %ld play frames checked, %ld failures\n",
        eventsRun, seed, run.frames, double(run.frames) / 3600.0, run.homings, run.quits,
        run.popupEvents, run.invariants.playFramesChecked(), run.failures);
    std::printf(
        "monkey: %ld levels cleared by hand, %ld fields found dead; back key as a popup's first "
        "event:",
        run.wins, run.invariants.deadFields());
    for (const auto& [kind, n] : run.backOnPopup) std::printf(" %s=%ld", kind.c_str(), n);
    std::printf("\n");
    std::printf("monkey: events per scene id:");
    for (const auto& [id, n] : run.eventsOnScene) std::printf(" %d=%ld", id, n);
    std::printf("\n");
    game.reset();
    std::error_code ec;
    fs::remove_all(save, ec);
    if (const int sig = runner::stopSignal())
        std::printf("monkey: stopped by signal %d after %ld of %ld events\n", sig, eventsRun,
                    events);
    return runner::exitStatus(run.failures != 0);
}
