// The visible rectangle under the larger-ratio rule, frame/design conversions, and the
// search folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Files.h"
#include "engine/core/Scene.h"
#include "engine/platform/App.h"
#include "support/EngineHarness.h"
#include "support/TempDir.h"

namespace {

using engine::Size;
using engine::Vec2;

// One frame size in pixels with the visible rectangle expected for it in design units. Each row
// becomes one test, which starts its own harness with that frame and compares the App's answers
// with the other two fields.
struct ScreenCase {
    Size frame;
    Size visible;
    Vec2 origin;
};

class ScreenTest : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(ScreenTest, VisibleRectangleAndConversions) {
    const ScreenCase& c = GetParam();
    test::HarnessOptions o;
    o.frameSize = c.frame;
    test::EngineHarness h(o);
    engine::App& app = h.app();

    // The expected figures are rounded, so they are compared with a tolerance: for 394x700 the
    // width is 394 / (700 / 1024) = 576.366, against 576.37 in the table.
    EXPECT_NEAR(app.getVisibleSize().width, c.visible.width, 0.05);
    EXPECT_NEAR(app.getVisibleSize().height, c.visible.height, 0.05);
    EXPECT_NEAR(app.getVisibleOrigin().x, c.origin.x, 0.05);
    EXPECT_NEAR(app.getVisibleOrigin().y, c.origin.y, 0.05);

    // The frame's bottom-left pixel corner is the visible origin; its top-right corner is
    // the far corner of the visible rectangle.
    const Vec2 bl = app.frameToDesign({0, c.frame.height});
    EXPECT_NEAR(bl.x, c.origin.x, 0.01);
    EXPECT_NEAR(bl.y, c.origin.y, 0.01);
    // Frame y runs down from the top while design y runs up, so y = 0 here is the top edge and y =
    // height above was the bottom one.
    const Vec2 tr = app.frameToDesign({c.frame.width, 0});
    EXPECT_NEAR(tr.x, c.origin.x + c.visible.width, 0.05);
    EXPECT_NEAR(tr.y, c.origin.y + c.visible.height, 0.05);

    // The centre of the design area is the centre of the frame, and back again.
    const Vec2 centre = app.designToFrame({384, 512});
    EXPECT_NEAR(centre.x, c.frame.width / 2, 0.01);
    EXPECT_NEAR(centre.y, c.frame.height / 2, 0.01);
    // In the 1024x512 case the visible y range is 320 to 704, so 900 lies outside it and maps to a
    // negative frame y. The round trip holds there only if neither conversion clamps.
    const Vec2 back = app.frameToDesign(app.designToFrame({100, 900}));
    EXPECT_NEAR(back.x, 100, 0.01);
    EXPECT_NEAR(back.y, 900, 0.01);
}

// The scale is the larger of the two frame/design ratios. For 1080x1920 over 768x1024 these are
// 1.406 and 1.875, so the visible width is 1080 / 1.875 = 576 and the origin x is (768 - 576) / 2
// = 96.
INSTANTIATE_TEST_SUITE_P(Frames, ScreenTest,
                         ::testing::Values(ScreenCase{{768, 1024}, {768, 1024}, {0, 0}},
                                           ScreenCase{{384, 512}, {768, 1024}, {0, 0}},
                                           ScreenCase{{1080, 1920}, {576, 1024}, {96, 0}},
                                           ScreenCase{{394, 700}, {576.37f, 1024}, {95.81f, 0}},
                                           // A wide frame cuts off the top and bottom.
                                           ScreenCase{{1024, 512}, {768, 384}, {0, 320}}),
                         [](const auto& param) {
                             // The frame size names the test, as in 1080x1920. Names must be
                             // unique within the suite, so two rows may not share a frame.
                             return std::to_string(int(param.param.frame.width)) + "x" +
                                    std::to_string(int(param.param.frame.height));
                         });

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
protected:
    // same.txt is in both folders with different text, so the text read back tells which folder
    // answered.
    void SetUp() override {
        write("first/same.txt", "first");
        write("second/same.txt", "second");
        write("second/only_second.txt", "second only");
        write("at_root.txt", "root");
        write("first/nested/deep.txt", "deep");
        files().setDataRoot(root_.string());
        files().setSearchPaths({"first", "second"});
    }
    // The FileUtils instance is shared by the whole process, so its root and folders are put back
    // before the next test.
    void TearDown() override {
        files().setSearchPaths({});
        files().setDataRoot("");
    }
    // The parent folders are made first because ofstream does not create them. The temporary
    // stream closes at the end of its statement, so the text is on disk before any read.
    void write(const std::string& rel, const std::string& text) {
        fs::create_directories((root_ / rel).parent_path());
        std::ofstream(root_ / rel) << text;
    }
    static engine::FileUtils& files() { return engine::FileUtils::instance(); }
    test::TempDir temp_{"files"};
    // Initialised from temp_, so it must stay declared after it.
    fs::path root_ = temp_.path();
};

