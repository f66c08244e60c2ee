// The 39 compiled levels: brick names follow the game's grammar, every damage step has a
// picture, bricks sit on the field's grid, every breakable brick can be reached, and the
// level compiler refuses broken grids.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <queue>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pieces/Brick.h"

namespace {

constexpr int kLevels = 39;
// Positions are brick centres with y growing upwards, so the field spans x 32 to 736 (16 × 44) and
// y 930 down to 402 (12 × 44).
constexpr float kCell = 44.0f, kFieldLeft = 32.0f, kFieldTop = 930.0f;
constexpr int kColumns = 16, kRows = 12;

std::string dataPath(const std::string& rel) {
    return std::string(TESSELLON_TEST_DATA_DIR) + "/" + rel;
}

// Failure comes back in two forms: null when the file cannot be opened, and a discarded value when
// the text is not valid JSON, because the last argument turns parse exceptions off. Callers have
// to test for both.
nlohmann::json readJson(const std::string& path) {
    std::ifstream in(path);
    if (!in) return nullptr;
    return nlohmann::json::parse(in, nullptr, false);
}

struct Brick {
    std::string name, frame, shape, colour;  // colour "" for grey
    int hits = 0;                            // 0 for grey
    float x = 0, y = 0;
};

// Returns the bricks in the order of the file's children, which the layout loader test relies on
// when it compares by index. A missing or malformed file gives an empty list, not a failure.
std::vector<Brick> loadLevel(int index) {
    std::vector<Brick> out;
    nlohmann::json doc = readJson(dataPath("ipad/layers/Level_" + std::to_string(index) + ".csb"));
    if (doc.is_discarded() || doc.is_null()) return out;
    for (const auto& child : doc["root"]["children"]) {
        Brick b;
        b.name = child.value("name", "");
        b.frame = child.value("frame", "");
        const auto& pos = child["position"];
        // Any other form of position leaves 0,0. For a one-cell brick cellsOf turns that into
        // column -1, row 21, so the grid test reports it as off the field.
        if (pos.is_array() && pos.size() == 2) {
            b.x = pos[0].get<float>();
            b.y = pos[1].get<float>();
        }
        // A name the parser rejects keeps an empty shape and 0 hits. Hits alone would make it look
        // grey, so the empty shape is the mark of a bad name.
        if (const auto look = pieces::parseBrickName(b.name)) {
            b.shape = look->shape;
            b.colour = look->colour;
            b.hits = look->hits;
        }
        out.push_back(b);
    }
    return out;
}

// Cells a brick covers: rectangles are two wide, stands two tall.
std::vector<std::pair<int, int>> cellsOf(const Brick& b) {
    int w = b.shape == "rectangle" ? 2 : 1, h = b.shape == "stand" ? 2 : 1;
    // Subtracting half the width turns the centre into the left edge before rounding. A rectangle
    // at x = 76 gives 44 / 44 - 1 = 0 and covers columns 0 and 1; a one-cell brick at x = 54 gives
    // 0.5 - 0.5 = 0. Rounding snaps small offsets to the nearest cell.
    int col = static_cast<int>(std::lround((b.x - kFieldLeft) / kCell - w / 2.0f));
    // Rows count downwards from the top edge, hence kFieldTop - y. A stand at y = 886 gives 1 - 1
    // = 0 and covers rows 0 and 1.
    int row = static_cast<int>(std::lround((kFieldTop - b.y) / kCell - h / 2.0f));
    std::vector<std::pair<int, int>> cells;
    for (int r = row; r < row + h; ++r)
        for (int c = col; c < col + w; ++c) cells.emplace_back(r, c);
    return cells;
}

TEST(LevelData, EveryLevelHoldsWellNamedBricksOnTheGrid) {
    for (int i = 0; i < kLevels; ++i) {
        SCOPED_TRACE("Level_" + std::to_string(i));
        nlohmann::json doc = readJson(dataPath("ipad/layers/Level_" + std::to_string(i) + ".csb"));
        ASSERT_FALSE(doc.is_null() || doc.is_discarded());
        EXPECT_EQ(doc.value("format", ""), "tessellon-layout");
        std::vector<Brick> bricks = loadLevel(i);
        ASSERT_FALSE(bricks.empty());
        int breakable = 0;
        std::set<std::pair<int, int>> used;
        for (const Brick& b : bricks) {
            SCOPED_TRACE(b.name);
            // Must come before cellsOf, which would take an empty shape for a one-cell brick.
            // Being an assertion, it ends the whole test at the first bad name.
            ASSERT_FALSE(b.shape.empty()) << "name outside the brick grammar";
            EXPECT_EQ(b.frame, "ipad/brick/" + b.name + ".png");
            if (b.hits > 0) ++breakable;
            for (auto cell : cellsOf(b)) {
                EXPECT_TRUE(cell.first >= 0 && cell.first < kRows && cell.second >= 0 &&
                            cell.second < kColumns)
                    << "off the field at " << b.x << "," << b.y;
                // insert reports false when the cell is already taken, so two bricks sharing even
                // one cell are caught.
                EXPECT_TRUE(used.insert(cell).second) << "overlaps another brick";
            }
        }
        EXPECT_GT(breakable, 0);
    }
}

TEST(LevelData, LevelsUseEveryShapeGreyAndMultiHitBricks) {
    std::set<std::string> shapes;
    int grey = 0, multiHit = 0;
    size_t firstSize = loadLevel(0).size(), lastSize = loadLevel(kLevels - 1).size();
    for (int i = 0; i < kLevels; ++i)
        for (const Brick& b : loadLevel(i)) {
            shapes.insert(b.shape);
            grey += b.hits == 0;
            multiHit += b.hits > 1;
        }
    EXPECT_EQ(shapes.size(), 4u);
    EXPECT_GT(grey, 0);
    EXPECT_GT(multiHit, 0);
    // Strictly more than double: with 20 bricks in the first level, the last needs at least 41.
    EXPECT_GT(lastSize, 2 * firstSize) << "late levels should be longer than early ones";
}

TEST(LevelData, EveryDamageStepHasAPictureInTheAtlas) {
    nlohmann::json atlas = readJson(dataPath("ipad/images/image.plist"));
    if (atlas.is_null() || atlas.is_discarded()) GTEST_SKIP() << "no atlas in the data tree yet";
    const auto& frames = atlas["frames"];
    for (int i = 0; i < kLevels; ++i)
        for (const Brick& b : loadLevel(i)) {
            EXPECT_TRUE(frames.contains(b.frame)) << "Level_" << i << ": " << b.frame;
            // The undamaged picture is checked above, so the steps start one hit lower. A brick
            // with 3 hits looks up steps 2 and 1; grey and single-hit bricks look up none.
            for (int step = b.hits - 1; step >= 1; --step) {
                const std::string f = pieces::brickFrame({b.shape, b.colour, step});
                EXPECT_TRUE(frames.contains(f)) << "Level_" << i << ": " << f;
            }
        }
}

// Grey bricks are the only walls; breakable ones will go. The ball enters from below the
// grid and passes through open cells, never between two grey cells meeting at a corner.
TEST(LevelData, EveryBreakableBrickCanBeReached) {
    for (int i = 0; i < kLevels; ++i) {
        SCOPED_TRACE("Level_" + std::to_string(i));
        std::vector<Brick> bricks = loadLevel(i);
        // One row more than the field has: index kRows is the open row beneath the bricks, where
        // the search starts.
        std::array<std::array<bool, kColumns>, kRows + 1> wall{}, seen{};
        for (const Brick& b : bricks)
            if (b.hits == 0)
                for (auto [r, c] : cellsOf(b)) wall[r][c] = true;
        std::queue<std::pair<int, int>> todo;
        for (int c = 0; c < kColumns; ++c) {  // the open row below the grid
            seen[kRows][c] = true;
            todo.push({kRows, c});
        }
        while (!todo.empty()) {
            auto [r, c] = todo.front();
            todo.pop();
            // Sideways and vertical steps only. With grey cells at (5,3) and (4,4), the way from
            // (5,4) to (4,3) is shut, since both cells it could pass through are walls.
            const int dr[] = {1, -1, 0, 0}, dc[] = {0, 0, 1, -1};
            for (int k = 0; k < 4; ++k) {
                int nr = r + dr[k], nc = c + dc[k];
                // The range checks stand first so that the arrays are not read outside their
                // bounds. nr may equal kRows, the entry row, while nc must stay below kColumns.
                if (nr < 0 || nr > kRows || nc < 0 || nc >= kColumns || seen[nr][nc] ||
                    wall[nr][nc])
                    continue;
                // Marked when queued, not when taken out, so a cell enters the queue at most once
                // and the search ends.
                seen[nr][nc] = true;
                todo.push({nr, nc});
            }
        }
        for (const Brick& b : bricks) {
            if (b.hits == 0) continue;
            bool reached = false;
            // One reached cell is enough for a two-cell brick, as the ball can hit it from there.
            for (auto [r, c] : cellsOf(b)) reached = reached || seen[r][c];
            EXPECT_TRUE(reached) << b.name << " at " << b.x << "," << b.y << " is sealed in";
        }
    }
}

// One broken grid with the line number and the piece of text that the compiler's message has to
// contain.
struct BadGrid {
    const char* file;
    int line;
    const char* problem;
};

class LevelCompilerRejects : public testing::TestWithParam<BadGrid> {};

TEST_P(LevelCompilerRejects, NamingFileAndLine) {
    const BadGrid& bad = GetParam();
    std::string src = std::string(TESSELLON_SOURCE_DIR) + "/tests/data_levels/fixtures/" + bad.file;
    std::string out = std::string(TESSELLON_BINARY_DIR) + "/bad_level_" + bad.file + ".csb";
    // popen in read mode captures standard output only, so 2>&1 is needed to bring error messages
    // into the same pipe.
    std::string cmd = std::string(TESSELLON_PYTHON) + " " + TESSELLON_LEVEL_COMPILER + " " + src +
                      " " + out + " 2>&1";
    FILE* pipe = popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string text;
    char buf[512];
    while (fgets(buf, sizeof buf, pipe)) text += buf;
    // Called after the loop has read to the end of the output; the status is non-zero when the
    // command fails.
    int status = pclose(pipe);
    EXPECT_NE(status, 0);
    EXPECT_NE(text.find(src + ":" + std::to_string(bad.line) + ":"), std::string::npos) << text;
    EXPECT_NE(text.find(bad.problem), std::string::npos) << text;
    std::ifstream written(out);
    EXPECT_FALSE(written.good()) << "no output for a broken grid";
}

INSTANTIATE_TEST_SUITE_P(Grids, LevelCompilerRejects,
                         testing::Values(BadGrid{"bad_width.txt", 4, "15 cells"},
                                         BadGrid{"bad_legend.txt", 3, "not in the legend"},
                                         BadGrid{"bad_rectangle.txt", 3, "needs its pair"},
                                         BadGrid{"bad_sealed.txt", 5, "sealed in"},
                                         BadGrid{"bad_hits.txt", 1, "hit count"}),
                         [](const testing::TestParamInfo<BadGrid>& p) {
                             // Test names may hold only letters, digits and underscores, so the
                             // extension is cut: bad_width.txt becomes bad_width.
                             std::string name = p.param.file;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace

#include "engine/core/Files.h"
#include "engine/render/Layout.h"
#include "engine/render/Sprite.h"
#include "support/Harness.h"

namespace {

// The game's own loader reads every level without a complaint, and each brick's picture
// has the size the field's grid was laid out for.
TEST(LevelData, LevelsLoadThroughTheLayoutLoader) {
    test::HarnessOptions options;
    options.bootGame = false;
    test::Harness h(options);
    engine::FileUtils::instance().setSearchPaths(
        {"ipad/images", "ipad/layers", "ipad/partical", "fonts", "sounds"});
    ASSERT_TRUE(engine::SpriteFrameCache::instance().addSpriteFramesWithFile("image.plist"));
    // Drops what the setup logged, so the check at the end sees only lines from loading the
    // levels.
    h.clearLog();
    for (int i = 0; i < kLevels; ++i) {
        SCOPED_TRACE("Level_" + std::to_string(i));
        engine::Node* level =
            engine::LayoutLoader::createNode("Level_" + std::to_string(i) + ".csb");
        ASSERT_NE(level, nullptr);
        // The same file read a second way, as plain JSON, gives the expected values for the
        // engine's nodes.
        const std::vector<Brick> bricks = loadLevel(i);
        // Has to stop the test on a mismatch, because the loop below uses one index for both
        // lists.
        ASSERT_EQ(level->getChildren().size(), bricks.size());
        for (size_t k = 0; k < bricks.size(); ++k) {
            engine::Node* child = level->getChildren()[k];
            EXPECT_EQ(child->getName(), bricks[k].name);
            // Two cells of 44 make 88: rectangles are double in width, stands in height.
            const float w = bricks[k].shape == "rectangle" ? 88.0f : 44.0f;
            const float hgt = bricks[k].shape == "stand" ? 88.0f : 44.0f;
            EXPECT_EQ(child->getContentSize().width, w) << bricks[k].name;
            EXPECT_EQ(child->getContentSize().height, hgt) << bricks[k].name;
        }
    }
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty log.
    EXPECT_TRUE(h.logLines().empty()) << h.logLines().front();
}

}  // namespace
