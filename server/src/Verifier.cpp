/*
 * Decides pending runs by replaying them in the game and keeps the rank index in step. Each worker
 * thread runs loop(), which calls verifyOne() until nothing is pending and then sleeps until a
 * poke or half a second has passed. PostgreSQL is written first, then the index, then the
 * generation is raised for those waiting on a verdict. One more thread rebuilds the index when
 * asked to or after a reconnect. The threads share the flags, the counters and one mutex; each has
 * its own connections.
 */
#include "Verifier.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>

#include "Db.h"
#include "Index.h"
#include "Values.h"

extern char** environ;

namespace boards {

namespace {

std::atomic<uint64_t> g_fileCounter{0};

}  // namespace

ReplayVerdict replayRun(const GameCommand& game, const std::string& runText) {
    ReplayVerdict v;
    namespace fs = std::filesystem;
    // The counter keeps threads apart and the process id keeps processes apart that share one work
    // folder.
    const fs::path file = fs::path(game.workDir) / ("run-" + std::to_string(getpid()) + "-" +
                                                    std::to_string(g_fileCounter++) + ".json");
    {
        std::ofstream out(file, std::ios::binary);
        out << runText;
        if (!out) return v;
    }
    int pipeFds[2];
    // The flag keeps both ends out of started programs; the copy made on descriptor 1 does not
    // carry it, so the game can still write its verdict.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return v;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The game gets none of the service's sockets: a replay left running after the service
    // died must not hold its port.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    std::vector<std::string> args{game.program, "--headless", "--replay", file.string()};
    if (!game.dataDir.empty()) {
        args.push_back("--data");
        args.push_back(game.dataDir);
    }
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so args must be complete before this and stay
    // unchanged until the spawn. The same holds for envText below.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // No display and no sound device.
    std::vector<std::string> envText{"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "SDL_", 4) != 0) envText.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (std::string& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, game.program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The read end reports the end of output only when each write end is closed, this process's
    // copy included.
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        std::error_code ec;
        fs::remove(file, ec);
        return v;
    }
    // The verdict line, within the time allowed.
    std::string output;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(game.timeoutSeconds);
    bool timedOut = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{pipeFds[0], POLLIN, 0};
        // A timeout or an interrupted poll goes back to the top, where the deadline is checked
        // again.
        if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char buf[4096];
        const ssize_t n = read(pipeFds[0], buf, sizeof buf);
        if (n <= 0) break;
        // Output past the cap is still read but dropped, so that a talkative game does not block
        // on a full pipe.
        if (output.size() < 65536) output.append(buf, static_cast<size_t>(n));
    }
    close(pipeFds[0]);
    // Killed first, or the waitpid below would wait for the overdue game to end by itself.
    if (timedOut) kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    std::error_code ec;
    fs::remove(file, ec);
    // From here the run counts as decided: a timeout, a crash or missing verdict leaves `verified`
    // false and the run is rejected. The returns above leave `ran` false, and the run stays
    // pending.
    v.ran = true;
    if (timedOut) {
        v.reason = "the replay took longer than allowed";
        return v;
    }
    if (WIFSIGNALED(status)) {
        v.reason = "the replay ended by signal " + std::to_string(WTERMSIG(status));
        return v;
    }
    const nlohmann::json j = nlohmann::json::parse(output, nullptr, false);
    if (!j.is_object() || !j.contains("verified")) {
        v.reason = "the replay gave no verdict";
        return v;
    }
    // Both must agree: a claim of "verified" with a nonzero exit status is a refusal.
    v.verified = j.value("verified", false) && WEXITSTATUS(status) == 0;
    v.reason = j.value("reason", v.verified ? "" : "not verified");
    v.score = j.value("score", 0);
    v.won = j.value("result", "") == "win";
    return v;
}

Verifier::Verifier(std::string conninfo, RedisPlace redis, GameCommand game)
    : conninfo_(std::move(conninfo)), redis_(std::move(redis)), game_(std::move(game)) {}

Verifier::~Verifier() { stop(); }

void Verifier::start(int threads) {
    // Set before the threads start, or their loops would end at once.
    running_ = true;
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { loop(); });
    // The index's keeper: when Redis comes back after going away, it may lack the latest
    // writes (or everything): it is made again from PostgreSQL.
    threads_.emplace_back([this] {
        Db db(conninfo_);
        Index index(redis_);
        index.ping();
        // A negative result from rebuild() sets the flag again, so the next turn, about half a
        // second later, tries once more.
        while (running_) {
            // Also after a rebuild that failed (Redis still loading its file, say).
            if (index.ping() && (index.takeReconnected() || rebuildWanted_.load()))
                rebuildWanted_ = index.rebuild(db) < 0;
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait_for(lock, std::chrono::milliseconds(500), [&] { return !running_.load(); });
        }
    });
}

void Verifier::stop() {
    // Only the first call goes on, so the destructor may follow an explicit stop(). Joining waits
    // for replays under way, each up to its own timeout.
    if (!running_.exchange(false)) return;
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
}

void Verifier::poke() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++pokes_;
    }
    wake_.notify_all();
}

