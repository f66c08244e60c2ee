// Labels: fonts by bare name with a fallback, lines, wrapping and outline.
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/Widgets.h"

using namespace engine;

namespace rendertest {
namespace {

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
    EXPECT_FLOAT_EQ(two->getContentSize().width, s1.width);
    EXPECT_GT(two->getContentSize().height, 1.5f * s1.height);

    Label* wrapped = Label::create("one two three four five six", "Comfortaa-Bold.ttf", 32);
    const float unwrapped = wrapped->getContentSize().width;
    wrapped->setMaxLineWidth(unwrapped / 2);
    EXPECT_GE(wrapped->getLines().size(), 2u);
    EXPECT_LE(wrapped->getContentSize().width, unwrapped / 2);
    wrapped->setMaxLineWidth(0);
    EXPECT_EQ(wrapped->getLines().size(), 1u);

    one->setOutline({0, 0, 0, 255}, 3);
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

    writeFile("fonts/Broken.ttf", "not a font");
    Label* c = Label::create("Level 7", "Broken.ttf", 40);
    EXPECT_EQ(c->getContentSize(), good);
    lines = logLinesWith("Broken.ttf");
    ASSERT_EQ(lines.size(), 1u) << allLog();
    EXPECT_NE(lines[0].find("cannot be opened"), std::string::npos) << lines[0];
}

}  // namespace
}  // namespace rendertest
