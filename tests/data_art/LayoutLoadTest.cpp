// Every layout file through the engine's own loader: it builds without a single log line
// (no field the loader skips, no picture or font it cannot find), and the children the
// screens look up are found by child-by-name, with the widget type the code expects.
#include <gtest/gtest.h>

#include <string>

#include "ArtData.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/render/FontCache.h"
#include "engine/render/Layout.h"
#include "engine/render/Sprite.h"

using namespace artdata;

namespace {

class LayoutLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& files = engine::FileUtils::instance();
        files.setDataRoot(TESSELLON_TEST_DATA_DIR);
        files.setSearchPaths({"ipad/images", "ipad/layers", "ipad/partical", "fonts", "sounds"});
        engine::logsink::setQuiet(true);
        engine::logsink::setCapture(true);
        ASSERT_TRUE(engine::SpriteFrameCache::instance().addSpriteFramesWithFile("image.plist"));
        engine::logsink::clearCaptured();
    }
    void TearDown() override {
        engine::drainAutoreleasePool();  // the trees built here, as a frame's end would
        engine::SpriteFrameCache::instance().clear();
        engine::TextureCache::instance().clear();
        engine::FontCache::instance().clear();
    }
};

std::string logText() {
    std::string all;
    for (const auto& l : engine::logsink::captured()) all += l + "\n";
    return all;
}

engine::Node* follow(engine::Node* node, const std::string& path) {
    size_t start = 0;
    while (node && start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        node = node->getChildByName(path.substr(start, end - start));
        start = end + 1;
    }
    return node;
}

TEST_F(LayoutLoadTest, EveryLayoutLoadsWithoutAComplaint) {
    for (const char* file : kLayouts) {
        SCOPED_TRACE(file);
        engine::logsink::clearCaptured();
        engine::RefPtr<engine::Node> root(engine::LayoutLoader::createNode(file));
        EXPECT_NE(root.get(), nullptr);
        EXPECT_TRUE(engine::logsink::captured().empty()) << logText();
    }
}

TEST_F(LayoutLoadTest, ScreensFindTheirWidgetsByName) {
    for (const auto& r : kRequired) {
        SCOPED_TRACE(std::string(r.file) + ": " + r.path);
        engine::RefPtr<engine::Node> root(engine::LayoutLoader::createNode(r.file));
        ASSERT_NE(root.get(), nullptr);
        engine::Node* n = follow(root.get(), r.path);
        ASSERT_NE(n, nullptr);
        // the code casts by the name's kind: buttons are buttons, labels are labels
        std::string last = std::string(r.path).substr(std::string(r.path).rfind('/') + 1);
        if (last.rfind("btn_", 0) == 0) {
            EXPECT_STREQ(n->typeName(), "button");
        }
        if (last == "score" || last == "life" || last == "highscore" || last == "level" ||
            last.rfind("text", 0) == 0 || last.find("score_2") != std::string::npos ||
            last == "BitmapFontLabel_1_1_0") {
            EXPECT_STREQ(n->typeName(), "label");
        }
    }
}

}  // namespace
