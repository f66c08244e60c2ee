// The player's own levels in the save folder: kept, renamed, deleted, marked, scored, and
// a damaged file set aside.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "game/CodeLevel.h"
#include "game/LevelGrid.h"
#include "game/ShareCode.h"
#include "support/TempDir.h"

namespace {

// Drives the one shared CodeLevel object through temporary folders, with a second load() of the
// same folder standing in for a restart of the game. Levels are told apart by their code, so this
// helper puts one brick in a chosen column to get a different code for each column. Because the
// object outlives a test, each test loads its own folder before it looks at the list.
std::string someCode(int col) {
    levelgrid::Grid g;
    g.set(col, 3, levelgrid::kindId({levelgrid::SQUARE, 2, 1}));
    return sharecode::encode(g);
}

TEST(OwnLevels, SurviveARestartWithTheirNamesMarksAndBests) {
    test::TempDir dir("own-levels");
    CodeLevel& levels = CodeLevel::instance();
    levels.load(dir.str());
    EXPECT_TRUE(levels.levels().empty());
    const std::string a = someCode(1), b = someCode(2);
    EXPECT_EQ(levels.save("Castle", a), 0);
    // save() returns the level's place in the list, so the second new code gives 1.
    EXPECT_EQ(levels.save("Maze", b), 1);
    EXPECT_EQ(levels.save("Castle again", a), 0);  // the same code is the same level
    EXPECT_TRUE(levels.rename(1, "Maze\n two"));
    // Only places 0 and 1 are taken, so 5 is refused.
    EXPECT_FALSE(levels.rename(5, "nothing"));
    levels.markCleared(b);
    levels.recordScore(a, 2, 300);
    levels.recordScore(a, 2, 100);  // a lower score leaves the best
    levels.recordScore(a, 3, 50);

    // From here the values have to come from the file, which shows that each change above was
    // written without a separate save step.
    levels.load(dir.str());
    ASSERT_EQ(levels.levels().size(), 2u);
    EXPECT_EQ(levels.levels()[0].name, "Castle again");
    // The line break in the new name was dropped and the space after it kept.
    EXPECT_EQ(levels.levels()[1].name, "Maze two");
    EXPECT_FALSE(levels.levels()[0].clearedByMaker);
    EXPECT_TRUE(levels.levels()[1].clearedByMaker);
    // Bests are kept per code and second argument: 300 stays over the later 100, and the 50 under
    // 3 is separate.
    EXPECT_EQ(levels.bestScore(a, 2), 300);
    EXPECT_EQ(levels.bestScore(a, 3), 50);
    // A level with no score reads as 0.
    EXPECT_EQ(levels.bestScore(b, 2), 0);

    EXPECT_TRUE(levels.remove(0));
    levels.load(dir.str());
    ASSERT_EQ(levels.levels().size(), 1u);
    // With the first entry gone, the second moves down to place 0.
    EXPECT_EQ(levels.levels()[0].code, b);
    levels.load("");
}

TEST(OwnLevels, ADamagedFileIsSetAsideAndBadEntriesAreLeftOut) {
    test::TempDir dir("own-levels");
    CodeLevel& levels = CodeLevel::instance();
    std::ofstream(dir / "levels.json") << "{ not json";
    levels.load(dir.str());
    EXPECT_TRUE(levels.levels().empty());
    EXPECT_TRUE(std::filesystem::exists(dir / "levels.json.broken"));

    // Four entries, of which only the first has a readable code: the others hold a bad code, a
    // number as the code, and a bare string. One bad entry must not cost the player the good ones.
    std::ofstream(dir / "levels.json")
        << R"({"format":"tessellon-own-levels","levels":[{"name":"ok","code":")" << someCode(4)
        << R"("},{"name":"bad","code":"TS1.AAAA"},{"code":7},"x"],"best":{"k":-5}})";
    levels.load(dir.str());
    ASSERT_EQ(levels.levels().size(), 1u);
    EXPECT_EQ(levels.levels()[0].name, "ok");
    levels.load("");
}

}  // namespace
