// The game state's progress rules, its session marks and the coordinate helper.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "app/Common.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/net/Http.h"
#include "engine/platform/App.h"
#include "engine/store/Store.h"
#include "game/GameConstants.h"
#include "game/GameManager.h"
#include "game/GameOptions.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// A store that counts the writes per key, over a real SQLite store.
class CountingStore : public engine::Store {
public:
    explicit CountingStore(std::unique_ptr<engine::Store> inner) : inner_(std::move(inner)) {}
    int getInteger(const std::string& key, int d = 0) override {
        return inner_->getInteger(key, d);
    }
    void setInteger(const std::string& key, int v) override {
        // Each call counts, even one that stores the value already there, so a test can tell "not
        // written" from "written again unchanged". Reads are not counted.
        ++writes[key];
        inner_->setInteger(key, v);
    }
    bool getBool(const std::string& key, bool d = false) override {
        return inner_->getBool(key, d);
    }
    void setBool(const std::string& key, bool v) override {
        ++writes[key];
        inner_->setBool(key, v);
    }
    bool isAvailable() const override { return inner_->isAvailable(); }

    // Reading a key that was never written inserts a 0, so tests can compare any key with 0
    // directly.
    std::map<std::string, int> writes;

private:
    std::unique_ptr<engine::Store> inner_;
};

class GameManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::logsink::setQuiet(true);
        engine::logsink::setCapture(true);
        engine::App& app = engine::App::instance();
        app.setAudio(std::make_unique<engine::RecordingAudio>());
        app.setHttp(std::make_unique<engine::ScriptedHttp>());
        relaunch();
    }
    void TearDown() override {
        // The options are one shared instance, so an --aim set by one test would otherwise reach
        // the next.
        GameOptions::instance() = GameOptions();
        Common::forgetGameState();
        // Scenes the navigation made go with the frame's pool, which no frame drains here.
        engine::App::instance().reset();
        engine::drainAutoreleasePool();
    }

    // A new process run over the same save folder.
    void relaunch() {
        // The old state goes before its store is replaced, so that the next gm() call loads
        // everything from the new store, as a new process would.
        Common::forgetGameState();
        auto counting = std::make_unique<CountingStore>(engine::openSqliteStore(dir));
        // The plain pointer is taken before the move, as the app owns the store from then on. It
        // is renewed at each relaunch, and the write counts start again from zero with it.
        store = counting.get();
        engine::App::instance().setStore(std::move(counting));
    }

    GameManager* gm() { return GameManager::sharedGameManager(); }

    // Must stay above dir: members are initialised in the order they are declared, and dir takes
    // its path from this one.
    test::TempDir temp_{"gm"};
    std::string dir = temp_.str();
    CountingStore* store = nullptr;
};

TEST_F(GameManagerTest, FreshInstallStartsWithTheGiftAndDefaults) {
    // This call makes the state and so writes the first-run values; the store reads below depend
    // on it having run.
    GameManager* g = gm();
    EXPECT_EQ(g->progress().getGold(), 500);
    EXPECT_EQ(store->getInteger(KEY_GOLD_GIFT), 100);
    EXPECT_EQ(store->getInteger(KEY_SPEED_LEVEL), 2);
    EXPECT_EQ(g->progress().getSpeedLevel(), SPEED_MEDIUM);
    EXPECT_EQ(g->progress().getCurrentLevelUnlock(), 0);
    EXPECT_EQ(g->progress().getTheme(), 0);
    // The message names the level, as all four share one expectation.
    for (int level : {ENDLESS_SCORE_LEVEL, 0, 1, 38})
        EXPECT_EQ(g->progress().getScoreByLevel(level), 0) << level;

    EXPECT_EQ(g->session().getLevelPlaying(), 1);
    EXPECT_FALSE(g->session().getIsPopup());
    EXPECT_FALSE(g->session().getIsPlaying());
    EXPECT_FALSE(g->session().getIsAtPlayingScene());
    EXPECT_TRUE(g->progress().canWatchAds());
    EXPECT_TRUE(g->session().getFirstitem().empty());
}

