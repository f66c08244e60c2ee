// Layout files: building the tree, the layout pass, and what a bad file does.
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/render/Layout.h"
#include "engine/render/Widgets.h"

using namespace engine;

namespace rendertest {
namespace {

// Feeds small layouts, written as JSON in the tests, to LayoutLoader and checks the node tree and
// the log lines that come back. layout() puts a root node's JSON inside the header the loader
// accepts, so the text gets past the format and version checks. It goes in through
// createNodeFromString, whose second argument is the name its log lines carry, or through a file
// under ipad/layers for createNode and buildAhead. Tests count the captured lines holding that
// name: none where all is well, otherwise one for each problem.
std::string layout(const std::string& root) {
    return R"({ "format": "tessellon-layout", "version": 1, "root": )" + root + "}";
}

// Each test starts with an atlas of two frames and one loose picture. The frames' names are whole
// paths, and layouts must name them the same way; bg.png is in no atlas and is asked for by its
// bare name.
class LayoutTest : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        writePng("ipad/images/atlas.png", 64, 64, {255, 255, 255, 255});
        writeFile("ipad/images/image.plist",
                  R"({"texture": "atlas.png", "frames": {
                      "ipad/images/btn.png": {"x": 0, "y": 0, "w": 40, "h": 20},
                      "ipad/images/dot.png": {"x": 40, "y": 0, "w": 10, "h": 10}}})");
        ASSERT_TRUE(SpriteFrameCache::instance().addSpriteFramesWithFile("image.plist"));
        writePng("ipad/images/bg.png", 8, 6, {0, 0, 255, 255});
    }
};

TEST_F(LayoutTest, PercentagesAreAppliedOnLoadAndAgainByTheLayoutPass) {
    // Percentages are of the parent: box is 0.5 x 768 by 0.25 x 1024, so 384 x 256 at (192, 512).
    // Inner takes its share of the box, not of the root: 0.5 gives 192 x 128, and a position of 1
    // is the box's far corner, (384, 256).
    writeFile("ipad/layers/Screen.csb", layout(R"({
        "type": "node", "name": "root", "size": [768, 1024],
        "children": [
          { "type": "panel", "name": "box", "percentSize": [0.5, 0.25],
            "percentPosition": [0.25, 0.5],
            "children": [
              { "type": "node", "name": "inner", "percentPosition": [1, 1],
                "percentSize": [0.5, 0.5] },
              { "type": "node", "name": "fixed", "position": [7, 9], "size": [3, 4] } ] } ] })"));
    Node* root = LayoutLoader::createNode("Screen.csb");
    ASSERT_NE(root, nullptr) << allLog();
    Node* box = root->getChildByName("box");
    ASSERT_NE(box, nullptr);
    Node* inner = box->getChildByName("inner");
    Node* fixed = box->getChildByName("fixed");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(box->getContentSize(), Size(384, 256));
    EXPECT_EQ(box->getPosition(), Vec2(192, 512));
    EXPECT_EQ(inner->getPosition(), Vec2(384, 256));
    EXPECT_EQ(inner->getContentSize(), Size(192, 128));

    // A taller screen: the pass re-applies sizes before positions, top down.
    root->setContentSize({576, 1024 * 6});
    // The box becomes 288 x 1536 from a root of 576 x 6144, and inner is half of that, 144 x 768.
    // Were inner worked out before the box, it would still get 192 x 128. Fixed has no
    // percentages, so the pass leaves it as it was.
    doLayout(root);
    EXPECT_EQ(box->getContentSize(), Size(288, 1536));
    EXPECT_EQ(box->getPosition(), Vec2(144, 3072));
    EXPECT_EQ(inner->getPosition(), Vec2(288, 1536));
    EXPECT_EQ(inner->getContentSize(), Size(144, 768));
    EXPECT_EQ(fixed->getPosition(), Vec2(7, 9));
    EXPECT_EQ(fixed->getContentSize(), Size(3, 4));
    EXPECT_TRUE(logLinesWith("Screen.csb").empty()) << allLog();
}

