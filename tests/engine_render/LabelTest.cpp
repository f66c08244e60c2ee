// Labels: fonts by bare name with a fallback, lines, wrapping and outline.
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/core/Scene.h"
#include "engine/platform/App.h"
#include "engine/render/Renderer.h"
#include "engine/render/Widgets.h"
#include "engine/render/internal/SdlRenderer.h"

using namespace engine;

namespace rendertest {
namespace {

// Checks Label first by its measured size and line count, then by the pixels it leaves in an
// offscreen frame. The tests need the real font that SetUp copies in, because it is also the one
// that stands in for a missing or unreadable font. Sizes depend on the font, so tests compare
// labels with one another or use loose bounds. The drawing tests make the design and frame sizes
// equal, so a design point is one pixel and only the direction of y differs.
class LabelTest : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        ASSERT_TRUE(copyGameFont()) << "the build's data tree has no fonts/Comfortaa-Bold.ttf";
    }
};

TEST_F(LabelTest, LinesWrapAndOutlineShapeTheContentSize) {
    Label* one = Label::create("Score", "Comfortaa-Bold.ttf", 32);
    const Size s1 = one->getContentSize();
    EXPECT_GT(s1.width, 40);
    EXPECT_GT(s1.height, 20);

    Label* two = Label::create("Score\nScore", "Comfortaa-Bold.ttf", 32);
    EXPECT_EQ(two->getLines().size(), 2u);
    // The width is that of the widest line, so repeating the same line leaves it alone. The height
    // bound of 1.5 allows for line spacing that is not one full label height.
    EXPECT_FLOAT_EQ(two->getContentSize().width, s1.width);
    EXPECT_GT(two->getContentSize().height, 1.5f * s1.height);

    Label* wrapped = Label::create("one two three four five six", "Comfortaa-Bold.ttf", 32);
    const float unwrapped = wrapped->getContentSize().width;
    wrapped->setMaxLineWidth(unwrapped / 2);
    EXPECT_GE(wrapped->getLines().size(), 2u);
    EXPECT_LE(wrapped->getContentSize().width, unwrapped / 2);
    // Zero lifts the limit. Getting one line back shows that wrapping works from the original
    // string and does not alter it.
    wrapped->setMaxLineWidth(0);
    EXPECT_EQ(wrapped->getLines().size(), 1u);

    one->setOutline({0, 0, 0, 255}, 3);
    // An outline of 3 adds 3 on the left and 3 on the right, hence 6. Empty text measures 0 x 0
    // although the outline is still set.
    EXPECT_FLOAT_EQ(one->getContentSize().width, s1.width + 6);
    one->setString("");
    EXPECT_EQ(one->getContentSize(), Size(0, 0));
    EXPECT_TRUE(logLinesWith("font").empty()) << allLog();
}

TEST_F(LabelTest, MissingOrBrokenFontFallsBackWithOneLine) {
    const Size good = Label::create("Level 7", "Comfortaa-Bold.ttf", 40)->getContentSize();

    Label* a = Label::create("Level 7", "Missing.ttf", 40);
    Label* b = Label::create("Level 7", "Missing.ttf", 20);  // the same name: no new line
    EXPECT_EQ(a->getContentSize(), good);
    EXPECT_GT(b->getContentSize().width, 0);
    auto lines = logLinesWith("Missing.ttf");
    ASSERT_EQ(lines.size(), 1u) << allLog();
    EXPECT_NE(lines[0].find("not found, using Comfortaa-Bold.ttf"), std::string::npos) << lines[0];

    // The file exists this time but its content is no font, so a different message is expected.
    // The size equals good because the fallback is used at the size asked for.
    writeFile("fonts/Broken.ttf", "not a font");
    Label* c = Label::create("Level 7", "Broken.ttf", 40);
    EXPECT_EQ(c->getContentSize(), good);
    lines = logLinesWith("Broken.ttf");
    ASSERT_EQ(lines.size(), 1u) << allLog();
    EXPECT_NE(lines[0].find("cannot be opened"), std::string::npos) << lines[0];
}

