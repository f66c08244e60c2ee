/*
 * Records a run between begin() and end() or, with a replay set, records nothing and compares
 * digests with the replayed run's. begin() fixes the step that later counts start from and the
 * random state; event() and check() then append to the one shared run, and bestStored() fills in
 * its outcome and saves it.
 */
#include "game/RunCapture.h"

#include "engine/core/Log.h"
#include "engine/platform/App.h"
#include "game/GameConstants.h"

RunCapture& RunCapture::instance() {
    static RunCapture capture;
    return capture;
}

uint64_t RunCapture::stepsNow() const {
    return active_ ? engine::App::instance().getTotalSteps() - startStep_ : 0;
}

void RunCapture::begin(bool endless, int level, int speed, bool aim,
                       const std::vector<int>& items) {
    engine::App& app = engine::App::instance();
    active_ = true;
    tooLong_ = false;
    startStep_ = app.getTotalSteps();
    lastCheck_ = 0;
    partedAt_ = 0;
    checksMet_ = 0;
    if (replay_) {
        // The replayed run's random draws, from its first step.
        engine::restoreRandom(replay_->random);
        return;
    }
    run_ = RunFile{};
    run_.build = RunFile::buildId();
    run_.endless = endless;
    run_.level = level;
    run_.speed = speed;
    run_.aim = aim;
    run_.items = items;
    run_.frameWidth = app.getFrameSize().width;
    run_.frameHeight = app.getFrameSize().height;
    if (binder_) {
        // The bound seed has to go in before the random state is read below, or the run would
        // record the state from before it.
        if (auto start = binder_()) {
            engine::restoreRandom({start->first, 0});
            run_.nonce = start->second;
        }
    }
    run_.random = engine::randomState();
}

void RunCapture::end() {
    active_ = false;
    run_.events.clear();
    // clear() alone keeps the capacity, which a long run can have grown to hold MAX_EVENTS
    // entries.
    run_.events.shrink_to_fit();
    run_.checks.clear();
}

bool RunCapture::checkDue() const {
    return active_ && stepsNow() >= lastCheck_ + RunFile::CHECK_EVERY;
}

void RunCapture::check(uint64_t hash) {
    if (!checkDue()) return;
    // A check taken late, at step 605, is recorded as 605 but sets lastCheck_ to 600, so the next
    // is due at 1200 and not at 1205.
    const uint64_t now = stepsNow();
    // On the multiple of the interval even when a pause held the field past it.
    lastCheck_ = now - now % RunFile::CHECK_EVERY;
    if (replay_) {
        const std::vector<RunFile::Check>& want = replay_->checks;
        // Nothing is compared after the first difference, so partedAt_ keeps the earliest step.
        if (partedAt_ != 0) return;
        // checksMet_ is also the index of the next check awaited; a digest taken before that
        // check's step changes nothing.
        if (checksMet_ < want.size() && want[checksMet_].step == now) {
            if (want[checksMet_].hash == hash)
                ++checksMet_;
            else
                partedAt_ = now;
        } else if (checksMet_ < want.size() && want[checksMet_].step < now) {
            partedAt_ = want[checksMet_].step;  // the run took a check this replay did not
        }
        return;
    }
    if (tooLong_) return;
    run_.checks.push_back({now, hash});
}

void RunCapture::event(RunFile::Kind kind, float value) {
    if (!active_ || replay_ || tooLong_) return;
    if (run_.events.size() >= RunFile::MAX_EVENTS) {
        engine::log("runs: this run has more than %zu events and will not be kept",
                    RunFile::MAX_EVENTS);
        // Makes later events, checks and saves return early, so the message is logged once per
        // run.
        tooLong_ = true;
        return;
    }
    run_.events.push_back({stepsNow(), kind, value});
}

void RunCapture::bestStored(int level, int speed, int score, bool won) {
    if (!active_ || replay_ || tooLong_ || saveDir_.empty()) return;
    const bool endless = level == ENDLESS_SCORE_LEVEL;
    // An endless score arrives under ENDLESS_SCORE_LEVEL, not the run's own level, so levels are
    // compared for classic runs alone.
    if (endless != run_.endless || (!endless && level != run_.level) || speed != run_.speed) return;
    const engine::Size frame = engine::App::instance().getFrameSize();
    if (frame.width != run_.frameWidth || frame.height != run_.frameHeight) {
        // The visible area changed under the run: it would not play again the same.
        engine::log("runs: the frame changed during the run; it is not kept");
        return;
    }
    run_.steps = stepsNow();
    // RunFile::parse() takes 1 to MAX_STEPS steps, so a run outside that range could not be loaded
    // again.
    if (run_.steps == 0 || run_.steps > RunFile::MAX_STEPS) return;
    run_.score = score;
    run_.won = won && !endless;
    run_.save(saveDir_);
}