// Returns at once if the generation has already moved on since the caller read it.
uint64_t Verifier::waitForProgress(uint64_t seenGeneration, int ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait_for(lock, std::chrono::milliseconds(ms),
                   [&] { return generation_.load() != seenGeneration || !running_; });
    return generation_.load();
}

void Verifier::loop() {
    Db db(conninfo_);
    Index index(redis_);
    while (running_) {
        bool worked = false;
        // An exception leaving a thread's function would end the whole process; here it costs one
        // attempt.
        try {
            worked = verifyOne(db, index);
        } catch (const std::exception&) {
            worked = false;
        }
        if (worked) continue;
        // Nothing pending (or the store is away): wait for a new run, or look again soon.
        std::unique_lock<std::mutex> lock(mutex_);
        // The time limit also covers a run added between the empty query and this line, whose poke
        // is already counted in `seen`.
        const uint64_t seen = pokes_;
        wake_.wait_for(lock, std::chrono::milliseconds(500),
                       [&] { return pokes_ != seen || !running_; });
    }
}

// The oldest run not locked by another thread is taken, and its row stays locked during the whole
// replay. A refusal returns true as well, since the run was decided.
bool Verifier::verifyOne(Db& db, Index& index) {
    if (!db.exec("BEGIN").ok) return false;
    Rows pending = db.exec(
        "SELECT id, player, body, digest, name FROM runs WHERE status = 'pending' ORDER BY id "
        "LIMIT 1 "
        "FOR UPDATE SKIP LOCKED");
    if (!pending.ok || pending.size() == 0) {
        db.exec("ROLLBACK");
        return false;
    }
    const std::string id = pending.at(0, 0), player = pending.at(0, 1);
    const ReplayVerdict verdict = replayRun(game_, pending.at(0, 2));
    if (!verdict.ran) {
        // The game could not be started: the run waits for a verifier that can.
        db.exec("ROLLBACK");
        return false;
    }
    std::array<std::optional<int32_t>, BOARD_COUNT> values{};
    bool ok = true;
    const std::string name = pending.at(0, 4);
    if (verdict.verified) {
        // The player's name is the one its latest verified run was signed with.
        ok = db.exec(
                   "INSERT INTO players (key, name) VALUES ($1, $2) ON CONFLICT (key) DO UPDATE "
                   "SET name = EXCLUDED.name",
                   {player, name})
                 .ok;
        ok = ok &&
             db.exec(
                   "UPDATE runs SET status = 'verified', score = $2, won = $3, verified = now() "
                   "WHERE id = $1",
                   {id, std::to_string(verdict.score), verdict.won ? "true" : "false"})
                 .ok;
        // Comes after the update, so this run is among the rows. The write to players holds that
        // player's row until the commit, so at PostgreSQL's default isolation two runs of one
        // player are totalled one after the other.
        Rows mine = db.exec(
            "SELECT endless, level, speed, score, won FROM runs WHERE player = $1 AND status = "
            "'verified'",
            {player});
        ok = ok && mine.ok;
        std::vector<VerifiedRun> runs;
        for (size_t r = 0; ok && r < mine.size(); ++r)
            runs.push_back({mine.at(r, 0) == "t", std::stoi(mine.at(r, 1)),
                            std::stoi(mine.at(r, 2)), std::stoi(mine.at(r, 3)),
                            mine.at(r, 4) == "t"});
        values = boardValues(runs);
        // Values are worked out anew from all verified runs, not added to, so a repeated attempt
        // gives the same result.
        for (int b = 0; ok && b < BOARD_COUNT; ++b) {
            if (!values[b]) continue;
            ok = db.exec(
                       "INSERT INTO board_values (board, player, value) VALUES ($1, $2, $3) "
                       "ON CONFLICT (board, player) DO UPDATE SET value = EXCLUDED.value",
                       {boardName(b), player, std::to_string(*values[b])})
                     .ok;
        }
    } else {
        // A refused run leaves nothing behind but the note of its refusal.
        ok = db.exec(
                   "INSERT INTO rejections (run_id, player, digest, reason) VALUES ($1, $2, $3, "
                   "$4)",
                   {id, player, pending.at(0, 3), verdict.reason})
                 .ok &&
             db.exec("DELETE FROM runs WHERE id = $1", {id}).ok;
    }
    // After a failed write or commit the run is still pending and will be replayed.
    if (!ok || !db.exec("COMMIT").ok) {
        db.exec("ROLLBACK");
        return false;
    }
    // The index follows the store of record; a missed write (Redis away, or its primary
    // changing) is mended by a rebuild.
    if (verdict.verified) {
        bool written = index.setName(player, name);
        // setValue() stands before `written`, so one failed write does not skip the boards after
        // it.
        for (int b = 0; b < BOARD_COUNT; ++b)
            if (values[b]) written = index.setValue(boardName(b), player, *values[b]) && written;
        if (!written) wantRebuild();
    }
    {
        // Raised after the commit, so a waiter that wakes finds the verdict in the store, and
        // under the mutex, so it cannot slip between a waiter's check and its sleep.
        std::lock_guard<std::mutex> lock(mutex_);
        ++generation_;
    }
    done_.notify_all();
    return true;
}

}  // namespace boards