// The counts belong to the second launch's store, so a 0 shows that this launch did not write the
// gold or the gift mark again. The gm() calls come first because the state is made there.
TEST_F(GameManagerTest, SecondLaunchAddsNoGiftAndKeepsTheSpeed) {
    gm()->progress().setGold(120);
    gm()->progress().setSpeedLevel(SPEED_SUPER);
    relaunch();
    EXPECT_EQ(gm()->progress().getGold(), 120);
    EXPECT_EQ(gm()->progress().getSpeedLevel(), SPEED_SUPER);
    EXPECT_EQ(store->writes[KEY_VISIBLE_GOLD], 0);
    EXPECT_EQ(store->writes[KEY_GOLD_GIFT], 0);
}

TEST_F(GameManagerTest, StoredSpeedBelowOneIsRepairedToTwo) {
    const struct { int stored, expected; } cases[] = {{0, 2}, {-5, 2}, {1, 1}, {3, 3}};
    for (const auto& c : cases) {
        store->setInteger(KEY_SPEED_LEVEL, c.stored);
        // The value is checked when the state is made, so it has to be stored before the relaunch.
        relaunch();
        EXPECT_EQ(gm()->progress().getSpeedLevel(), c.expected) << "stored " << c.stored;
        // The repair is also written back: for a stored -5 the store itself then holds 2, not just
        // the value in use.
        EXPECT_EQ(store->getInteger(KEY_SPEED_LEVEL), c.expected) << "stored " << c.stored;
    }
}

// Aim is on only for a stored 1 (absent reads as 0, and nothing is written for it), or for
// one run with --aim, which leaves the store alone; the switch stores 1 and 0.
TEST_F(GameManagerTest, AimIsOnForAStoredOneOrForTheRunThatAskedForIt) {
    EXPECT_FALSE(gm()->progress().getAimOn());
    EXPECT_EQ(store->writes[KEY_AIM], 0);
    const struct {
        int stored;
        bool option, on;
    } cases[] = {{0, false, false},  {1, false, true}, {2, false, false},
                 {-1, false, false}, {0, true, true},  {1, true, true}};
    for (const auto& c : cases) {
        store->setInteger(KEY_AIM, c.stored);
        // Set before the relaunch, so the new state is made with both the stored value and the
        // option in place.
        GameOptions::instance().aim = c.option;
        relaunch();
        EXPECT_EQ(gm()->progress().getAimOn(), c.on)
            << "stored " << c.stored << ", --aim " << c.option;
        // Read through the newly opened store. For a stored 0 with the option on, aim is on while
        // the store still says 0.
        EXPECT_EQ(store->getInteger(KEY_AIM), c.stored)
            << "stored " << c.stored << ", --aim " << c.option;
    }
    // With the option off, the stored value alone decides, so the relaunches below test what the
    // switch saved.
    GameOptions::instance().aim = false;
    gm()->progress().setAimOn(true);
    EXPECT_EQ(store->getInteger(KEY_AIM), 1);
    relaunch();
    EXPECT_TRUE(gm()->progress().getAimOn());
    gm()->progress().setAimOn(false);
    EXPECT_EQ(store->getInteger(KEY_AIM), 0);
    relaunch();
    EXPECT_FALSE(gm()->progress().getAimOn());
}

// A refused amount leaves the starting 500 as it was, while 0 is a valid amount and marks the
// border.
TEST_F(GameManagerTest, NegativeGoldIsIgnored) {
    gm()->progress().setGold(-1);
    EXPECT_EQ(gm()->progress().getGold(), 500);
    gm()->progress().setGold(0);
    EXPECT_EQ(gm()->progress().getGold(), 0);
}

// A win raises the count by one at most, and only when the level won is the next one: with 0
// unlocked, winning 9 gives 1, and with 5 unlocked, winning 3 again leaves 5.
TEST_F(GameManagerTest, UnlockNeverJumpsNorFalls) {
    // (stored unlock count, level won) -> unlock count after the win
    const struct {
        int unlocked, won, expected;
    } cases[] = {
        {4, 5, 5}, {5, 3, 5}, {5, 5, 5}, {0, 1, 1}, {0, 9, 1}, {38, 39, 39},
    };
    for (const auto& c : cases) {
        // Written straight to the store without a relaunch, so the cases hold only if the count is
        // read from the store at each use and not kept from an earlier case.
        store->setInteger(KEY_CURRENT_LEVEL_UNLOCK, c.unlocked);
        gm()->session().setLevelPlaying(c.won);
        gm()->unlockLevel();
        EXPECT_EQ(gm()->progress().getCurrentLevelUnlock(), c.expected)
            << c.unlocked << " then won " << c.won;
    }
}

