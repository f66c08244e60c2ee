// The SQLite store: values by key, durability across a kill, damaged and unopenable files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/core/Log.h"
#include "engine/store/Store.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::logsink::setQuiet(true);
        engine::logsink::setCapture(true);
        engine::logsink::clearCaptured();
    }

    std::vector<std::string> logLinesWith(const std::string& part) const {
        std::vector<std::string> found;
        for (const std::string& line : engine::logsink::captured()) {
            if (line.find(part) != std::string::npos) found.push_back(line);
        }
        return found;
    }

    test::TempDir temp_{"store"};
    std::string dir = temp_.str();
};

TEST_F(StoreTest, ReadsDefaultsAndKeepsWrittenValuesAcrossReopen) {
    {
        auto store = engine::openSqliteStore(dir);
        ASSERT_TRUE(store->isAvailable());
        EXPECT_EQ(store->getInteger("absent"), 0);
        EXPECT_EQ(store->getInteger("absent", 7), 7);
        EXPECT_TRUE(store->getBool("absent", true));
        EXPECT_FALSE(store->getBool("absent", false));

        store->setInteger("Visible_Gold", 500);
        store->setInteger("Visible_Gold", 420);  // overwrites
        store->setInteger("score_of_level_-10_do_kho_4", -3);
        store->setBool("KEY_MUSICS", false);
        // A key that would change the statement if it were pasted into the SQL text.
        store->setInteger("x'); DROP TABLE kv; --", 9);
    }
    auto store = engine::openSqliteStore(dir);
    EXPECT_EQ(store->getInteger("Visible_Gold"), 420);
    EXPECT_EQ(store->getInteger("score_of_level_-10_do_kho_4"), -3);
    EXPECT_FALSE(store->getBool("KEY_MUSICS", true));
    EXPECT_EQ(store->getInteger("x'); DROP TABLE kv; --"), 9);
    EXPECT_TRUE(logLinesWith("store:").empty());
}

// A child process writes and is killed at once, before any orderly shutdown; the next
// process must find the value.
TEST_F(StoreTest, ValueSurvivesSigkillRightAfterTheWrite) {
    for (int round = 1; round <= 50; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            auto store = engine::openSqliteStore(dir);
            store->setInteger("Visible_Gold", round);
            raise(SIGKILL);
            _exit(1);  // not reached
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "round " << round;

        auto store = engine::openSqliteStore(dir);
        ASSERT_EQ(store->getInteger("Visible_Gold"), round) << "round " << round;
    }
}

TEST_F(StoreTest, DamagedFileIsMovedAsideAndAFreshStoreUsed) {
    const std::string path = dir + "/progress.db";
    const std::string garbage(4096, 'Z');
    std::ofstream(path, std::ios::binary) << garbage;

    auto store = engine::openSqliteStore(dir);
    ASSERT_TRUE(store->isAvailable());
    EXPECT_EQ(store->getInteger("Visible_Gold"), 0);
    store->setInteger("Visible_Gold", 12);
    EXPECT_EQ(store->getInteger("Visible_Gold"), 12);

    // The damaged file is kept beside the new one, byte for byte.
    std::vector<fs::path> moved;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().filename().string().rfind("progress.db.broken-", 0) == 0)
            moved.push_back(entry.path());
    }
    ASSERT_EQ(moved.size(), 1u);
    std::ifstream in(moved[0], std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), garbage);

    const auto lines = logLinesWith("moved aside");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(path), std::string::npos) << lines[0];
}

TEST_F(StoreTest, UnopenableFolderGivesDefaultsIgnoresWritesAndSaysSoOnce) {
    // A folder that cannot exist: its parent is a plain file (works even for root).
    const std::string blocker = dir + "/not-a-folder";
    std::ofstream(blocker) << "x";
    auto store = engine::openSqliteStore(blocker + "/save");

    EXPECT_FALSE(store->isAvailable());
    store->setInteger("Visible_Gold", 99);
    store->setBool("KEY_AUDIO", false);
    EXPECT_EQ(store->getInteger("Visible_Gold"), 0);
    EXPECT_TRUE(store->getBool("KEY_AUDIO", true));
    EXPECT_EQ(logLinesWith("store:").size(), 1u);
}