TEST_F(LayoutTest, FieldsReachTheWidgets) {
    Node* root = LayoutLoader::createNodeFromString(layout(R"({
        "type": "node", "size": [768, 1024], "children": [
          { "type": "button", "name": "btn_play", "tag": 12, "normal": "ipad/images/btn.png",
            "position": [100, 200], "z": 5, "enabled": false, "bright": false },
          { "type": "button", "name": "btn_big", "normal": "ipad/images/btn.png", "size": [80, 60] },
          { "type": "sprite", "name": "dot", "frame": "ipad/images/dot.png", "scale": [2, 3],
            "rotation": 30, "opacity": 100, "color": [255, 0, 0], "visible": false, "z": -2 },
          { "type": "image", "name": "bg", "file": "bg.png", "size": [100, 50],
            "anchor": [0, 0] },
          { "type": "panel", "name": "dim", "swallowTouches": true,
            "backgroundColor": [0, 0, 0, 128] } ] })"),
                                                    "Fields.csb");
    ASSERT_NE(root, nullptr) << allLog();
    EXPECT_TRUE(logLinesWith("Fields.csb").empty()) << allLog();

    // The cast checks the type as well as the name: it gives null if "button" built some other
    // class.
    auto* play = dynamic_cast<Button*>(root->getChildByName("btn_play"));
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->getTag(), 12);
    EXPECT_EQ(play->getLocalZOrder(), 5);
    EXPECT_EQ(play->getContentSize(), Size(40, 20));  // from the picture
    EXPECT_EQ(play->getPosition(), Vec2(100, 200));
    EXPECT_FALSE(play->isEnabled());
    EXPECT_FALSE(play->isBright());
    EXPECT_EQ(root->getChildByName("btn_big")->getContentSize(), Size(80, 60));

    auto* dot = dynamic_cast<Sprite*>(root->getChildByName("dot"));
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->getContentSize(), Size(10, 10));
    // The rectangle is the frame's place in the atlas, so x is 40 although the node is 10 x 10.
    EXPECT_EQ(dot->getTextureRect(), Rect(40, 0, 10, 10));
    EXPECT_EQ(dot->getScaleX(), 2);
    EXPECT_EQ(dot->getScaleY(), 3);
    EXPECT_EQ(dot->getRotation(), 30);
    EXPECT_EQ(dot->getOpacity(), 100);
    EXPECT_EQ(dot->getColor(), (Color3B{255, 0, 0}));
    EXPECT_FALSE(dot->isVisible());
    EXPECT_EQ(root->getChildren().front(), dot);  // negative z sorts first

    auto* bg = dynamic_cast<ImageView*>(root->getChildByName("bg"));
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->getContentSize(), Size(100, 50));
    // The texture keeps the picture's own width of 8; only the node takes the 100 x 50 from the
    // layout.
    EXPECT_EQ(bg->getTexture()->width(), 8);
    auto* dim = dynamic_cast<Panel*>(root->getChildByName("dim"));
    ASSERT_NE(dim, nullptr);
    EXPECT_TRUE(dim->isSwallowTouches());
}

// Fatal problems give no tree; field problems skip the field. Either way: one line naming
// the file and what is wrong.
TEST_F(LayoutTest, BadFilesGiveOneLogLineNamingTheFile) {
    struct Case {
        const char* what;
        std::string text;
        // Whether a tree comes back. A child of unknown type costs the whole tree, while a bad
        // opacity on a child costs just that field.
        bool builds;
        // Part of the expected line. Problems inside the tree are named by path, joined from the
        // root down: root/s is the child s of an unnamed root.
        const char* says;
    };
    const Case cases[] = {
        {"malformed JSON", R"({ "format": "tessellon-layout", "version": 1, "root": { )", false,
         "malformed JSON"},
        {"not an object", "[1, 2]", false, "not a layout file"},
        {"wrong format", R"({ "format": "other", "version": 1, "root": {"type": "node"} })", false,
         "not a layout file"},
        {"wrong version",
         R"({ "format": "tessellon-layout", "version": 2, "root": {"type": "node"} })", false,
         "version"},
        {"no root", R"({ "format": "tessellon-layout", "version": 1 })", false, "root"},
        {"unknown type",
         layout(R"({"type": "node", "children": [{"type": "slider", "name": "s"}]})"), false,
         "root/s: unknown node type \"slider\""},
        {"type missing", layout(R"({"name": "x"})"), false, "\"type\" is missing"},
        {"children not a list", layout(R"({"type": "node", "children": {"a": 1}})"), false,
         "\"children\" should be a list"},
        {"wrong field type", layout(R"({"type": "node", "children": [
            {"type": "node", "name": "n", "opacity": "high", "position": [1, 2]}]})"),
         true, "root/n: \"opacity\" should be"},
        {"position of three", layout(R"({"type": "node", "position": [1, 2, 3]})"), true,
         "\"position\" should be [a, b]"},
        {"unknown field", layout(R"({"type": "label", "frame": "ipad/images/dot.png"})"), true,
         "\"frame\" is not a field of a label"},
        {"frame going up", layout(R"({"type": "sprite", "frame": "../secret.png"})"), true,
         "refused"},
        {"absolute file", layout(R"({"type": "image", "file": "/pictures/bg.png"})"), true,
         "refused"},
        {"absolute button image",
         layout(R"({"type": "button", "normal": {"file": "/pictures/x.png"}})"), true, "refused"},
        {"frame not in the atlas",
         layout(R"({"type": "button", "normal": "ipad/images/none.png"})"), true,
         "in no loaded atlas"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases use the same file name and the search covers what was captured so far, so
        // without this the second case would already find two lines.
        engine::logsink::clearCaptured();
        Node* n = LayoutLoader::createNodeFromString(c.text, "Bad.csb");
        EXPECT_EQ(n != nullptr, c.builds);
        const auto lines = logLinesWith("Bad.csb");
        ASSERT_EQ(lines.size(), 1u) << allLog();
        EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
    }
}