// The store key carries both numbers: level 7 at SPEED_HIGH is kept under
// "score_of_level_7_do_kho_3".
TEST_F(GameManagerTest, BestScoresAreKeyedByLevelAndSpeedAndOnlyRise) {
    GameManager* g = gm();
    g->progress().setSpeedLevel(SPEED_HIGH);
    g->progress().setScoreByLevel(7, 1200);
    g->progress().setScoreByLevel(7, 900);  // lower: kept
    EXPECT_EQ(g->progress().getScoreByLevel(7), 1200);
    // The value alone could not show a needless write, since 1200 over 1200 looks the same;
    // comparing the counts does.
    const int writesBefore = store->writes["score_of_level_7_do_kho_3"];
    g->progress().setScoreByLevel(7, 1200);  // equal: not even written
    EXPECT_EQ(store->writes["score_of_level_7_do_kho_3"], writesBefore);

    // Placed behind the state's back, so the new score has to be compared with the stored 900, not
    // with one remembered from an earlier set.
    store->setInteger("score_of_level_8_do_kho_3", 900);
    g->progress().setScoreByLevel(8, 1200);
    EXPECT_EQ(store->getInteger("score_of_level_8_do_kho_3"), 1200);

    // Each speed has its own best for the same level.
    g->progress().setSpeedLevel(SPEED_SLOW);
    // Level 7 already has 1200 at the high speed, yet reads 0 at the slow one.
    EXPECT_EQ(g->progress().getScoreByLevel(7), 0);
    g->progress().setScoreByLevel(7, 50);
    g->progress().setSpeedLevel(SPEED_MEDIUM);
    g->progress().setScoreByLevel(7, 60);
    EXPECT_EQ(store->getInteger("score_of_level_7_do_kho_1"), 50);
    EXPECT_EQ(store->getInteger("score_of_level_7_do_kho_2"), 60);
    EXPECT_EQ(store->getInteger("score_of_level_7_do_kho_3"), 1200);

    g->progress().setSpeedLevel(SPEED_SUPER);
    // Endless play uses a level number of its own, -10, so its best never shares a key with a map
    // level.
    g->progress().setScoreByLevel(ENDLESS_SCORE_LEVEL, 4321);
    EXPECT_EQ(store->getInteger("score_of_level_-10_do_kho_4"), 4321);
}

// The fresh value 0 is where the list starts; after the first change the theme moves between 1 and
// 2 and does not come back to 0.
TEST_F(GameManagerTest, ThemeCyclesOneTwoOne) {
    std::vector<int> seen{gm()->progress().getTheme()};
    for (int i = 0; i < 3; ++i) {
        gm()->goChangeTheme();
        seen.push_back(gm()->progress().getTheme());
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 1}));
}

TEST_F(GameManagerTest, FreeCoinAdvertisementOncePerProcess) {
    EXPECT_TRUE(gm()->progress().canWatchAds());
    gm()->progress().adsWatched();
    EXPECT_FALSE(gm()->progress().canWatchAds());
    gm()->progress().setGold(gm()->progress().getGold() + 10);  // nothing else brings it back
    EXPECT_FALSE(gm()->progress().canWatchAds());
    // The mark is not saved, so a new run over the same folder allows the advertisement again.
    relaunch();
    EXPECT_TRUE(gm()->progress().canWatchAds());
}

TEST_F(GameManagerTest, FirstItemsAreCopiedInAndOut) {
    std::vector<int> bought{5, -1, 9};
    gm()->session().setFirstitem(bought);
    // Changing the source list after the call must not reach the session's own copy.
    bought[0] = 7;
    EXPECT_EQ(gm()->session().getFirstitem(), (std::vector<int>{5, -1, 9}));
    // Clears just the returned copy, so the next read still gives three items.
    gm()->session().getFirstitem().clear();
    EXPECT_EQ(gm()->session().getFirstitem().size(), 3u);
}

