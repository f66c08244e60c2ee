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
//   storekill --runs N [--dir DIR] [--seed S] [--two-games]
//                                                 exit status 0: no lost or wrong value
#include <signal.h>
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
#include "engine/App.h"
#include "engine/Log.h"
#include "engine/Store.h"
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
            gm->setGold(pick(5000));
            gm->setLevelPlaying(1 + pick(MAX_LEVEL));
            gm->setScoreByLevel(gm->getLevelPlaying(), pick(100000));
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
    long secondGamesRefused = 0;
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

// One run: a child killed after `killAfter` lines; returns the lines it wrote. With
// `twoGames`, a second game is tried on the same folder after the first line.
std::string runOnce(const std::string& dir, uint64_t seed, int killAfter, bool twoGames,
                    Tally& tally, long run) {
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
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    long runs = 200;
    uint64_t seed = 1;
    std::string dir;
    bool twoGames = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--two-games")
            twoGames = true;
        else if (a == "--runs" && hasValue)
            runs = std::atol(argv[++i]);
        else if (a == "--seed" && hasValue)
            seed = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--dir" && hasValue)
            dir = argv[++i];
    }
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
    for (long run = 1; run <= runs; ++run) {
        // Kill after 1 to 120 lines: an odd count lands right after a "begin", inside the
        // write; an even one between writes, while the game goes on.
        const int killAfter = 1 + static_cast<int>(rng() % 120);
        const std::string text = runOnce(dir, seed * 1000003u + static_cast<uint64_t>(run),
                                         killAfter, twoGames, tally, run);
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
    std::printf("storekill: %ld runs, %ld store lines, %ld kills inside a write, %zu keys", runs,
                tally.writes, tally.killsInsideWrite, expect.size());
    if (twoGames) std::printf(", %ld second games refused", tally.secondGamesRefused);
    std::printf(", %ld faults\n", tally.faults);
    if (ownDir) fs::remove_all(dir, ec);
    return tally.faults == 0 ? 0 : 1;
}