// Another program (a backup tool, a second connection) holds the file's write lock: the
// game's writes must neither wait for it on the frame loop nor be lost.
TEST_F(StoreTest, WritesWhileAnotherProgramHoldsTheFileAreKeptAndWrittenWhenItLetsGo) {
    auto store = engine::openSqliteStore(dir);
    store->setInteger("Visible_Gold", 500);

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((dir + "/progress.db").c_str(), &other), SQLITE_OK);
    auto valueInFile = [&](const char* key) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(other, "SELECT value FROM kv WHERE key = ?1", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC);
        const long long v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
        sqlite3_finalize(st);
        return v;
    };
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    store->setInteger("Visible_Gold", 420);
    store->setBool("KEY_MUSICS", false);
    store->setInteger("Visible_Gold", 410);
    store->flush();  // a frame while the file is still held
    // The game goes on with its own changes; the file has none of them yet.
    EXPECT_EQ(store->getInteger("Visible_Gold"), 410);
    EXPECT_FALSE(store->getBool("KEY_MUSICS", true));
    EXPECT_EQ(valueInFile("Visible_Gold"), 500);
    EXPECT_EQ(logLinesWith("held by another program").size(), 1u);

    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    store->flush();  // the next frame
    EXPECT_EQ(valueInFile("Visible_Gold"), 410);
    EXPECT_EQ(valueInFile("KEY_MUSICS"), 0);
    EXPECT_EQ(logLinesWith("are written").size(), 1u);
    sqlite3_close(other);

    store.reset();
    store = engine::openSqliteStore(dir);
    EXPECT_EQ(store->getInteger("Visible_Gold"), 410);
}

// The lock is whatever is at its path: nothing there but a regular file may let a game
// run, and a file a link points at is never cut or written.
TEST_F(StoreTest, TheSaveFolderLockTakesOnlyARegularFileAtItsPath) {
    using Result = engine::SaveFolderLock::Result;
    const std::string lock = dir + "/progress.lock";
    const std::string other = dir + "/precious.txt";
    struct Case {
        const char* what;
        std::function<void()> make;
        Result want;
    };
    const Case cases[] = {
        {"nothing", [] {}, Result::Taken},
        {"a folder", [&] { fs::create_directory(lock); }, Result::Refused},
        {"a dangling link", [&] { fs::create_symlink(dir + "/nowhere", lock); }, Result::Refused},
        {"a link to another file", [&] { fs::create_symlink(other, lock); }, Result::Refused},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(lock.c_str(), 0600), 0); }, Result::Refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(lock);
        std::ofstream(other) << "keep me\n";
        c.make();
        engine::SaveFolderLock claim;
        EXPECT_EQ(claim.take(dir), c.want);
        if (c.want == Result::Refused) {
            EXPECT_EQ(claim.path(), lock);
            EXPECT_FALSE(claim.problem().empty());
        }
        std::ifstream in(other);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me\n");
    }
    // Held by another claim (here the same process's second open file): in use, not free.
    fs::remove_all(lock);
    engine::SaveFolderLock first, second;
    ASSERT_EQ(first.take(dir), Result::Taken);
    EXPECT_EQ(second.take(dir), Result::InUse);
}

