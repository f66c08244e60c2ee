// The brick model: names read and written the one way, and a brick of more hits than the
// shipped art draws working end to end once its art has the steps (its own atlas, the
// level compiler, play in this process and a whole autoplay run with its report).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "PlayFixture.h"
#include "engine/render/Sprite.h"
#include "pieces/Brick.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using pieces::BrickLook;

TEST(BrickName, ReadsWhatItWritesAndRefusesOtherNames) {
    struct Case {
        const char* name;
        std::optional<BrickLook> look;
    };
    const Case cases[] = {
        {"brick_square_blue_03level", BrickLook{"square", "blue", 3}},
        {"ipad/brick/brick_stand_yellow_01level.png", BrickLook{"stand", "yellow", 1}},
        {"brick_circle_pink_12level.png", BrickLook{"circle", "pink", 12}},
        {"brick_rectangle_grey", BrickLook{"rectangle", "", 0}},
        {"ipad/brick/brick_circle_grey.png", BrickLook{"circle", "", 0}},
        {"brick_square_blue_00level", std::nullopt},   // no hits left is no brick
        {"brick_square_blue_3level", std::nullopt},    // one digit
        {"brick_square_blue_003level", std::nullopt},  // three digits for a small count
        {"brick_square_blue_+3level", std::nullopt},
        {"brick_square_blue_03", std::nullopt},
        {"brick_square_03level", std::nullopt},        // no colour
        {"brick_square_red_03level", std::nullopt},    // not a colour of the art
        {"brick_hexagon_blue_03level", std::nullopt},  // not a shape of the art
        {"brick_square_grey_03level", std::nullopt},
        {"brick_square_blue_03level_x", std::nullopt},
        {"wall_0", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pieces::parseBrickName(c.name), c.look);
        if (!c.look) continue;
        EXPECT_EQ(pieces::parseBrickName(pieces::brickName(*c.look)), c.look);
        EXPECT_EQ(pieces::parseBrickName(pieces::brickFrame(*c.look)), c.look);
    }
    // Every picture the table promises reads back as a brick within the table's range.
    for (const std::string& frame : pieces::allBrickFrames()) {
        const auto look = pieces::parseBrickName(frame);
        ASSERT_TRUE(look) << frame;
        EXPECT_LE(look->hits, pieces::kBrickMaxHits) << frame;
        EXPECT_EQ(pieces::brickFrame(*look), frame);
    }
}

// Runs a program of the build; "" when it succeeds, else what it printed. A sanitizer
// build checks this process for leaks, not the programs it starts (the atlas baker's
// font library keeps its caches to the end).
std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = popen(("ASAN_OPTIONS=detect_leaks=0 " + command + " 2>&1").c_str(), "r");
    if (!pipe) return "cannot run " + command;
    char buf[512];
    while (fgets(buf, sizeof buf, pipe)) out += buf;
    const int status = pclose(pipe);
    if (status != 0) out += "\n(exit status " + std::to_string(status) + ")";
    return status == 0 ? std::string() : out;
}

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

constexpr int kFourHits = 4;
const fs::path kLevelSource = fs::path(TESSELLON_SOURCE_DIR) / "tests/play/fixtures/four_hits.txt";

// A data tree whose brick art has one damage step more than the shipped one and whose
// first level is the four-hit test level: the art copied and its manifest given a fourth
// step, baked into an atlas, the level compiled against that manifest, the rest of the
// built tree linked.
class FourHitData {
public:
    FourHitData() {
        const fs::path art = temp_ / "art";
        fs::copy(fs::path(TESSELLON_SOURCE_DIR) / "assets/art", art, fs::copy_options::recursive);
        manifest_ = art / "ipad/brick/bricks.json";
        nlohmann::json doc = nlohmann::json::parse(std::ifstream(manifest_));
        // Three pips and two: a picture of its own.
        doc["steps"][pieces::brickStep(kFourHits)] = {
            {"STRENGTH_3", "1"}, {"STRENGTH_2", "1"}, {"STRENGTH_1", "0"}};
        std::ofstream(manifest_) << doc.dump(2);

        const fs::path baked = temp_ / "baked";
        error_ =
            run(std::string(TESSELLON_ATLAS_BAKER) + " bake " + quoted(art) + " " + quoted(baked));
        if (!error_.empty()) return;
        test::linkBuiltDataTree(data());
        for (const char* file : {"ipad/images/image.png", "ipad/images/image.plist"}) {
            fs::remove(data() / file);
            fs::copy_file(baked / file, data() / file);
        }
        fs::remove(data() / "ipad/layers/Level_0.csb");
        error_ = compile(manifest_, data() / "ipad/layers/Level_0.csb");
    }
    fs::path data() const { return temp_ / "data"; }
    const std::string& error() const { return error_; }
    // The level compiler's complaint about the test level with `manifest`, "" when it
    // compiled.
    static std::string compile(const fs::path& manifest, const fs::path& out) {
        return run(std::string(TESSELLON_PYTHON) + " " + TESSELLON_LEVEL_COMPILER + " --bricks " +
                   quoted(manifest) + " " + quoted(kLevelSource) + " " + quoted(out));
    }

private:
    test::TempDir temp_{"four-hits"};
    fs::path manifest_;
    std::string error_;
};