// The text shows inside the label's box in its colour, the outline around it.
TEST_F(LabelTest, TextAndOutlineAreDrawnInsideTheBox) {
    App::instance().setFrameSize({768, 1024});
    App::instance().setDesignResolutionSize(768, 1024);
    auto r = SdlRenderer::createOffscreen({768, 1024});
    ASSERT_NE(r, nullptr);
    Scene* scene = Scene::create();
    Label* l = Label::create("HHHH", "Comfortaa-Bold.ttf", 96);
    l->setColor({0, 255, 0});
    // Text and outline use separate channels, so counting strongly green and strongly red pixels
    // tells them apart; blended edge pixels count as neither.
    l->setOutline({255, 0, 0, 255}, 4);
    l->setPosition(384, 512);
    scene->addChild(l);
    renderFrame(*r, scene, kNoOverlay);

    const Size s = l->getContentSize();
    const int left = int(384 - s.width / 2), right = int(384 + s.width / 2);
    const int top = int(512 - s.height / 2), bottom = int(512 + s.height / 2);
    int green = 0, red = 0, outside = 0;
    for (int y = top - 20; y < bottom + 20; ++y) {
        for (int x = left - 20; x < right + 20; ++x) {
            Color4B c;
            ASSERT_TRUE(r->readPixel(x, y, c));
            const bool inBox = x >= left && x < right && y >= top && y < bottom;
            // Only red and green are looked at, and up to 8 is let pass, so the frame behind the
            // label must be nearly free of both.
            if (!inBox && (c.r > 8 || c.g > 8)) ++outside;
            if (inBox && c.g > 200 && c.r < 50) ++green;
            if (inBox && c.r > 200 && c.g < 50) ++red;
        }
    }
    EXPECT_EQ(outside, 0);
    EXPECT_GT(green, 500);
    EXPECT_GT(red, 200);

    // A new colour is drawn at once (the cached text is rebuilt).
    l->setColor({0, 0, 255});
    renderFrame(*r, scene, kNoOverlay);
    int blue = 0;
    for (int x = left; x < right; ++x) {
        Color4B c;
        r->readPixel(x, 512, c);
        if (c.b > 200 && c.g < 50) ++blue;
    }
    EXPECT_GT(blue, 20);
}

// Text off the frame is not made until it shows; a label partly over any edge is drawn
// there, also in the frame after a preparing pass that had no time for it.
TEST_F(LabelTest, TextShowsAsSoonAsAnyOfItIsInTheFrame) {
    App::instance().setFrameSize({768, 1024});
    App::instance().setDesignResolutionSize(768, 1024);
    auto r = SdlRenderer::createOffscreen({768, 1024});
    ASSERT_NE(r, nullptr);
    const Size s = Label::create("HHHH", "Comfortaa-Bold.ttf", 96)->getContentSize();
    const float w = s.width, h = s.height;
    // The label's centre in design points (y up).
    struct Case {
        const char* where;
        float x, y;
        bool shows;
    };
    // w and h are the whole label's, so a centre at 768 + w puts its left edge w / 2 past the
    // frame. A centre on an edge leaves half the label showing.
    const Case cases[] = {
        {"wholly right", 768 + w, 512, false},        {"wholly left", -w, 512, false},
        {"wholly above", 384, 1024 + h, false},       {"wholly below", 384, -h, false},
        {"half over the right edge", 768, 512, true}, {"half over the left edge", 0, 512, true},
        {"half over the top edge", 384, 1024, true},  {"half over the bottom edge", 384, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        Scene* scene = Scene::create();
        Label* l = Label::create("HHHH", "Comfortaa-Bold.ttf", 96);
        l->setColor({0, 255, 0});
        l->setPosition(c.x, c.y);
        scene->addChild(l);
        // A pass getting the scene ready with no time left has nothing made.
        EXPECT_EQ(prepareFrame(*r, scene, 0.0), !c.shows);
        renderFrame(*r, scene, kNoOverlay);
        // The label's box in frame pixels (y down), a pixel wider all round.
        const SDL_Rect box{int(c.x - w / 2) - 1, int(1024 - c.y - h / 2) - 1, int(w) + 2,
                           int(h) + 2};
        int green = 0;
        // Every second pixel each way is enough for a count and reads a quarter of the frame.
        for (int y = 0; y < 1024; y += 2) {
            for (int x = 0; x < 768; x += 2) {
                Color4B px;
                ASSERT_TRUE(r->readPixel(x, y, px));
                if (px.g < 200 || px.r > 50) continue;
                const SDL_Point p{x, y};
                EXPECT_TRUE(SDL_PointInRect(&p, &box)) << x << "," << y;
                ++green;
            }
        }
        if (c.shows)
            EXPECT_GT(green, 20);
        else
            EXPECT_EQ(green, 0);
    }
}

}  // namespace
}  // namespace rendertest
