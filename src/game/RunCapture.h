// RunCapture: keeps the run being played (RunFile) and, when a score is stored as the new
// best of its level and speed, writes that run beside the saved progress. Reading the
// random source and the step count draws nothing and changes nothing of play.
//
// In a replay (--replay) it keeps nothing: the start of the field puts the random source
// back where the replayed run says, and RunReplay feeds the field its events.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/RunFile.h"

class RunCapture {
public:
    static RunCapture& instance();

    // The play field entered: a new run starts now.
    void begin(bool endless, int level, int speed, bool aim, const std::vector<int>& items);
    // The play field left: the run, unless it was kept, is forgotten.
    void end();
    bool active() const { return active_; }
    // Steps since the run began (0 when none runs).
    uint64_t stepsNow() const;

    // What the field heard.
    void event(RunFile::Kind kind, float value = 0.0f);
    // Whether the field should give its state's digest now (every RunFile::CHECK_EVERY
    // steps), and the digest: kept in the run, or, in a replay, compared with the run's.
    bool checkDue() const;
    void check(uint64_t hash);
    // In a replay: the first step whose digest differed from the run's (0: none so far), and
    // how many of the run's checks were met.
    uint64_t partedAt() const { return partedAt_; }
    size_t checksMet() const { return checksMet_; }

    // A score was stored as the best of `level` (ENDLESS_SCORE_LEVEL for endless) at `speed`.
    void bestStored(int level, int speed, int score, bool won);

    // The folder the runs go into ("" : none are written, as in tests of other things).
    void setSaveDir(const std::string& dir) { saveDir_ = dir; }

    // With the boards configured: gives each new run its random start (seed, nonce) drawn
    // from the player's key; nullopt leaves the random source as it is (no key).
    using Binder = std::function<std::optional<std::pair<uint64_t, std::string>>()>;
    void setBinder(Binder binder) { binder_ = std::move(binder); }

    // The run being replayed instead of recorded.
    void setReplay(std::optional<RunFile> run) { replay_ = std::move(run); }
    const std::optional<RunFile>& replay() const { return replay_; }

private:
    bool active_ = false;
    bool tooLong_ = false;
    uint64_t startStep_ = 0;
    uint64_t lastCheck_ = 0;
    uint64_t partedAt_ = 0;
    size_t checksMet_ = 0;
    RunFile run_;
    std::string saveDir_;
    std::optional<RunFile> replay_;
    Binder binder_;
};
