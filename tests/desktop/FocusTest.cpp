// Focus on menus, on a small screen of its own: where the focus starts, where an arrow
// takes it, what happens when the focused button goes away, and that the finger control
// presses it as a tap does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/platform/App.h"
#include "engine/platform/DesktopControls.h"
#include "engine/render/Widgets.h"
#include "support/Harness.h"

namespace {

using engine::Button;
using Control = engine::DesktopControls::Control;

class Focus : public ::testing::Test {
protected:
    Focus() : h_(options()) {}
    static test::HarnessOptions options() {
        test::HarnessOptions o;
        o.bootGame = false;
        o.frameSize = {768, 1024};
        return o;
    }
    void SetUp() override {
        screen_ = engine::Layer::create();
        screen_->setKeyboardEnabled(true);
        h_.scene()->addChild(screen_);
        // A back button in the top bar, a column of two, one to the right of the lower.
        add("back", 60, 980);
        add("first", 384, 600);
        add("second", 384, 400);
        add("beside", 560, 410);
    }
    Button* add(const std::string& name, float x, float y) {
        Button* b = Button::create();
        b->setName(name);
        b->setContentSize({160, 60});
        b->setAnchorPoint({0.5f, 0.5f});
        b->setPosition(x, y);
        b->addTouchEventListener([this, name](engine::Node*, Button::TouchEventType t) {
            if (t == Button::TouchEventType::Ended) pressed_.push_back(name);
        });
        screen_->addChild(b);
        return b;
    }
    engine::DesktopControls& controls() { return h_.app().controls(); }
    void tapKey(Control c) {
        controls().press(c, engine::DesktopControls::SOURCE_KEY);
        h_.step();
        controls().release(c, engine::DesktopControls::SOURCE_KEY);
        h_.step();
    }
    std::string focused() {
        Button* b = controls().focusedButton();
        return b ? b->getName() : "";
    }

    test::Harness h_;
    engine::Layer* screen_ = nullptr;
    std::vector<std::string> pressed_;
};

TEST_F(Focus, StartsOnTheMainChoiceAndFollowsTheArrows) {
    EXPECT_EQ(focused(), "");
    tapKey(Control::Down);  // the first key only shows where the focus is
    EXPECT_EQ(focused(), "first");
    struct Step {
        Control key;
        const char* to;
    };
    const Step steps[] = {
        {Control::Down, "second"},  {Control::Right, "beside"},
        {Control::Right, "beside"},  // nothing further that way
        {Control::Up, "first"},      // up and across: the nearer in line wins
        {Control::Up, "back"},
    };
    for (const Step& s : steps) {
        tapKey(s.key);
        EXPECT_EQ(focused(), s.to);
    }
    EXPECT_TRUE(controls().focusedButton()->isFocused());
}

TEST_F(Focus, FingerControlPressesOnReleaseAndAVanishedButtonHandsOnTheFocus) {
    tapKey(Control::Down);
    tapKey(Control::Down);
    ASSERT_EQ(focused(), "second");
    controls().press(Control::Finger, engine::DesktopControls::SOURCE_KEY);
    h_.step();
    EXPECT_TRUE(pressed_.empty());
    EXPECT_TRUE(controls().focusedButton()->isHighlighted());
    controls().release(Control::Finger, engine::DesktopControls::SOURCE_KEY);
    EXPECT_EQ(pressed_, std::vector<std::string>{"second"});

    // The focused button is disabled: its nearest neighbour takes the focus.
    Button* second = controls().focusedButton();
    second->setEnabled(false);
    h_.step();
    EXPECT_EQ(focused(), "beside");
    EXPECT_FALSE(second->isFocused());

    // A press held while its button is hidden ends as a cancel: no action.
    controls().press(Control::Finger, engine::DesktopControls::SOURCE_KEY);
    h_.step();
    controls().focusedButton()->setVisible(false);
    h_.step();
    controls().release(Control::Finger, engine::DesktopControls::SOURCE_KEY);
    EXPECT_EQ(pressed_, std::vector<std::string>{"second"});
}

}  // namespace