// The expected origins follow from filling the frame. For 1080 x 1920 the scale is 1920 / 1024 =
// 1.875, the visible width is 1080 / 1.875 = 576, and the origin is (768 - 576) / 2 = 96. The
// centre is then 96 + 288 = 384.
TEST_F(GameManagerTest, MyccpAddsTheVisibleOrigin) {
    engine::App& app = engine::App::instance();
    const struct {
        float w, h, originX;
    } frames[] = {{768, 1024, 0.0f}, {1080, 1920, 96.0f}, {394, 700, 95.8f}};
    for (const auto& f : frames) {
        app.setFrameSize(engine::Size(f.w, f.h));
        app.setDesignResolutionSize(768, 1024);
        const engine::Vec2 origin = gm()->getOrigin();
        EXPECT_NEAR(origin.x, f.originX, 0.05f) << f.w << "x" << f.h;
        EXPECT_EQ(myccp(0, 0), origin);
        EXPECT_EQ(myccp(engine::Vec2(10, 20)), origin + engine::Vec2(10, 20));
        // Half the visible size lands on the design area's centre on every frame.
        const engine::Vec2 centre = myccp(gm()->getVisibleSize() / 2);
        EXPECT_NEAR(centre.x, 384.0f, 0.01f);
        EXPECT_NEAR(centre.y, 512.0f, 0.01f);
    }
}

// No play scene runs here, so pausing records the status but leaves the layer and its child
// running.
TEST_F(GameManagerTest, PauseAwayFromThePlaySceneOnlySetsTheStatus) {
    engine::Node* layer = engine::Node::create();
    engine::Node* child = engine::Node::create();
    layer->addChild(child);
    gm()->goPause(layer);
    EXPECT_EQ(gm()->session().getGameStatus(), STATUS_PAUSED);
    EXPECT_FALSE(layer->isPaused());
    EXPECT_FALSE(child->isPaused());
    gm()->goResume(layer);
    EXPECT_EQ(gm()->session().getGameStatus(), STATUS_PLAYING);
}

}  // namespace

// Stored values out of range (a damaged or edited store) are put back in range when the
// state is made, each with one log line naming the key; values in range are left alone
// and say nothing.
TEST(GameManagerRepair, StoredValuesOutOfRangeAreRepairedOnLoad) {
    struct Case {
        const char* key;
        int stored;
        int repaired;
    };
    // Gold, unlock count and theme move to the nearest end of their range, so 40 unlocked becomes
    // 39, while a bad speed falls back to 2 from either side: 5 gives 2, not 4. Each group also
    // has a value in range that must stay as it is.
    const Case cases[] = {
        {"speed_level", 0, 2},
        {"speed_level", -3, 2},
        {"speed_level", 5, 2},
        {"speed_level", 4, 4},
        {"Visible_Gold", -40, 0},
        {"Visible_Gold", 2147483647, 999999999},
        {"Visible_Gold", 777, 777},
        {"_current_level_unlock", -1, 0},
        {"_current_level_unlock", 40, 39},
        {"_current_level_unlock", 39, 39},
        {"___key_theme___", -2, 0},
        {"___key_theme___", 3, 2},
        {"___key_theme___", 2, 2},
    };
    engine::logsink::setQuiet(true);
    engine::logsink::setCapture(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.stored));
        // mkdtemp replaces the X's in this string, so afterwards it holds the name of the real
        // folder, one for each case.
        std::string pattern = (fs::temp_directory_path() / "tessellon-repair-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        Common::forgetGameState();
        engine::App::instance().setStore(engine::openSqliteStore(pattern));
        engine::Store& store = engine::App::instance().store();
        store.setInteger("gold_gift", 100);  // not a first run: no gift in the coins
        store.setInteger(c.key, c.stored);
        // Cleared after the values are written and before the state is made, so the lines counted
        // below come from the loading.
        engine::logsink::clearCaptured();
        GameManager* g = GameManager::sharedGameManager();
        EXPECT_EQ(store.getInteger(c.key), c.repaired);
        // Counts the lines that contain the key; each comparison adds 1 or 0.
        int lines = 0;
        for (const std::string& line : engine::logsink::captured())
            lines += line.find(c.key) != std::string::npos;
        // A fresh install's absent speed level reads as 0: repaired without a word.
        const bool says = c.stored != c.repaired && c.stored != 0;
        EXPECT_EQ(lines, says ? 1 : 0);
        // A coin more never overflows into a negative amount.
        if (std::string(c.key) == "Visible_Gold") {
            // At the cap of 999999999 one more still fits in an int, so the result may not drop
            // below the repaired amount.
            g->progress().setGold(g->progress().getGold() + 1);
            EXPECT_GE(g->progress().getGold(), c.repaired);
        }
        Common::forgetGameState();
        engine::App::instance().reset();
        fs::remove_all(pattern);
    }
}