// No number from a file reaches a node (and through it the physics or the renderer) unless
// it is finite and within its field's range. 1e39 is beyond a float.
TEST_F(LayoutTest, NumbersOutOfRangeAreSkippedWithOneLine) {
    const struct {
        const char* field;
        // Raw JSON, pasted as it is behind the field's name. 1e7 and 1e30 fit in a float and are
        // refused by range, and the tag is 2^64 - 1, past a signed 64-bit integer.
        const char* value;
    } cases[] = {
        {"position", "[1e39, 0]"},
        {"position", "[0, -1e39]"},
        {"position", "{\"x\": 1e7, \"y\": 0}"},
        {"size", "[-5, 10]"},
        {"size", "{\"width\": 1e30, \"height\": 1}"},
        {"anchor", "[1e10, 0.5]"},
        {"percentSize", "[1e6, 1]"},
        {"scale", "1e20"},
        {"scale", "[1, 1e20]"},
        {"rotation", "1e300"},
        {"tag", "18446744073709551615"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.value);
        engine::logsink::clearCaptured();
        Node* n = LayoutLoader::createNodeFromString(
            layout(std::string(R"({"type": "node", "name": "n", ")") + c.field + "\": " + c.value +
                   "}"),
            "Range.csb");
        ASSERT_NE(n, nullptr) << allLog();
        // Each case checks all of these defaults, whichever field it set. A pair is dropped whole:
        // [-5, 10] leaves the height at 0 too, although only the width is negative.
        EXPECT_EQ(n->getPosition(), Vec2(0, 0));
        EXPECT_EQ(n->getContentSize(), Size(0, 0));
        EXPECT_EQ(n->getScaleX(), 1.0f);
        EXPECT_EQ(n->getScaleY(), 1.0f);
        EXPECT_EQ(n->getRotation(), 0.0f);
        EXPECT_EQ(n->getTag(), Node::create()->getTag());
        const auto lines = logLinesWith("Range.csb");
        ASSERT_EQ(lines.size(), 1u) << allLog();
        EXPECT_NE(lines[0].find(std::string("\"") + c.field + "\""), std::string::npos) << lines[0];
    }
    engine::logsink::clearCaptured();
    Node* label = LayoutLoader::createNodeFromString(
        layout(R"({"type": "label", "fontSize": 1e9, "maxLineWidth": 1e39})"), "Range.csb");
    ASSERT_NE(label, nullptr);
    // One line a field: both numbers are bad, so two lines, and the label is still built.
    EXPECT_EQ(logLinesWith("Range.csb").size(), 2u) << allLog();
}

TEST_F(LayoutTest, DeepNestingAndOversizedFilesAreRefusedWithOneLine) {
    // Children inside children, 100 deep; and a list of lists in one field.
    std::string deep = R"({"type": "node"})";
    // Built from the inside out: each turn wraps the tree so far in one more parent, giving 101
    // nodes in a single chain.
    for (int i = 0; i < 100; ++i) deep = R"({"type": "node", "children": [)" + deep + "]}";
    // 500 opening and 500 closing brackets are well-formed JSON, so only the depth can be at
    // fault. A bad field is otherwise just skipped, but nesting this deep gives no tree even
    // inside one field.
    const std::string lists = layout(R"({"type": "node", "position": )" + std::string(500, '[') +
                                     std::string(500, ']') + "}");
    for (const std::string& text : {layout(deep), lists}) {
        engine::logsink::clearCaptured();
        EXPECT_EQ(LayoutLoader::createNodeFromString(text, "Deep.csb"), nullptr);
        const auto lines = logLinesWith("Deep.csb");
        ASSERT_EQ(lines.size(), 1u) << allLog();
        EXPECT_NE(lines[0].find("nested deeper than"), std::string::npos) << lines[0];
    }
    // A file past the limit is not read at all (a sparse file: no time spent writing it).
    writeFile("ipad/layers/Huge.csb", layout(R"({"type": "node"})"));
    // Growing the file to 64 MiB (67,108,864 bytes) leaves a valid layout at its start, and the
    // line expected below speaks of the size, not of the text.
    std::filesystem::resize_file(root_ / "ipad/layers/Huge.csb", 64u << 20);
    engine::logsink::clearCaptured();
    EXPECT_EQ(LayoutLoader::createNode("Huge.csb"), nullptr);
    const auto lines = logLinesWith("Huge.csb");
    ASSERT_EQ(lines.size(), 1u) << allLog();
    EXPECT_NE(lines[0].find("bytes, more than the"), std::string::npos) << lines[0];
}