TEST_F(FilesTest, EarlierFolderWinsThenLaterThenRoot) {
    EXPECT_EQ(files().readText("same.txt").value_or(""), "first");
    EXPECT_EQ(files().readText("only_second.txt").value_or(""), "second only");
    EXPECT_EQ(files().readText("at_root.txt").value_or(""), "root");
    EXPECT_EQ(files().readText("nested/deep.txt").value_or(""), "deep");
    EXPECT_FALSE(files().readText("missing.txt").has_value());
    EXPECT_EQ(files().fullPathForFilename("missing.txt"), "");

    // The list is replaceable: reversing it reverses the precedence.
    files().setSearchPaths({"second", "first"});
    EXPECT_EQ(files().readText("same.txt").value_or(""), "second");
}

TEST_F(FilesTest, NamesLeavingTheDataRootAreRefused) {
    // The file really is written beside the root, so the empty answer below cannot come from its
    // being absent. The process id keeps parallel runs off each other's file.
    write("../outside-" + std::to_string(::getpid()) + ".txt", "secret");
    for (const std::string& name :
         {"../outside-" + std::to_string(::getpid()) + ".txt", std::string("first/../same.txt"),
          (root_ / "at_root.txt").string()}) {
        EXPECT_EQ(files().fullPathForFilename(name), "") << name;
    }
    fs::remove(root_.parent_path() / ("outside-" + std::to_string(::getpid()) + ".txt"));
}

// The design size is the delegate's, given before it launches: the engine has none of its
// own, and scenes made at launch already have it.
TEST(AppConfigurationTest, DesignSizeComesFromTheDelegateBeforeLaunching) {
    // Its design size differs from the 768x1024 used above, so a size left over or built in would
    // show.
    struct OtherGame : engine::ApplicationDelegate {
        Size atLaunch;
        engine::AppConfiguration configuration() const override {
            return {"other game", {640, 960}, {}, {}};
        }
        bool applicationDidFinishLaunching() override {
            atLaunch = engine::App::instance().getDesignSize();
            engine::App::instance().runWithScene(engine::Scene::create());
            return true;
        }
        void applicationDidEnterBackground() override {}
        void applicationWillEnterForeground() override {}
    } game;
    const test::TempDir save("config");
    engine::App& app = engine::App::instance();
    // The App is one instance for the process; the reset clears what an earlier test configured,
    // and the design size is then empty until a delegate gives one.
    app.reset();
    EXPECT_EQ(app.getDesignSize(), Size());
    engine::AppOptions o;
    o.render = engine::RenderMode::None;
    o.audio = false;
    o.seedGiven = true;
    o.seed = 1;
    o.dataDir = TESSELLON_TEST_DATA_DIR;
    o.saveDir = save.str();
    app.configure(o);
    app.start(game);
    EXPECT_EQ(game.atLaunch, Size(640, 960));
    ASSERT_NE(app.getRunningScene(), nullptr);
    EXPECT_EQ(app.getRunningScene()->getContentSize(), Size(640, 960));
    // The App outlives this test but the delegate and the save folder are locals, so it is reset
    // while both still exist.
    app.reset();
}

}  // namespace
