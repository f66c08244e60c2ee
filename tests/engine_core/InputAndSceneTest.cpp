// Touch priority and swallowing, the back key, and replacing scenes through a fade.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Action.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/render/Widgets.h"
#include "support/EngineHarness.h"

namespace {

using namespace engine;

class InputTest : public ::testing::Test {
protected:
    // A full-screen layer whose listener records into `events_` under `name`.
    Layer* listeningLayer(Node* parent, int z, const std::string& name, bool claim, bool swallow) {
        Layer* l = Layer::create();
        parent->addChild(l, z);
        TouchListener t;
        t.swallowTouches = swallow;
        t.onTouchBegan = [this, name, claim](Touch*) {
            events_.push_back(name + " began");
            return claim;
        };
        t.onTouchMoved = [this, name](Touch* touch) {
            events_.push_back(name + " moved " +
                              std::to_string(int(std::lround(touch->getDelta().x))));
        };
        t.onTouchEnded = [this, name](Touch*) { events_.push_back(name + " ended"); };
        l->addTouchListener(t);
        return l;
    }
    // Declared before the harness: scenes still alive at the end die in its destructor.
    bool oldDead_ = false, newDead_ = false;
    std::vector<std::string> events_;
    test::EngineHarness h_;
};

using Events = std::vector<std::string>;

TEST_F(InputTest, TopmostIsAskedFirstAndSwallowingStopsTheSearch) {
    Node* s = h_.scene();
    listeningLayer(s, 0, "bottom", true, true);
    Layer* middle = listeningLayer(s, 1, "middle", true, false);
    // Added later at the same z: drawn above `middle`, so asked before it.
    listeningLayer(s, 1, "refuser", false, true);
    listeningLayer(middle, -1, "under-middle", true, true);

    h_.touchDown({100, 100});
    h_.touchMove({110, 100});
    h_.touchUp({110, 100});
    // middle claims without swallowing; the next one below it (its own child of z -1)
    // claims and swallows, so "bottom" is never asked.
    EXPECT_EQ(events_,
              (Events{"refuser began", "middle began", "under-middle began", "middle moved 10",
                      "under-middle moved 10", "middle ended", "under-middle ended"}));
}

TEST_F(InputTest, OneFingerAtATimeAndDeltaSinceTheLastEvent) {
    listeningLayer(h_.scene(), 0, "layer", true, true);
    h_.touchDown({100, 100});
    h_.touchDown({300, 300});  // a second finger is ignored
    h_.touchMove({105, 100});
    h_.touchMove({125, 100});
    h_.touchUp({125, 100});
    EXPECT_EQ(events_, (Events{"layer began", "layer moved 5", "layer moved 20", "layer ended"}));
}

TEST_F(InputTest, ListenerRemovedWhileItHoldsTheTouch) {
    Layer* l = listeningLayer(h_.scene(), 0, "layer", true, true);
    h_.touchDown({100, 100});
    l->removeFromParent();  // clean-up drops its listeners
    h_.touchMove({120, 100});
    h_.touchUp({120, 100});
    h_.step();
    EXPECT_EQ(events_, (Events{"layer began"}));
}

TEST_F(InputTest, ButtonsAndSwallowingPanelsTakePartInTheSameOrder) {
    Node* s = h_.scene();
    listeningLayer(s, 0, "below", true, true);
    Button* b = Button::create();
    b->setContentSize({100, 100});
    b->setAnchorPoint({0.5f, 0.5f});
    b->setPosition(200, 200);
    std::vector<Button::TouchEventType> heard;
    b->addTouchEventListener([&](Node*, Button::TouchEventType t) { heard.push_back(t); });
    s->addChild(b, 2);

    h_.tap({200, 200});  // on the button: it claims and swallows
    h_.tap({400, 400});  // beside it: the layer below
    EXPECT_EQ(heard, (std::vector<Button::TouchEventType>{Button::TouchEventType::Began,
                                                          Button::TouchEventType::Ended}));
    EXPECT_EQ(events_, (Events{"below began", "below ended"}));

    // Lifting outside cancels; a disabled button lets the touch through.
    heard.clear();
    events_.clear();
    h_.touchDown({200, 200});
    h_.touchMove({500, 500});
    h_.touchUp({500, 500});
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), Button::TouchEventType::Canceled);
    b->setEnabled(false);
    h_.tap({200, 200});
    EXPECT_EQ(events_, (Events{"below began", "below ended"}));

    // A swallowing panel over everything blocks both.
    Panel* p = Panel::create();
    p->setContentSize({768, 1024});
    p->setSwallowTouches(true);
    s->addChild(p, 5);
    b->setEnabled(true);
    heard.clear();
    events_.clear();
    h_.tap({200, 200});
    h_.tap({400, 400});
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(events_.empty());
}