TEST_F(LayoutTest, SkippedFieldsLeaveTheRestOfTheNode) {
    Node* root = LayoutLoader::createNodeFromString(
        layout(R"({"type": "sprite", "name": "s", "frame": "../x.png", "position": [5, 6],
                   "opacity": 300, "children": [{"type": "node", "name": "kid"}]})"),
        "Partly.csb");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getName(), "s");
    EXPECT_EQ(root->getPosition(), Vec2(5, 6));
    // 300 is refused and the default of 255 stays; the refused frame is the other of the two lines
    // expected below.
    EXPECT_EQ(root->getOpacity(), 255);
    EXPECT_NE(root->getChildByName("kid"), nullptr);
    EXPECT_EQ(logLinesWith("Partly.csb").size(), 2u) << allLog();
}

TEST_F(LayoutTest, MissingFileIsNamed) {
    EXPECT_EQ(LayoutLoader::createNode("Nowhere.csb"), nullptr);
    const auto lines = logLinesWith("Nowhere.csb");
    ASSERT_EQ(lines.size(), 1u) << allLog();
    EXPECT_NE(lines[0].find("not found"), std::string::npos);
}

// A tree built ahead is the one the next load of its file gets, once, alive until the
// frame's pool drains as a fresh tree is; the load after that builds anew. Dropping them
// lets them go, and a file that gives no tree keeps none.
TEST_F(LayoutTest, ATreeBuiltAheadIsHandedOverOnce) {
    writeFile("ipad/layers/Popup.csb", layout(R"({"type": "node", "name": "root", "children": [
        {"type": "image", "name": "bg", "file": "bg.png"}]})"));
    Node* ahead = LayoutLoader::buildAhead("Popup.csb");
    ASSERT_NE(ahead, nullptr) << allLog();
    EXPECT_EQ(LayoutLoader::buildAhead("Popup.csb"), ahead);  // one a file
    EXPECT_EQ(LayoutLoader::builtAhead("Popup.csb"), ahead);
    // Keeps the node alive so that its count can be read after the loader lets go; without it a
    // later drain would leave ahead dangling.
    RefPtr<Node> watch(ahead);
    // Drops the reference that creating the node left in the pool, so the count shows the lasting
    // holders alone.
    drainAutoreleasePool();
    EXPECT_EQ(ahead->getReferenceCount(), 2u);  // the watch and the one kept

    Node* first = LayoutLoader::createNode("Popup.csb");
    EXPECT_EQ(first, ahead);
    EXPECT_EQ(LayoutLoader::builtAhead("Popup.csb"), nullptr);
    EXPECT_NE(first->getChildByName("bg"), nullptr);
    drainAutoreleasePool();
    EXPECT_EQ(ahead->getReferenceCount(), 1u);  // nobody took it up: only the watch is left

    Node* second = LayoutLoader::createNode("Popup.csb");
    ASSERT_NE(second, nullptr);
    // The comparison means something because watch still holds the old node: a freed node's
    // address could be reused by the new one.
    EXPECT_NE(second, ahead);

    Node* again = LayoutLoader::buildAhead("Popup.csb");
    RefPtr<Node> watchAgain(again);
    LayoutLoader::dropBuiltAhead();
    EXPECT_EQ(LayoutLoader::builtAhead("Popup.csb"), nullptr);
    drainAutoreleasePool();
    // Dropping ends the loader's hold and the drain ends the pool's, so the 1 is watchAgain alone.
    EXPECT_EQ(again->getReferenceCount(), 1u);

    EXPECT_EQ(LayoutLoader::buildAhead("Nowhere.csb"), nullptr);
    EXPECT_EQ(LayoutLoader::builtAhead("Nowhere.csb"), nullptr);
}

}  // namespace
}  // namespace rendertest
