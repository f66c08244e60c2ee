// The tessellon program as separate processes: two games on one save folder, and the
// signals that end a run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A process that does not end by then has hung: the test fails instead of waiting on.
constexpr auto HANG = std::chrono::seconds(20);

class Game {
public:
    // Starts `tessellon --headless` with the test's data, an offline probe and `args`;
    // its output goes to `output`.
    Game(const std::vector<std::string>& args, const std::string& output) {
        std::vector<std::string> all = {
            TESSELLON_EXE, "--headless",
            "--seed",      "1",
            "--data",      TESSELLON_TEST_DATA_DIR,
            "--config",    TESSELLON_SOURCE_DIR "/tests/support/offline-config.json"};
        all.insert(all.end(), args.begin(), args.end());
        pid_ = fork();
        if (pid_ == 0) {
            const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) {
                dup2(fd, 1);
                dup2(fd, 2);
            }
            std::vector<char*> argv;
            for (auto& a : all) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    ~Game() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    pid_t pid() const { return pid_; }
    void signal(int sig) const { kill(pid_, sig); }

    // The wait status once the process has ended; false when it is still running at the
    // deadline (it is killed then).
    bool wait(int& status) {
        const auto deadline = Clock::now() + HANG;
        while (Clock::now() < deadline) {
            const pid_t r = waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                ended_ = true;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

private:
    pid_t pid_ = -1;
    bool ended_ = false;
};

// Waits (with the hang limit) until `path` exists: the game has started its frame loop
// once its save file is there.
bool appears(const fs::path& path) {
    const auto deadline = Clock::now() + HANG;
    std::error_code ec;
    while (Clock::now() < deadline) {
        if (fs::exists(path, ec)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Waits (with the hang limit) until the file at `path` holds `text`.
bool says(const fs::path& path, const std::string& text) {
    const auto deadline = Clock::now() + HANG;
    while (Clock::now() < deadline) {
        if (readFile(path).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

class Processes : public ::testing::Test {
protected:
    void SetUp() override {
        std::string t = (fs::temp_directory_path() / "tessellon-process-XXXXXX").string();
        ASSERT_NE(mkdtemp(t.data()), nullptr);
        dir = t;
        save = dir / "save";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir, save;
};

TEST_F(Processes, ASecondGameOnASaveFolderInUseRefusesToStart) {
    Game first({"--autoplay", "--endless", "--save", save.string()}, (dir / "first.txt").string());
    ASSERT_TRUE(appears(save / "progress.db")) << readFile(dir / "first.txt");

    Game second({"--autoplay", "--endless", "--max-frames", "120", "--save", save.string()},
                (dir / "second.txt").string());
    int status = 0;
    ASSERT_TRUE(second.wait(status)) << "the second game played on";
    const std::string said = readFile(dir / "second.txt");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 4) << said;
    EXPECT_NE(said.find("in use by another game (process " + std::to_string(first.pid()) + ")"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find(save.string()), std::string::npos) << said;

    // A game killed outright leaves no claim behind: the next one starts.
    first.signal(SIGKILL);
    ASSERT_TRUE(first.wait(status));
    Game third({"--max-frames", "30", "--save", save.string()}, (dir / "third.txt").string());
    ASSERT_TRUE(third.wait(status));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << readFile(dir / "third.txt");
}

TEST_F(Processes, TermIntAndHupEndAHeadlessRunWithTheReportWrittenAndTheStoreClosed) {
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        const fs::path runSave = save / std::to_string(sig);
        const fs::path report = dir / ("report" + std::to_string(sig) + ".json");
        const fs::path output = dir / ("out" + std::to_string(sig) + ".txt");
        // An endless game with no frame limit: only the signal ends it.
        Game game(
            {"--autoplay", "--endless", "--save", runSave.string(), "--report", report.string()},
            output.string());
        // The report is of a game: wait for the play to run (the autoplayer's first launch;
        // the level is loaded a fade earlier, before its scene runs).
        ASSERT_TRUE(says(output, "resume fly")) << readFile(output);
        game.signal(sig);
        int status = 0;
        ASSERT_TRUE(game.wait(status)) << "the run went on after the signal";
        ASSERT_TRUE(WIFEXITED(status)) << "killed by the signal instead of ending the run";
        EXPECT_EQ(WEXITSTATUS(status), 128 + sig);
        EXPECT_NE(readFile(output).find("app: ended by signal"), std::string::npos)
            << readFile(output);
        const nlohmann::json r = nlohmann::json::parse(readFile(report), nullptr, false);
        EXPECT_TRUE(r.is_object()) << readFile(report);
        // The store was closed: SQLite folds its journal back into the file and removes it,
        // so a copy of progress.db alone (the backup the player is told to make) is whole.
        EXPECT_FALSE(fs::exists(runSave / "progress.db-wal"));
    }
}

// Another program holds the save file with an exclusive lock for the whole start: the
// game waits for it, then plays unsaved, and its run does not end as a success.
TEST_F(Processes, AStoreHeldAllTheWhileTheGameOpensItEndsTheRunWithStatusOne) {
    {
        Game first({"--max-frames", "30", "--save", save.string()}, (dir / "first.txt").string());
        int status = 0;
        ASSERT_TRUE(first.wait(status));
    }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((save / "progress.db").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    Game game({"--max-frames", "30", "--save", save.string()}, (dir / "out.txt").string());
    int status = 0;
    ASSERT_TRUE(game.wait(status));
    sqlite3_close(other);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(readFile(dir / "out.txt").find("progress cannot be saved"), std::string::npos)
        << readFile(dir / "out.txt");
}

// `tessellon ... | head -1`: the reader goes away, and the game's next line to it would
// have ended the game (SIGPIPE) before its report and its store were seen to.
TEST_F(Processes, AClosedPipeOnTheOutputEndsNothing) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    close(pipeFds[0]);  // no reader at all: every write fails
    const fs::path report = dir / "report.json";
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], 1);
        dup2(pipeFds[1], 2);
        execl(TESSELLON_EXE, TESSELLON_EXE, "--headless", "--seed", "1", "--data",
              TESSELLON_TEST_DATA_DIR, "--config",
              TESSELLON_SOURCE_DIR "/tests/support/offline-config.json", "--save",
              save.string().c_str(), "--level", "1", "--autoplay", "--max-frames", "400",
              "--report", report.string().c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(nlohmann::json::parse(readFile(report), nullptr, false).is_object());
}

}  // namespace
