/*
 * Judges a recorded run by feeding its events into the live field and comparing the outcome with
 * the run's claims. The hook that install registers calls frame, which tests for a verdict first
 * and delivers due events last, so nothing is delivered once a result stands. RunCapture supplies
 * the run and the step count, while next_ marks the first undelivered event. finish prints the
 * verdict and ends the app; refuse prints one and leaves the exit to its caller.
 */
#include "play/RunReplay.h"

#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/input/Input.h"
#include "engine/platform/App.h"
#include "game/GameManager.h"
#include "game/RunCapture.h"
#include "play/PlayScene.h"
#include "powerups/ItemKinds.h"
#include "screens/ChoiceItem.h"

bool RunReplay::playable(const RunFile& run, std::string& why) {
    if (run.build != RunFile::buildId()) {
        why = "the run was played on " + run.build + ", this is " + RunFile::buildId();
        return false;
    }
    if (run.items.size() > static_cast<size_t>(ChoiceItem::kSlots)) {
        why = "more starting items than the item choice has slots";
        return false;
    }
    // Empty slots are skipped before the set is consulted, so ITEM_NONE may repeat while a real
    // kind may not: 12, -1, 12 is refused at the second 12.
    std::set<int> seen;
    for (int kind : run.items) {
        if (kind == ITEM_NONE) continue;
        const powerups::ItemKindRow* row = powerups::findItemKind(kind);
        if (!row || row->offerIndex < 0 || !seen.insert(kind).second) {
            why = "a starting item the item choice does not sell: " + std::to_string(kind);
            return false;
        }
    }
    return true;
}

void RunReplay::install() {
    static RunReplay replay;
    // Resets next_, started_ and done_; the static storage lets the hook use the object after
    // install returns.
    replay = RunReplay{};
    engine::App::instance().addFrameHook([] { replay.frame(); });
}

// The touch is a local whose address goes to the handlers, so it is valid only during the call. It
// carries just the event's x value, with y left at 0.
void RunReplay::deliver(PlayScene& scene, const RunFile::Event& e) {
    // The field's own handlers, as its touch listener and the popups call them.
    engine::Touch touch({0, 0}, {0, 0}, {e.value, 0});
    switch (e.kind) {
        case RunFile::Kind::Began:
            scene.onTouchBegan(&touch);
            break;
        case RunFile::Kind::Moved:
            scene.onTouchMoved(&touch);
            break;
        case RunFile::Kind::Ended:
            scene.onTouchEnded(&touch);
            break;
        case RunFile::Kind::Cancelled:
            scene.onTouchCancelled();
            break;
        case RunFile::Kind::Pointer:
            scene.pointerMovedTo(e.value);
            break;
        case RunFile::Kind::Paused:
            GameManager::sharedGameManager()->goPause(&scene);
            break;
        case RunFile::Kind::Resumed:
            GameManager::sharedGameManager()->goResume(&scene);
            break;
    }
}

void RunReplay::frame() {
    if (done_) return;
    RunCapture& capture = RunCapture::instance();
    const RunFile& run = *capture.replay();
    PlayScene* scene = PlayScene::running();
    if (!capture.active() || !scene) {
        // Before the field has opened, a missing scene means waiting, up to and including frame
        // 2000; afterwards it means failure.
        if (started_)
            finish(false, "the field closed before the run ended", "running", 0, 0);
        else if (engine::App::instance().getTotalFrames() > MAX_FRAMES_TO_FIELD)
            finish(false, "the field did not open", "running", 0, 0);
        return;
    }
    started_ = true;
    const uint64_t now = capture.stepsNow();
    const PlayScene::Stats& stats = scene->results().getStats();
    const bool decided = std::strcmp(stats.result, "running") != 0;
    // Zero means no divergence. This comes ahead of the result test, so a run that drifted fails
    // even if it ends with the claimed score.
    if (capture.partedAt() != 0) {
        finish(
            false,
            "the field's state parted from the run's at step " + std::to_string(capture.partedAt()),
            stats.result, scene->results().getScore(), now);
        return;
    }
    if (decided) {
        const bool won = std::strcmp(stats.result, "win") == 0;
        // The first mismatch found becomes the reason, and an empty reason is what counts as
        // verified.
        std::string reason;
        if (now != run.steps)
            reason = "the result came at step " + std::to_string(now) + ", not " +
                     std::to_string(run.steps);
        else if (won != run.won)
            reason = std::string("the run was ") + stats.result + ", not as claimed";
        else if (scene->results().getScore() != run.score)
            reason = "the score reached is " + std::to_string(scene->results().getScore()) +
                     ", not " + std::to_string(run.score);
        else if (next_ != run.events.size())
            reason = "events remain after the result";
        else if (capture.checksMet() != run.checks.size())
            reason = "the replay met " + std::to_string(capture.checksMet()) + " of the run's " +
                     std::to_string(run.checks.size()) + " state checks";
        finish(reason.empty(), reason, stats.result, scene->results().getScore(), now);
        return;
    }
    // A result at exactly run.steps has already been handled above, so reaching this step
    // undecided is a failure.
    if (now >= run.steps) {
        finish(false, "no result by the step the run claims", "running",
               scene->results().getScore(), now);
        return;
    }
    // Relies on events being stored in ascending step order. With steps 10, 10, 12 and now at 10,
    // two are delivered and next_ stops at the third.
    while (next_ < run.events.size() && run.events[next_].step <= now)
        deliver(*scene, run.events[next_++]);
}

namespace {

void printVerdict(bool verified, const std::string& reason, const char* result, int score,
                  uint64_t steps) {
    // The ordered type keeps keys in insertion order, where plain json would sort them.
    nlohmann::ordered_json j;
    j["verified"] = verified;
    if (!verified) j["reason"] = reason;
    j["result"] = result;
    j["score"] = score;
    j["steps"] = steps;
    std::printf("%s\n", j.dump().c_str());
    std::fflush(stdout);
}

}  // namespace

int RunReplay::refuse(const std::string& reason) {
    printVerdict(false, reason, "running", 0, 0);
    return EXIT_NOT_VERIFIED;
}

void RunReplay::finish(bool verified, const std::string& reason, const char* result, int score,
                       uint64_t steps) {
    done_ = true;
    printVerdict(verified, reason, result, score, steps);
    engine::App& app = engine::App::instance();
    // Set before end so that the code is in place when the app shuts down.
    app.setExitCode(verified ? 0 : EXIT_NOT_VERIFIED);
    app.end();
}
