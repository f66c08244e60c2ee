// Buttons: hit-testing in world space, what the callback hears, and how they look.
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/core/Scene.h"
#include "engine/platform/App.h"
#include "engine/render/Renderer.h"
#include "engine/render/Widgets.h"
#include "engine/render/internal/SdlRenderer.h"

using namespace engine;
using Type = Button::TouchEventType;

namespace rendertest {
namespace {

// Drives Button directly through hitTest and dispatchTouch, with no real input. SetUp writes an
// atlas of three solid-coloured frames, so a test can measure them and tell by colour which one
// was drawn. dispatchTouch takes the touch type and whether the finger is inside, so the callback
// tests need no coordinates. The last test alone renders: it sets a button's state, draws one
// frame off screen and reads back the centre pixel.
class ButtonTest : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        // Three stripes of 100 x 50 side by side. The frame rectangles below start at x 0, 100 and
        // 200 to match, so the two must change together.
        writeStripes("ipad/images/buttons.png", 100, 50,
                     {{255, 255, 255, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}});
        writeFile("ipad/images/image.plist", R"({"texture": "buttons.png", "frames": {
            "normal": {"x": 0, "y": 0, "w": 100, "h": 50},
            "pressed": {"x": 100, "y": 0, "w": 100, "h": 50},
            "disabled": {"x": 200, "y": 0, "w": 100, "h": 50}}})");
        ASSERT_TRUE(SpriteFrameCache::instance().addSpriteFramesWithFile("image.plist"));
    }
};

TEST_F(ButtonTest, HitTestFollowsRotationScaleAndVisibility) {
    // The button's 100 x 50 rectangle, in a parent at (400, 400) turned 90 degrees
    // clockwise and scaled 2, covers x 350..450 and y 300..500 of the world.
    Node* top = Node::create();
    Node* parent = Node::create();
    parent->setPosition(400, 400);
    parent->setRotation(90);
    parent->setScale(2);
    Button* b = Button::create("normal");
    top->addChild(parent);
    parent->addChild(b);
    ASSERT_EQ(b->getContentSize(), Size(100, 50));

    const struct {
        Vec2 world;
        bool hits;
    } cases[] = {
        {{400, 400}, true},  {{400, 490}, true},
        {{440, 310}, true},  {{480, 400}, false},  // inside were it not turned
        {{400, 510}, false}, {{455, 400}, false},
    };
    // (440, 310) is 40 from the centre across and 90 up or down. Undoing the turn and the scale
    // gives 45 along the button and 20 across it, within its halves of 50 and 25. (400, 510) gives
    // 55 along, so it misses.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.world.x) + ", " + std::to_string(c.world.y));
        EXPECT_EQ(b->hitTest(c.world), c.hits);
    }
    top->setVisible(false);  // any hidden ancestor hides the button
    EXPECT_FALSE(b->hitTest({400, 400}));
    top->setVisible(true);
    // Visibility is back on, so a miss here can come only from the empty size, even at the
    // button's very centre.
    b->setContentSize({0, 0});
    EXPECT_FALSE(b->hitTest({400, 400}));
    drainAutoreleasePool();
    (void)top;
}

