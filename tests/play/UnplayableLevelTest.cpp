// A level layout that is missing, unreadable or without a brick to break must not leave a
// field that can never be won: a classic level says so in words and goes back to the level
// map; an endless run goes on with the next layout it can use. The log names the file.
#include <filesystem>
#include <fstream>

#include "PlayFixture.h"
#include "engine/render/Widgets.h"
#include "game/SceneIds.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// The built data tree as links, with one level file replaced (or missing when `content`
// is empty).
class DataWithOneLevel {
public:
    DataWithOneLevel(const std::string& file, const std::string& content) {
        test::linkBuiltDataTree(root_);
        const fs::path target = root_ / "ipad/layers" / file;
        fs::remove(target);
        if (!content.empty()) std::ofstream(target, std::ios::binary) << content;
    }
    std::string root() const { return root_.string(); }

private:
    test::TempDir temp_{"level"};
    fs::path root_ = temp_.path();
};

constexpr const char* kOnlyGrey =
    R"({"format": "tessellon-layout", "version": 1, "root": {"type": "node", "name": "root", "children": [)"
    R"({"type": "sprite", "name": "brick_square_grey", "anchor": [0.5, 0.5], "position": [384, 700], )"
    R"("frame": "ipad/brick/brick_square_grey.png"}]}})";

struct Case {
    const char* name;
    const char* content;  // "": the file is missing
};

class UnplayableLevel : public PlayFixture, public ::testing::WithParamInterface<Case> {
protected:
    bool logNames(const std::string& file) {
        for (const std::string& line : harness->logLines()) {
            if (line.find(file) != std::string::npos && line.find("missing") != std::string::npos)
                return true;
        }
        return false;
    }
};

// Whether a visible label under `n` reads `text`.
bool shows(engine::Node* n, const std::string& text) {
    for (engine::Node* c : n->getChildren()) {
        if (!c->isVisible()) continue;
        if (auto* l = dynamic_cast<engine::Label*>(c); l && l->getString() == text) return true;
        if (shows(c, text)) return true;
    }
    return false;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Classic: the words stay on the paused field for a moment, no finger starts the level,
// then the level map.
TEST_P(UnplayableLevel, ClassicSaysSoAndGoesBackToTheMap) {
    DataWithOneLevel data("Level_4.csb", GetParam().content);
    start({.level = 5, .dataDir = data.root()});
    ASSERT_NE(play, nullptr);
    EXPECT_TRUE(logNames("Level_4.csb"));
    EXPECT_TRUE(shows(harness->scene(), "Level 5 could not be loaded"));
    EXPECT_FALSE(gm()->session().getIsPlaying());
    tapField();
    harness->step(3);
    ASSERT_FALSE(play->getBalls().empty());
    EXPECT_FALSE(ball()->getFlyStatus());
    harness->keyBack();  // no question either: the field is on its way out
    harness->step(2);
    EXPECT_EQ(SceneHandler::sharedSceneHandler()->getCurSceneID(), SCENE_PLAY);
    harness->step(200);
    EXPECT_EQ(SceneHandler::sharedSceneHandler()->getCurSceneID(), SCENE_MAP_LEVEL);
}

// Endless: the run passes over the layout it cannot use to the next one.
TEST_P(UnplayableLevel, EndlessGoesOnWithTheNextLayout) {
    DataWithOneLevel data("Level_0.csb", GetParam().content);
    start({.level = 1, .mode = MODE_ENDLESS, .dataDir = data.root()});
    ASSERT_NE(play, nullptr);
    EXPECT_TRUE(logNames("Level_0.csb"));
    ASSERT_NE(play->bricks().layer(), nullptr);
    EXPECT_EQ(play->getLevel(), 2);
    EXPECT_GT(play->bricks().left(), 0);
    EXPECT_TRUE(gm()->session().getIsPlaying());
    tapField();
    harness->step(3);
    EXPECT_TRUE(ball()->getFlyStatus());
}

INSTANTIATE_TEST_SUITE_P(Layouts, UnplayableLevel,
                         ::testing::Values(Case{"missing", ""},
                                           Case{"cut_in_half", R"({"format": "tessellon-lay)"},
                                           Case{"only_grey_bricks", kOnlyGrey}),
                         [](const ::testing::TestParamInfo<Case>& p) {
                             return std::string(p.param.name);
                         });

}  // namespace