class FourHitBrick : public PlayFixture {};

// The shipped manifest has three steps: the compiler refuses the level, as the model's
// table (built from that manifest) would not draw it.
TEST_F(FourHitBrick, LevelIsRefusedWithTheShippedArt) {
    test::TempDir out("four-hits-refused");
    const std::string shipped =
        (fs::path(TESSELLON_SOURCE_DIR) / "assets/art/ipad/brick/bricks.json").string();
    const std::string complaint = FourHitData::compile(shipped, out / "Level_0.csb");
    if (pieces::kBrickMaxHits >= kFourHits) GTEST_SKIP() << "the shipped art draws four hits";
    EXPECT_NE(complaint.find("hit count"), std::string::npos) << complaint;
    EXPECT_FALSE(fs::exists(out / "Level_0.csb"));
}

// Played here: each hit shows the picture of the hits left, the fourth breaks it.
TEST_F(FourHitBrick, TakesFourHitsWithAPictureForEach) {
    FourHitData tree;
    ASSERT_EQ(tree.error(), "");
    start({.dataDir = tree.data().string()});
    engine::Sprite* brick = nullptr;
    for (engine::Node* c : play->bricks().layer()->getChildren()) {
        const BrickLook* look = pieces::lookOf(c);
        if (look && look->hits == kFourHits) brick = dynamic_cast<engine::Sprite*>(c);
    }
    ASSERT_NE(brick, nullptr);
    engine::RefPtr<engine::Sprite> keep(brick);
    const BrickLook first = *pieces::lookOf(brick);
    const int left = play->bricks().left();
    auto rectOf = [](const BrickLook& l) {
        const engine::SpriteFrame* f =
            engine::SpriteFrameCache::instance().getSpriteFrameByName(pieces::brickFrame(l));
        return f ? f->rect : engine::Rect();
    };
    EXPECT_EQ(brick->getTextureRect(), rectOf(first));
    for (int remaining = kFourHits - 1; remaining >= 1; --remaining) {
        contact(ball(), brick);
        BrickLook now = first;
        now.hits = remaining;
        ASSERT_NE(pieces::lookOf(brick), nullptr);
        EXPECT_EQ(*pieces::lookOf(brick), now);
        EXPECT_NE(rectOf(now), engine::Rect()) << pieces::brickFrame(now);
        EXPECT_EQ(brick->getTextureRect(), rectOf(now)) << pieces::brickFrame(now);
        harness->step(30);
    }
    EXPECT_EQ(play->results().getScore(), 3 * 50);
    contact(ball(), brick);
    EXPECT_EQ(brick->getParent(), nullptr);
    EXPECT_EQ(play->bricks().left(), left - 1);
}

// The whole game on that tree: the autoplay clears the level and the report counts every
// brick broken.
TEST_F(FourHitBrick, AutoplayClearsTheLevelAndReportsIt) {
    FourHitData tree;
    ASSERT_EQ(tree.error(), "");
    test::TempDir runDir("four-hits-run");
    const fs::path report = runDir / "report.json";
    fs::create_directories(runDir / "save");
    const std::string complaint =
        run("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + quoted(TESSELLON_EXE) +
            " --headless --autoplay --level 1 --seed 1 --max-frames 72000 --data " +
            quoted(tree.data()) + " --save " + quoted(runDir / "save") + " --report " +
            quoted(report) + " > /dev/null");
    ASSERT_EQ(complaint, "");
    const nlohmann::json doc = nlohmann::json::parse(std::ifstream(report), nullptr, false);
    ASSERT_TRUE(doc.is_object());
    EXPECT_EQ(doc.value("result", ""), "win");
    EXPECT_EQ(doc.value("bricksLeft", -1), 0);
    // The level: 2 square and 2 rectangle four-hit bricks, 12 circles of one hit.
    const nlohmann::json& broken = doc["bricksBroken"];
    EXPECT_EQ(broken.value("square", 0), 2);
    EXPECT_EQ(broken.value("rectangle", 0), 2);
    EXPECT_EQ(broken.value("circle", 0), 12);
}

}  // namespace
