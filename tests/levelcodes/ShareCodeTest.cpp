// Level codes: every shipped level round-trips through a short code that builds the same
// layout; damaged codes are refused with the reason.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/LevelGrid.h"
#include "game/ShareCode.h"
#include "pieces/Brick.h"
#include "pieces/BrickTable.h"

namespace {

// Encodes grids read from the compiled layouts and decodes them again, expecting the same grid and
// the same bricks in the layout made from it. From good codes the tests then derive damaged ones,
// by changing, cutting or extending the text, and expect a particular fault or at least a refusal.
// The last test ties the kind numbers to the brick art's words, since a code is only as stable as
// that numbering. Levels count from 1 to this number.
constexpr int kLevels = 39;

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Levels count from 1 but the files from 0, so level 25 reads Level_24.csb. A file that cannot be
// opened gives an empty string, not an error.
std::string compiledLayout(int level) {
    return readFile(std::string(TESSELLON_TEST_DATA_DIR) + "/ipad/layers/Level_" +
                    std::to_string(level - 1) + ".csb");
}

levelgrid::Grid shippedGrid(int level) {
    levelgrid::Grid grid;
    std::string why;
    EXPECT_TRUE(levelgrid::gridFromLayout(compiledLayout(level), grid, &why)) << why;
    return grid;
}

TEST(ShareCode, EveryShippedLevelFitsInAHundredCharactersAndBuildsTheSameLayout) {
    for (int level = 1; level <= kLevels; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        const levelgrid::Grid grid = shippedGrid(level);
        const std::string code = sharecode::encode(grid);
        // The limit covers the whole code, its four-character prefix included.
        EXPECT_LE(code.size(), 100u) << code;
        // With a start position of 0, rfind can match only at the very beginning, so this is a
        // starts-with test.
        EXPECT_EQ(code.rfind("TS1.", 0), 0u);
        const sharecode::Decoded back = sharecode::decode(code);
        ASSERT_TRUE(back.ok()) << back.message;
        EXPECT_TRUE(back.grid == grid);
        // The layout made from the code has the compiler's bricks, in its order, on its points.
        std::vector<levelgrid::Brick> bricks;
        ASSERT_TRUE(levelgrid::placeBricks(back.grid, bricks));
        const nlohmann::json made = nlohmann::json::parse(levelgrid::layoutText(bricks, "x"));
        const nlohmann::json shipped = nlohmann::json::parse(compiledLayout(level));
        const auto& a = made["root"]["children"];
        const auto& b = shipped["root"]["children"];
        // The loop below reads both arrays with one index, so a difference in length has to end
        // the test here.
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            // Bricks are compared index by index, so the same bricks in another order would fail.
            // The name x given to layoutText plays no part, as only these keys of the children are
            // looked at.
            for (const char* key : {"name", "frame", "anchor", "position", "percentPosition"})
                EXPECT_EQ(a[i][key], b[i][key]) << "brick " << i << " " << key;
        }
    }
}

TEST(ShareCode, TheSameGridAlwaysGivesTheSameCodeAndAnEmptyGridHasOne) {
    const levelgrid::Grid grid = shippedGrid(25);
    EXPECT_EQ(sharecode::encode(grid), sharecode::encode(grid));
    const sharecode::Decoded empty = sharecode::decode(sharecode::encode(levelgrid::Grid{}));
    ASSERT_TRUE(empty.ok()) << empty.message;
    EXPECT_TRUE(empty.grid == levelgrid::Grid{});
}

// A valid payload with other cells, under a correct checksum: for codes whose cells are
// no level.
std::string codeWithCells(const levelgrid::Grid& cells) { return sharecode::encode(cells); }

