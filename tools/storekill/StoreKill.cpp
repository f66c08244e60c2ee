// storekill: runs the game in a child process that writes progress (through its screens:
// purchases, settings, the theme; and through the game state as the end of a level does),
// kills it with SIGKILL at a random moment, then checks that the store holds, for every
// key, what the last completed write said (or the write under way, when the kill landed
// inside it). The child tells each write before and after it on a pipe.
//
// With --two-games, each run also starts a second game on the same save folder while the
// first one plays: it must refuse to start (the save folder's lock) and write nothing; and
// after the kill -9 the folder must be free again for the next game.
//
// In one run of three another connection holds the store file while the game starts; with
// --two-games, in one run of three a game is first tried with something that is no lock
// file at the lock's path (it must refuse to start).
//
//   storekill [--runs N] [--dir DIR] [--seed S] [--two-games]   (--help for the rest)
//                                                 exit status 0: no lost or wrong value
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>

#include "GameDriver.h"
#include "LoggedStore.h"
#include "RunnerCommandLine.h"
#include "engine/core/Log.h"
#include "engine/platform/App.h"
#include "engine/store/Store.h"
#include "game/GameManager.h"

namespace fs = std::filesystem;

namespace {

constexpr int MAX_LEVEL = 10;
constexpr int CHILD_ACTIONS = 100000;  // far more than any run lives

// The child: the game, played and written to until it is killed.
[[noreturn]] void childMain(const std::string& dir, uint64_t seed, int fd) {
    // As the program does before anything else: one save folder, one game.
    engine::SaveFolderLock lock;
    const engine::SaveFolderLock::Result claim = lock.take(dir);
    if (claim == engine::SaveFolderLock::Result::InUse ||
        claim == engine::SaveFolderLock::Result::Refused)
        std::_Exit(engine::SaveFolderLock::EXIT_IN_USE);
    DriverOptions o;
    o.saveDir = dir;
    o.seed = seed;
    o.beforeStart = [&] {
        engine::App::instance().setStore(
            std::make_unique<LoggedStore>(engine::openSqliteStore(dir), fd));
    };
    GameDriver game(o);
    std::mt19937_64 rng(seed);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); };
    game.step(90);
    for (int i = 0; i < CHILD_ACTIONS; ++i) {
        const int what = pick(10);
        if (what < 4) {
            const auto buttons = game.pressableButtons();
            if (!buttons.empty())
                game.tapNode(buttons[static_cast<size_t>(pick(static_cast<int>(buttons.size())))]);
        } else if (what == 4) {
            game.back();
        } else if (what < 8) {
            // What the end of a level writes: coins, a best score, the next level.
            GameManager* gm = GameManager::sharedGameManager();
            gm->progress().setGold(pick(5000));
            gm->session().setLevelPlaying(1 + pick(MAX_LEVEL));
            gm->progress().setScoreByLevel(gm->session().getLevelPlaying(), pick(100000));
            gm->unlockLevel();
        }
        game.step(1 + pick(20));
    }
    std::_Exit(0);
}

struct Expected {
    int committed = 0;
    bool known = false;
    std::optional<int> pending;  // a write begun and not seen to return
};

struct Tally {
    long writes = 0, killsInsideWrite = 0, faults = 0;
    long secondGamesRefused = 0, oddLocksRefused = 0, heldAtStart = 0;
};

void parseLines(const std::string& text, std::map<std::string, Expected>& expect,
                bool& endedInsideWrite) {
    size_t pos = 0;
    endedInsideWrite = false;
    while (pos < text.size()) {
        const size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) break;  // a torn line cannot happen (one write each)
        const std::string line = text.substr(pos, nl - pos);
        pos = nl + 1;
        const size_t first = line.find(' '), last = line.rfind(' ');
        if (first == std::string::npos || last <= first) continue;
        const std::string kind = line.substr(0, first),
                          key = line.substr(first + 1, last - first - 1);
        const int value = std::atoi(line.c_str() + last + 1);
        Expected& e = expect[key];
        if (kind == "begin") {
            e.pending = value;
            endedInsideWrite = true;
        } else {
            e.committed = value;
            e.known = true;
            e.pending.reset();
            endedInsideWrite = false;
        }
    }
}

