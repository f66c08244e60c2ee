// Verifier: a pool of threads that play each pending run again with the game itself
// (`tessellon --headless --replay FILE`, one process a run: a run that crashes the game
// takes only its own process). A run is taken inside a transaction (FOR UPDATE SKIP
// LOCKED) and its verdict, the run's new state and the player's board values are written
// in that same transaction: a service killed mid-verification leaves the run pending, to be
// verified after the restart, never lost and never counted twice.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Index.h"

namespace boards {

struct ReplayVerdict {
    bool ran = false;  // false: the game could not be started (nothing is decided then)
    bool verified = false;
    std::string reason;
    int score = 0;
    bool won = false;
};

struct GameCommand {
    std::string program;  // the game binary
    std::string dataDir;  // its data folder ("" : its own default)
    std::string workDir;  // where run files are written for it
    int timeoutSeconds = 120;
};

// Plays `runText` with the game; blocking.
ReplayVerdict replayRun(const GameCommand& game, const std::string& runText);

class Verifier {
public:
    Verifier(std::string conninfo, RedisPlace redis, GameCommand game);
    ~Verifier();
    void start(int threads);
    void stop();
    // A run was added: a thread wakes for it.
    void poke();
    // Waits until the verifier has finished a run after `seenGeneration`, or `ms` passed;
    // returns the current generation.
    uint64_t waitForProgress(uint64_t seenGeneration, int ms);
    uint64_t generation() const { return generation_.load(); }
    // The rank index is to be made again from PostgreSQL as soon as Redis answers.
    void wantRebuild() { rebuildWanted_ = true; }

private:
    void loop();
    // Takes one pending run and decides it; false when there was none.
    bool verifyOne(class Db& db, class Index& index);

    std::string conninfo_;
    RedisPlace redis_;
    GameCommand game_;
    std::vector<std::thread> threads_;
    std::atomic<bool> running_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::atomic<uint64_t> generation_{0};
    std::atomic<bool> rebuildWanted_{false};
    uint64_t pokes_ = 0;
};

}  // namespace boards