TEST_F(ButtonTest, CallbackHearsWhereTheFingerLifted) {
    struct Step {
        Type type;
        bool inside;
    };
    const struct {
        const char* what;
        std::vector<Step> steps;
        std::vector<Type> heard;
        // The highlight after the last Moved step, or true where a case has none, since the
        // variable it is compared with starts as true.
        bool highlightedAfterMove;
    } cases[] = {
        {"tap", {{Type::Began, true}, {Type::Ended, true}}, {Type::Began, Type::Ended}, true},
        {"slide off and lift",
         {{Type::Began, true}, {Type::Moved, false}, {Type::Ended, false}},
         {Type::Began, Type::Moved, Type::Canceled},
         false},
        {"slide off and back",
         {{Type::Began, true}, {Type::Moved, false}, {Type::Moved, true}, {Type::Ended, true}},
         {Type::Began, Type::Moved, Type::Moved, Type::Ended},
         true},
        {"cancelled",
         {{Type::Began, true}, {Type::Canceled, false}},
         {Type::Began, Type::Canceled},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Button* b = Button::create("normal");
        std::vector<Type> heard;
        Node* sender = nullptr;
        b->addTouchEventListener([&](Node* s, Type t) {
            heard.push_back(t);
            sender = s;
        });
        bool highlighted = true;
        for (const Step& s : c.steps) {
            b->dispatchTouch(s.type, s.inside);
            if (s.type == Type::Moved) highlighted = b->isHighlighted();
        }
        // An Ended with the finger outside reaches the callback as Canceled: "slide off and lift"
        // sends Began, Moved, Ended and hears Began, Moved, Canceled.
        EXPECT_EQ(heard, c.heard);
        EXPECT_EQ(sender, b);
        EXPECT_EQ(highlighted, c.highlightedAfterMove);
        EXPECT_FALSE(b->isHighlighted());
    }
}

TEST_F(ButtonTest, CallbackMayReplaceItselfWhileRunning) {
    Button* b = Button::create("normal");
    int first = 0, second = 0;
    b->addTouchEventListener([&](Node*, Type) {
        ++first;
        // This overwrites the listener whose body is running. Began must count only in first and
        // Ended only in second: the replacement takes effect from the next touch, not within the
        // same dispatch.
        b->addTouchEventListener([&](Node*, Type) { ++second; });
    });
    b->dispatchTouch(Type::Began, true);
    b->dispatchTouch(Type::Ended, true);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST_F(ButtonTest, SizeComesFromThePictureUnlessGiven) {
    Button* b = Button::create();
    b->setTitleText("Play");
    EXPECT_TRUE(b->loadTextureNormal("normal"));
    EXPECT_EQ(b->getContentSize(), Size(100, 50));
    EXPECT_EQ(b->getTitleLabel()->getPosition(), Vec2(50, 25));
    EXPECT_FALSE(b->loadTextureNormal("no such frame"));
    EXPECT_TRUE(b->loadTextureNormal("buttons.png", TextureResType::Local));
    EXPECT_EQ(b->getContentSize(), Size(300, 50));
    // From here a given size wins: loading the 100 x 50 frame again leaves 60 x 60, and the title
    // moves to the new centre, (30, 30).
    b->setContentSize({60, 60});
    EXPECT_TRUE(b->loadTextureNormal("normal"));
    EXPECT_EQ(b->getContentSize(), Size(60, 60));
    EXPECT_EQ(b->getTitleLabel()->getPosition(), Vec2(30, 30));
    EXPECT_EQ(b->getTitleText(), "Play");
}

// Bright, dimmed and pressed looks, with and without their own pictures.
TEST_F(ButtonTest, LookFollowsBrightAndPressed) {
    App::instance().setFrameSize({768, 1024});
    App::instance().setDesignResolutionSize(768, 1024);
    const struct {
        const char* what;
        bool bright, pressed, withPictures;
        // Without a picture of its own a state darkens the white one: 255 x 0.8 = 204 when
        // pressed, 255 x 0.55 = 140 when dimmed. A pressed picture is drawn as it is, but a
        // disabled picture is darkened too, so its blue 255 becomes 140.
        Color4B want;
    } cases[] = {
        {"bright", true, false, true, {255, 255, 255, 255}},
        {"pressed picture", true, true, true, {0, 255, 0, 255}},
        {"pressed, no picture: darker", true, true, false, {204, 204, 204, 255}},
        {"dimmed picture, darker", false, false, true, {0, 0, 140, 255}},
        {"dimmed, no picture: darker", false, false, false, {140, 140, 140, 255}},
        {"disabled but bright looks bright", true, false, true, {255, 255, 255, 255}},
    };
    auto r = SdlRenderer::createOffscreen({768, 1024});
    ASSERT_NE(r, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scene* scene = Scene::create();
        Button* b = Button::create("normal");
        if (c.withPictures) {
            ASSERT_TRUE(b->loadTexturePressed("pressed"));
            ASSERT_TRUE(b->loadTextureDisabled("disabled"));
        }
        b->setPosition(384, 512);
        b->setBright(c.bright);
        // The case's text decides this: only a name containing "disabled" disables the button, so
        // rewording one can change what is tested.
        b->setEnabled(std::string(c.what).find("disabled") == std::string::npos);
        if (c.pressed) b->dispatchTouch(Type::Began, true);
        scene->addChild(b);
        renderFrame(*r, scene, kNoOverlay);
        Color4B got;
        ASSERT_TRUE(r->readPixel(384, 512, got));
        EXPECT_NEAR(got.r, c.want.r, 2);
        EXPECT_NEAR(got.g, c.want.g, 2);
        EXPECT_NEAR(got.b, c.want.b, 2);
        drainAutoreleasePool();
    }
}

}  // namespace
}  // namespace rendertest