TEST(ShareCode, RefusedCodesSayWhatIsWrong) {
    const std::string good = sharecode::encode(shippedGrid(1));
    // Drops the prefix TS1. so that the same payload can be put behind other prefixes.
    const std::string body = good.substr(4);
    std::string flipped = good;
    // Index 10 is the seventh character after the prefix. The new one is still a valid character
    // and the length stays the same, which leaves the checksum to notice the change.
    flipped[10] = flipped[10] == 'A' ? 'B' : 'A';
    levelgrid::Grid badKind;
    // Kind ids end at KIND_COUNT - 1, so this is the first number that names no brick.
    badKind.set(3, 2, levelgrid::KIND_COUNT);
    levelgrid::Grid halfRectangle;
    // A rectangle is two columns wide, and column 15 is the last of 16, so its right half would
    // fall outside the grid.
    halfRectangle.set(15, 0, levelgrid::kindId({levelgrid::RECTANGLE, 1, 2}));
    levelgrid::Grid halfStand;
    // A stand is two rows high, and row 11 is the last of 12, so its lower half would fall
    // outside.
    halfStand.set(4, 11, levelgrid::kindId({levelgrid::STAND, 0, 1}));
    struct Case {
        std::string code;
        sharecode::Fault fault;
    } cases[] = {
        {"", sharecode::Fault::NotACode},
        {"hello", sharecode::Fault::NotACode},
        {"TS." + body, sharecode::Fault::NotACode},
        {"ts1." + body, sharecode::Fault::NotACode},
        {"TS2." + body, sharecode::Fault::UnknownVersion},
        {"TS01." + body, sharecode::Fault::UnknownVersion},
        {"TS1." + body.substr(0, 5) + "+" + body.substr(6), sharecode::Fault::BadCharacters},
        {"TS1." + body.substr(0, 5) + "=" + body.substr(6), sharecode::Fault::BadCharacters},
        {good + "\n\x01", sharecode::Fault::BadCharacters},
        {"TS1.", sharecode::Fault::Truncated},
        {good.substr(0, good.size() - 4), sharecode::Fault::Truncated},
        {good.substr(0, good.size() - 1), sharecode::Fault::Truncated},
        {good + "AAAA", sharecode::Fault::TooLong},
        {good + std::string(1000, 'A'), sharecode::Fault::TooLong},
        {flipped, sharecode::Fault::WrongChecksum},
        {codeWithCells(badKind), sharecode::Fault::BadContent},
        {codeWithCells(halfRectangle), sharecode::Fault::BadContent},
        {codeWithCells(halfStand), sharecode::Fault::BadContent},
    };
    for (const Case& c : cases) {
        const sharecode::Decoded d = sharecode::decode(c.code);
        // The exact fault also pins the order of the checks: a code cut short reports Truncated,
        // although its checksum could not match either.
        EXPECT_EQ(d.fault, c.fault) << c.code << " -> " << d.message;
        EXPECT_FALSE(d.message.empty()) << c.code;
    }
    // Spaces and a line break around a pasted code are no fault.
    EXPECT_TRUE(sharecode::decode("  " + good + "\r\n").ok());
}

// Tries the 63 other characters at each position after the prefix, then the code without that
// position. ASSERT ends the test at the first damaged code that decodes, and prints it.
TEST(ShareCode, EveryChangedOrDroppedCharacterIsRefused) {
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    for (int level : {1, 25, 37}) {
        const std::string good = sharecode::encode(shippedGrid(level));
        for (size_t i = 4; i < good.size(); ++i) {
            for (const char* ch = alphabet; *ch; ++ch) {
                // Putting the same character back would give the good code, which must decode.
                if (*ch == good[i]) continue;
                std::string changed = good;
                changed[i] = *ch;
                ASSERT_FALSE(sharecode::decode(changed).ok()) << changed;
            }
            std::string dropped = good;
            dropped.erase(i, 1);
            ASSERT_FALSE(sharecode::decode(dropped).ok()) << dropped;
        }
    }
}

TEST(ShareCode, APastedLinkGivesItsCode) {
    const std::string code = sharecode::encode(shippedGrid(3));
    EXPECT_EQ(sharecode::linkFor(code), "index.html?code=" + code);
    // The code ends at the ampersand, so a parameter that follows it in the link is not taken
    // along.
    EXPECT_EQ(sharecode::codeInText("https://example.org/index.html?code=" + code + "&x=1"), code);
    EXPECT_EQ(sharecode::codeInText(code), code);
    EXPECT_TRUE(sharecode::decode(sharecode::codeInText(sharecode::linkFor(code))).ok());
}

}  // namespace

namespace {

// The code's kind numbers are those of version 1: the brick art's table must still be that
// one, or every code would read as other bricks (a larger table needs a new version).
TEST(ShareCode, TheBrickArtHasTheKindsOfVersionOne) {
    // The same words (the order of the art's table does not matter).
    std::set<std::string> shapes(pieces::kBrickShapes.begin(), pieces::kBrickShapes.end());
    // Sets also drop repeated words, so these comparisons check which words exist and not how
    // often or where.
    std::set<std::string> colours(pieces::kBrickColours.begin(), pieces::kBrickColours.end());
    std::set<std::string> codeShapes, codeColours;
    for (int s = 0; s < levelgrid::SHAPE_COUNT; ++s) codeShapes.insert(levelgrid::shapeWord(s));
    for (int c = 0; c < levelgrid::COLOUR_COUNT; ++c) codeColours.insert(levelgrid::colourWord(c));
    EXPECT_EQ(shapes, codeShapes);
    EXPECT_EQ(colours, codeColours);
    EXPECT_EQ(pieces::kBrickMaxHits, levelgrid::MAX_HITS);
    // Every kind is a name the brick model reads back as the same brick.
    for (int id = 1; id < levelgrid::KIND_COUNT; ++id) {
        const auto look = pieces::parseBrickName(levelgrid::brickName(id));
        // The look is dereferenced next, so a name that cannot be read has to stop the test.
        ASSERT_TRUE(look.has_value()) << levelgrid::brickName(id);
        EXPECT_EQ(levelgrid::kindFromName(pieces::brickName(*look)), id);
    }
    // The two answers differ: a brick name that fits no kind gives -1, while a name that is no
    // brick gives 0, the number of an empty cell. That is why the loop above starts at 1.
    EXPECT_EQ(levelgrid::kindFromName("brick_square_blue_04level"), -1);
    EXPECT_EQ(levelgrid::kindFromName("wall_0"), 0);
}

}  // namespace
