// A finger held on a button whose screen or popup goes away: the button's callback (which
// reaches into its owner) must not run again once the button has left the scene. Found by
// the monkey: a confirm popup closed under a held finger, the next move called into it.
#include <gtest/gtest.h>

#include <memory>

#include "engine/render/Widgets.h"
#include "support/Harness.h"

namespace {

TEST(RemovedButton, AHeldTouchReachesItNoMoreAfterItLeftTheScene) {
    test::HarnessOptions o;
    o.bootGame = false;
    test::Harness h(o);
    h.step();

    struct Case {
        const char* what;
        bool cleanup;
    } cases[] = {{"removed with clean-up", true}, {"removed without clean-up", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Node* owner = engine::Node::create();
        engine::Button* b = engine::Button::create();
        b->setContentSize({200, 200});
        b->setPosition({384, 512});
        owner->addChild(b);
        h.scene()->addChild(owner);
        auto calls = std::make_shared<int>(0);
        b->addTouchEventListener(
            [calls](engine::Node*, engine::Button::TouchEventType) { ++*calls; });

        h.touchDown({384, 512});
        ASSERT_EQ(*calls, 1) << "the press reaches the button";
        owner->removeFromParentAndCleanup(c.cleanup);
        h.step(2);  // the frame's pool lets the owner go
        h.touchMove({390, 512});
        h.touchUp({390, 512});
        EXPECT_EQ(*calls, 1);
    }
}

}  // namespace