// A second game started on `dir` while the first plays; its writes, if it got so far, go
// to the same pipe (and show as values no completed write of the first one said).
// Returns its exit status.
int secondGame(const std::string& dir, uint64_t seed, int fd) {
    const pid_t pid = fork();
    if (pid < 0) std::exit(3);
    if (pid == 0) childMain(dir, seed, fd);
    // It runs until it is refused; a game that was let in is stopped after a while.
    int status = 0;
    for (int i = 0; i < 2000; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        usleep(1000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

// Something that is no lock file at the lock's path (a folder, a dangling link, a link to
// another file, a FIFO): a game must refuse to start on it, write nothing, and leave the
// file a link points at as it was. The odd thing is removed again afterwards.
void oddLockRun(const std::string& dir, int kind, uint64_t seed, Tally& tally, long run) {
    const std::string lock = dir + "/progress.lock", other = dir + "/not-the-lock.txt";
    static const char* const KINDS[] = {"a folder", "a dangling link", "a link to a file",
                                        "a FIFO"};
    std::error_code ec;
    fs::remove_all(lock, ec);
    std::FILE* f = std::fopen(other.c_str(), "w");
    if (f) {
        std::fputs("keep\n", f);
        std::fclose(f);
    }
    if (kind == 0) fs::create_directory(lock, ec);
    if (kind == 1) fs::create_symlink(dir + "/nowhere", lock, ec);
    if (kind == 2) fs::create_symlink(other, lock, ec);
    if (kind == 3) mkfifo(lock.c_str(), 0600);
    int fds[2];
    if (pipe(fds) != 0) std::exit(3);
    const int code = secondGame(dir, seed, fds[1]);
    close(fds[1]);
    char buf[64];
    const ssize_t wrote = read(fds[0], buf, sizeof buf);
    close(fds[0]);
    char kept[16] = {};
    if (std::FILE* in = std::fopen(other.c_str(), "r")) {
        if (!std::fgets(kept, sizeof kept, in)) kept[0] = '\0';
        std::fclose(in);
    }
    if (code != engine::SaveFolderLock::EXIT_IN_USE || wrote > 0 || std::string(kept) != "keep\n") {
        std::fprintf(stderr,
                     "run %ld: with %s at the lock's path a game started (status %d, %zd bytes "
                     "of store lines) or changed the linked file\n",
                     run, KINDS[kind], code, wrote);
        ++tally.faults;
    } else {
        ++tally.oddLocksRefused;
    }
    fs::remove_all(lock, ec);
    fs::remove(other, ec);
}

// One run: a child killed after `killAfter` lines; returns the lines it wrote. With
// `twoGames`, a second game is tried on the same folder after the first line. With
// `holdMs` >= 0 another connection holds the store file (an exclusive lock) while the
// child starts, and lets go after that many milliseconds: the child's writes must land.
std::string runOnce(const std::string& dir, uint64_t seed, int killAfter, bool twoGames, int holdMs,
                    Tally& tally, long run) {
    // The holder is a process of its own: an SQLite connection must not be carried into a
    // forked child (the child would take its locks for its own).
    pid_t holder = -1;
    if (holdMs >= 0) {
        int ready[2];
        if (pipe(ready) != 0) std::exit(3);
        holder = fork();
        if (holder < 0) std::exit(3);
        if (holder == 0) {
            close(ready[0]);
            sqlite3* db = nullptr;
            const bool held = sqlite3_open((dir + "/progress.db").c_str(), &db) == SQLITE_OK &&
                              sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE",
                                           nullptr, nullptr, nullptr) == SQLITE_OK;
            const char said = held ? 'y' : 'n';
            if (write(ready[1], &said, 1) != 1) std::_Exit(3);
            usleep(static_cast<useconds_t>(holdMs) * 1000);
            sqlite3_close(db);
            std::_Exit(0);
        }
        close(ready[1]);
        char said = 'n';
        if (read(ready[0], &said, 1) == 1 && said == 'y') ++tally.heldAtStart;
        close(ready[0]);
    }
    int fds[2];
    if (pipe(fds) != 0) std::exit(3);
    const pid_t pid = fork();
    if (pid < 0) std::exit(3);
    if (pid == 0) {
        close(fds[0]);
        childMain(dir, seed, fds[1]);
    }

    // With two games the write end stays open here for the second one until it has ended.
    if (!twoGames) close(fds[1]);
    std::string text;
    int lines = 0;
    bool killed = false;
    bool secondTried = !twoGames;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            text.push_back(buf[i]);
            if (buf[i] == '\n' && !secondTried) {
                secondTried = true;
                const int code = secondGame(dir, seed + 1, fds[1]);
                close(fds[1]);  // the first child's end is the only one left
                if (code == engine::SaveFolderLock::EXIT_IN_USE) {
                    ++tally.secondGamesRefused;
                } else {
                    std::fprintf(
                        stderr,
                        "run %ld: a second game on the save folder was not refused (status %d)\n",
                        run, code);
                    ++tally.faults;
                }
            }
            if (buf[i] == '\n' && ++lines == killAfter && !killed) {
                kill(pid, SIGKILL);
                killed = true;
            }
        }
    }
    if (!killed) kill(pid, SIGKILL);
    if (!secondTried) close(fds[1]);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (holder > 0) waitpid(holder, &status, 0);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    long runs = 200;
    unsigned long long seed = 1;
    std::string dir;
    bool twoGames = false;
    const int parsed = runner::parse(
        argc, argv,
        "usage: storekill [--runs N] [--seed S] [--dir DIR] [--two-games]\n"
        "  N runs (default 200) of the game killed with SIGKILL while it writes its progress;\n"
        "  in one run of three another connection holds the store while the game starts.\n"
        "  --two-games: a second game is tried on the folder during each run, and in one run\n"
        "  of three a game is tried with something that is no lock file at the lock's path.\n"
        "  SIGTERM or SIGINT ends it after the run under way, with the summary.\n"
        "  exit status: 0 no lost or wrong value, 1 a fault, 2 a wrong command line,\n"
        "  128 + N stopped by signal N\n",
        {{"--runs", runner::whole(runs, 1)},
         {"--seed", runner::seed(seed)},
         {"--dir",
          [&dir](const char* v) {
              dir = v;
              return *v != '\0';
          }},
         {"--two-games", [&twoGames](const char*) { return twoGames = true; }, false}});
    if (parsed >= 0) return parsed;
    runner::catchStopSignals();
    bool ownDir = false;
    if (dir.empty()) {
        std::string t = (fs::temp_directory_path() / "tessellon-storekill-XXXXXX").string();
        if (!mkdtemp(t.data())) return 3;
        dir = t;
        ownDir = true;
    }
    engine::logsink::setQuiet(true);
    engine::logsink::setCapture(true);
    std::mt19937_64 rng(seed);
    std::map<std::string, Expected> expect;
    Tally tally;
    long runsDone = 0;
    for (long run = 1; run <= runs && !runner::stopSignal(); ++run) {
        ++runsDone;
        // Kill after 1 to 120 lines: an odd count lands right after a "begin", inside the
        // write; an even one between writes, while the game goes on.
        const int killAfter = 1 + static_cast<int>(rng() % 120);
        const uint64_t runSeed = seed * 1000003u + static_cast<uint64_t>(run);
        // The odd lock paths and the store held at start draw from a source of their own,
        // so that the kills of a seed stay what they were.
        std::mt19937_64 extra(runSeed);
        if (twoGames && extra() % 3 == 0)
            oddLockRun(dir, static_cast<int>(extra() % 4), runSeed + 2, tally, run);
        const int holdMs = extra() % 3 == 0 ? static_cast<int>(extra() % 300) : -1;
        const std::string text = runOnce(dir, runSeed, killAfter, twoGames, holdMs, tally, run);
        if (twoGames) {
            // The killed game's claim went with it.
            engine::SaveFolderLock next;
            if (next.take(dir) != engine::SaveFolderLock::Result::Taken) {
                std::fprintf(stderr,
                             "run %ld: the save folder is still held after the game was killed\n",
                             run);
                ++tally.faults;
            }
        }
        bool inside = false;
        parseLines(text, expect, inside);
        if (inside) ++tally.killsInsideWrite;
        for (char c : text) tally.writes += (c == '\n');

        // The restart: what the store holds now.
        engine::logsink::clearCaptured();
        auto store = engine::openSqliteStore(dir);
        for (const std::string& line : engine::logsink::captured()) {
            std::fprintf(stderr, "run %ld: %s\n", run, line.c_str());
            ++tally.faults;
        }
        for (auto& [key, e] : expect) {
            if (!e.known && !e.pending) continue;
            const int got = store->getInteger(key, 0);
            const bool ok = (e.known && got == e.committed) || (e.pending && got == *e.pending) ||
                            (!e.known && got == 0);
            if (!ok) {
                std::fprintf(stderr, "run %ld: %s is %d, the last completed write said %d%s\n", run,
                             key.c_str(), got, e.committed,
                             e.pending ? " (one was under way)" : "");
                ++tally.faults;
            }
            e.committed = got;
            e.known = true;
            e.pending.reset();
        }
    }
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (entry.path().filename().string().find(".broken-") != std::string::npos) {
            std::fprintf(stderr, "the store was judged damaged: %s\n", entry.path().c_str());
            ++tally.faults;
        }
    std::printf("storekill: %ld runs, %ld store lines, %ld kills inside a write, %zu keys",
                runsDone, tally.writes, tally.killsInsideWrite, expect.size());
    if (twoGames)
        std::printf(", %ld second games refused, %ld odd lock paths refused",
                    tally.secondGamesRefused, tally.oddLocksRefused);
    std::printf(", %ld runs with the store held at start, %ld faults\n", tally.heldAtStart,
                tally.faults);
    if (const int sig = runner::stopSignal()) std::printf("storekill: stopped by signal %d\n", sig);
    if (ownDir) fs::remove_all(dir, ec);
    return runner::exitStatus(tally.faults != 0);
}