// The save folder removed, or the file replaced, while the game runs: the next write sees
// that the path no longer holds the open file and writes all the progress there again.
TEST_F(StoreTest, AFolderOrFileTakenAwayWhileRunningGetsTheProgressAgain) {
    struct Case {
        const char* what;
        std::function<void()> takeAway;
    };
    const std::string file = dir + "/progress.db";
    const Case cases[] = {
        {"the folder removed", [&] { fs::remove_all(dir); }},
        {"the file removed", [&] { fs::remove(file); }},
        {"the folder moved away", [&] { fs::rename(dir, dir + "-old"); }},
        {"the file replaced by another store",
         [&] {
             const std::string elsewhere = temp_.str() + "-other";
             engine::openSqliteStore(elsewhere)->setInteger("Visible_Gold", 3);
             fs::rename(elsewhere + "/progress.db", file);
             fs::remove_all(elsewhere);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::remove_all(dir + "-old");
        engine::logsink::clearCaptured();
        auto store = engine::openSqliteStore(dir);
        store->setInteger("Visible_Gold", 500);
        store->setInteger("unlock", 7);
        c.takeAway();
        store->setInteger("Visible_Gold", 650);
        EXPECT_EQ(store->getInteger("Visible_Gold"), 650);
        store.reset();
        auto again = engine::openSqliteStore(dir);
        EXPECT_EQ(again->getInteger("Visible_Gold"), 650);
        EXPECT_EQ(again->getInteger("unlock"), 7);
        EXPECT_EQ(logLinesWith("written there again").size(), 1u);
    }
    fs::remove_all(dir + "-old");
}

// Another program holds the whole file with an exclusive lock while the game opens it.
class HeldStore : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        engine::openSqliteStore(dir)->setInteger("Visible_Gold", 700);
        ASSERT_EQ(sqlite3_open((dir + "/progress.db").c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
    }
    void TearDown() override { letGo(); }
    void letGo() {
        if (other) sqlite3_close(other);
        other = nullptr;
    }
    sqlite3* other = nullptr;
};

TEST_F(HeldStore, OpeningWaitsForTheFileAndTheRunsProgressReachesIt) {
    int tries = 0;
    auto store = engine::openSqliteStore(dir, {10000, [&](int attempt) {
                                                   tries = attempt;
                                                   if (attempt == 3) letGo();
                                               }});
    EXPECT_GE(tries, 3);
    ASSERT_TRUE(store->isAvailable());
    EXPECT_FALSE(store->heldElsewhere());
    EXPECT_EQ(store->getInteger("Visible_Gold"), 700);
    store->setInteger("Visible_Gold", 750);
    store.reset();
    EXPECT_EQ(engine::openSqliteStore(dir)->getInteger("Visible_Gold"), 750);
    EXPECT_EQ(logLinesWith("waiting for it").size(), 1u);
}

TEST_F(HeldStore, AFileHeldPastTheWaitIsSaidToBeUnsaved) {
    auto store = engine::openSqliteStore(dir, {50, {}});
    EXPECT_FALSE(store->isAvailable());
    EXPECT_TRUE(store->heldElsewhere());
    EXPECT_EQ(logLinesWith("progress cannot be saved").size(), 1u);
    letGo();
    // Nothing of the run was written over the file's progress.
    store->setInteger("Visible_Gold", 1);
    EXPECT_EQ(engine::openSqliteStore(dir)->getInteger("Visible_Gold"), 700);
}

TEST(StoreDefaultDir, FollowsXdgDataHomeThenHome) {
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    const char* oldHome = std::getenv("HOME");
    const std::string savedXdg = oldXdg ? oldXdg : "";
    const std::string savedHome = oldHome ? oldHome : "";

    setenv("HOME", "/home/player", 1);
    setenv("XDG_DATA_HOME", "/data/xdg", 1);
    EXPECT_EQ(engine::defaultSaveDir(), "/data/xdg/tessellon");
    setenv("XDG_DATA_HOME", "relative/xdg", 1);  // relative values do not count
    EXPECT_EQ(engine::defaultSaveDir(), "/home/player/.local/share/tessellon");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(engine::defaultSaveDir(), "/home/player/.local/share/tessellon");

    if (oldXdg)
        setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    if (oldHome)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");
}

}  // namespace