TEST_F(InputTest, BackKeyGoesToTheTopmostKeyEnabledNodeOnly) {
    struct KeyLayer : Layer {
        std::vector<std::string>* log = nullptr;
        std::string name;
        void onKeyReleased(KeyCode k) override {
            if (k == KeyCode::Back) log->push_back(name);
        }
    };
    auto make = [&](Node* parent, int z, const char* name) {
        auto* l = new KeyLayer();
        EXPECT_TRUE(l->init());
        l->autorelease();
        l->log = &events_;
        l->name = name;
        l->setKeyboardEnabled(true);
        parent->addChild(l, z);
        return l;
    };
    KeyLayer* screen = make(h_.scene(), 0, "screen");
    KeyLayer* popup = make(h_.scene(), 7, "popup");
    h_.keyBack();
    popup->removeFromParent();
    h_.keyBack();
    screen->setKeyboardEnabled(false);
    h_.keyBack();
    EXPECT_EQ(events_, (Events{"popup", "screen"}));
}

// -- the fade ----------------------------------------------------------------------------

struct TrackedScene : Scene {
    explicit TrackedScene(bool* dead) : dead_(dead) {}
    ~TrackedScene() override { *dead_ = true; }
    bool* dead_;
};

TEST_F(InputTest, FadeSwapsAtItsMiddleDestroysTheOldSceneAtItsEndAndBlocksInput) {
    auto* oldScene = new TrackedScene(&oldDead_);
    oldScene->autorelease();
    h_.app().runWithScene(oldScene);
    listeningLayer(oldScene, 0, "old", true, true);
    int oldTicks = 0, newTicks = 0;
    oldScene->schedule([&](float) { ++oldTicks; }, 0.0f, "t");
    h_.step();

    // Made, like every scene, in the frame that hands it over.
    auto* newScene = new TrackedScene(&newDead_);
    newScene->autorelease();
    listeningLayer(newScene, 0, "new", true, true);
    newScene->schedule([&](float) { ++newTicks; }, 0.0f, "t");

    h_.app().replaceScene(newScene, 0.5f, Color3B::WHITE);
    EXPECT_TRUE(h_.app().isInTransition());
    h_.step(14);
    EXPECT_EQ(h_.scene(), oldScene) << "the old scene shows until the middle";
    h_.tap({100, 100});
    h_.step(1);  // 0.25 s: the middle
    EXPECT_EQ(h_.scene(), newScene);
    EXPECT_FALSE(oldScene->isRunning());
    h_.tap({100, 100});
    h_.step(14);
    EXPECT_TRUE(h_.app().isInTransition());
    EXPECT_FALSE(oldDead_);
    h_.step(1);  // 0.5 s: the end
    EXPECT_FALSE(h_.app().isInTransition());
    EXPECT_TRUE(oldDead_);
    EXPECT_FALSE(newDead_);
    EXPECT_TRUE(events_.empty()) << "no input reaches either scene during the fade";
    EXPECT_EQ(oldTicks, 16);  // one before the fade, fifteen in its first half
    EXPECT_EQ(newTicks, 15);

    h_.tap({100, 100});
    EXPECT_EQ(events_, (Events{"new began", "new ended"}));
}

}  // namespace
