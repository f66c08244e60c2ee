// The progress store under faults, seen from the whole game: a damaged file is moved aside
// and the game starts fresh; a save folder that cannot be written still lets the game play.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "game/GameManager.h"
#include "support/Harness.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

int countLinesWith(const test::Harness& h, const std::string& text) {
    int n = 0;
    for (const std::string& line : h.logLines()) n += line.find(text) != std::string::npos;
    return n;
}

// Logo, main menu, level map, item choice of level 1: the walk every fault must survive.
void walkToItemChoice(test::Harness& h) {
    h.step(100);
    ASSERT_TRUE(h.tapNode("btn_classic"));
    h.step(45);
    ASSERT_TRUE(h.tapNode("btn_level_0"));
    h.step(45);
    EXPECT_EQ(h.labelText("text_level"), "Level 1");
}

class TempFolder : public ::testing::Test {
protected:
    test::TempDir temp_{"storefault"};
    std::string dir = temp_.str();
};

using DamagedStore = TempFolder;

TEST_F(DamagedStore, IsMovedAsideAndTheGameStartsFresh) {
    // A real store from a first run that bought something, then damaged three ways.
    const std::string save = dir + "/save";
    int firstRunGold = 0;
    {
        test::HarnessOptions o;
        o.saveDir = save;
        test::Harness h(o);
        h.step(100);
        firstRunGold = GameManager::sharedGameManager()->progress().getGold();
        GameManager::sharedGameManager()->progress().setGold(firstRunGold + 1234);
    }
    const fs::path db = fs::path(save) / "progress.db";
    ASSERT_TRUE(fs::exists(db));
    const std::string good = [&] {
        std::ifstream in(db, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    ASSERT_GT(good.size(), 200u);

    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"cut to its first 100 bytes", good.substr(0, 100)},
        {"its header overwritten", std::string(100, '\x5a') + good.substr(100)},
        {"garbage", std::string(8192, '\x01')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(save);
        fs::create_directories(save);
        std::ofstream(db, std::ios::binary) << c.bytes;

        test::HarnessOptions o;
        o.saveDir = save;
        test::Harness h(o);
        walkToItemChoice(h);
        EXPECT_EQ(countLinesWith(h, "moved aside"), 1);
        EXPECT_EQ(GameManager::sharedGameManager()->progress().getGold(), firstRunGold)
            << "a fresh store gives the gift";
        int moved = 0;
        for (const auto& e : fs::directory_iterator(save))
            moved += e.path().filename().string().rfind("progress.db.broken-", 0) == 0;
        EXPECT_EQ(moved, 1);
    }
}

using UnwritableSaveFolder = TempFolder;

TEST_F(UnwritableSaveFolder, SaysSoOnceAndTheGameStillPlays) {
    // A folder below a plain file can never be made (this holds even for root, where
    // permission bits would not stop a write).
    std::ofstream(dir + "/file") << "x";
    test::HarnessOptions o;
    o.saveDir = dir + "/file/save";
    test::Harness h(o);
    walkToItemChoice(h);
    // A purchase with no store to write it to.
    ASSERT_TRUE(h.tapNode("btn_item_0"));
    ASSERT_TRUE(h.tapNode("btn_backtomain"));
    h.step(45);
    EXPECT_TRUE(h.find("btn_level_0") || h.find("btn_classic"));
    EXPECT_EQ(countLinesWith(h, "progress will not be saved"), 1);
}

}  // namespace
