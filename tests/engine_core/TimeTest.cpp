// Actions, timers and updates: exact end values, pause and resume, and removal from
// inside callbacks.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "engine/core/Action.h"
#include "engine/core/Scene.h"
#include "support/Harness.h"

namespace {

using namespace engine;

// Drives nodes through a harness in fixed 1/60 s steps and checks what their actions, timers and
// updates have done after a counted number of them. Nodes are hung under the harness's running
// scene, since actions do not advance before a node joins it. Within a step timers run before
// actions, and several tests rely on that order and on removed nodes being freed at the end of the
// frame. Expected counts are durations times 60, so 0.5 s is 30 steps. The last test starts a
// fresh game harness three times in one process.
class TimeTest : public ::testing::Test {
protected:
    Node* addNode(Node* parent = nullptr) {
        Node* n = Node::create();
        (parent ? parent : h_.scene())->addChild(n);
        return n;
    }
    // Declared before the harness: nodes still alive at the end die in its destructor.
    int deaths = 0;
    test::EngineHarness h_;
};

// -- actions ---------------------------------------------------------------------------

struct ActionCase {
    // Becomes part of the generated test name, so it has to be unique among the cases and hold
    // only letters, digits and underscores.
    const char* name;
    // A factory rather than a ready action: the parameters are built when the suite is registered,
    // before a harness exists, and each test needs an action of its own.
    std::function<Action*()> make;
    int stepsToEnd;  // the action is done after exactly this many 1/60 s steps
    Vec2 endPosition;
    float endScale;
};

class ActionEndTest : public TimeTest, public ::testing::WithParamInterface<ActionCase> {};

TEST_P(ActionEndTest, ReachesExactEndValueOnItsLastStep) {
    const ActionCase& c = GetParam();
    Node* n = addNode();
    // The cases that only scale expect this same point as their end position, which shows that
    // they leave the position alone.
    n->setPosition(10, 20);
    n->runAction(c.make());
    // Stopping one step short pins the end from both sides: the action must still run here and be
    // gone after the next step. A sequence counts as one running action, whatever its number of
    // parts.
    h_.step(c.stepsToEnd - 1);
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u) << "done too early";
    h_.step(1);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    // Exact, not near: callers compare end positions with ==.
    EXPECT_EQ(n->getPosition(), c.endPosition);
    EXPECT_EQ(n->getScaleX(), c.endScale);
    EXPECT_EQ(n->getScaleY(), c.endScale);
}

// The step counts are durations times 60, rounded up. The sequence takes 30 + 15 + 15 = 60 steps,
// with no step lost between its parts. The odd duration gives 0.23 * 60 = 13.8, so it ends on step
// 14, past its nominal time, and must still land on the target instead of beyond it.
INSTANTIATE_TEST_SUITE_P(
    Actions, ActionEndTest,
    ::testing::Values(
        ActionCase{"MoveTo",
                   [] {
                       return MoveTo::create(1.0f, {300.3f, -7.7f});
                   },
                   60,
                   {300.3f, -7.7f},
                   1},
        ActionCase{"ScaleTo", [] { return ScaleTo::create(0.5f, 1.37f); }, 30, {10, 20}, 1.37f},
        ActionCase{"Sequence",
                   [] {
                       return Sequence::create({DelayTime::create(0.5f),
                                                MoveTo::create(0.25f, {1.1f, 2.2f}),
                                                ScaleTo::create(0.25f, 0.3f)});
                   },
                   60,
                   {1.1f, 2.2f},
                   0.3f},
        ActionCase{"EaseElasticOut",
                   [] {
                       return EaseElasticOut::create(MoveTo::create(1.0f, {123.45f, 67.89f}), 1.0f);
                   },
                   60,
                   {123.45f, 67.89f},
                   1},
        ActionCase{"EaseElasticIn",
                   [] { return EaseElasticIn::create(ScaleTo::create(1.0f, 0.77f), 0.3f); },
                   60,
                   {10, 20},
                   0.77f},
        ActionCase{"OddDuration",
                   [] {
                       return MoveTo::create(0.23f, {5.5f, 6.6f});
                   },
                   14,
                   {5.5f, 6.6f},
                   1}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(TimeTest, ElasticEasingOvershootsOnTheWay) {
    Node* n = addNode();
    n->runAction(EaseElasticOut::create(MoveTo::create(1.0f, {100, 0}), 0.3f));
    float maxX = 0;
    for (int i = 0; i < 60; ++i) {
        h_.step();
        // Sampled after every step because the overshoot shows only on the way; the last step puts
        // the node at exactly 100 again.
        maxX = std::max(maxX, n->getPositionX());
    }
    EXPECT_GT(maxX, 100.5f);
    EXPECT_EQ(n->getPositionX(), 100.0f);
}

TEST_F(TimeTest, InstantActionsRunOnTheNextStepNeverSynchronously) {
    Node* n = addNode();
    int calls = 0;
    n->runAction(CallFunc::create([&] { ++calls; }));
    EXPECT_EQ(calls, 0);
    h_.step();
    EXPECT_EQ(calls, 1);
    h_.step(5);
    EXPECT_EQ(calls, 1);

    // An action started from inside an action waits for the next step.
    int inner = 0;
    // The outer function runs in the first step and only then starts the inner one, so the inner
    // count stays 0 until the second step.
    n->runAction(CallFunc::create([&] { n->runAction(CallFunc::create([&] { ++inner; })); }));
    h_.step();
    EXPECT_EQ(inner, 0);
    h_.step();
    EXPECT_EQ(inner, 1);

    // So does one started by a timer, though actions run after timers within a step.
    int fromTimer = 0;
    // With a delay of 0 the timer fires in the very next step, before that step's actions. The new
    // action could therefore still run in the same step, and the zero below shows that it is held
    // back.
    n->scheduleOnce([&](float) { n->runAction(CallFunc::create([&] { ++fromTimer; })); }, 0.0f,
                    "once");
    h_.step();
    EXPECT_EQ(fromTimer, 0);
    h_.step();
    EXPECT_EQ(fromTimer, 1);
}

TEST_F(TimeTest, RepeatForeverCallsAgainEachRound) {
    Node* n = addNode();
    int calls = 0;
    auto* repeat = RepeatForever::create(
        Sequence::create({DelayTime::create(0.25f), CallFunc::create([&] { ++calls; })}));
    repeat->setTag(7);
    n->runAction(repeat);
    // Each round takes 15 steps, so the calls fall on steps 15, 30, 45 and 60. A round that
    // started one step late would push the fourth call out of this second.
    h_.step(60);
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(n->getActionByTag(7), repeat);
    n->stopActionByTag(7);
    EXPECT_EQ(n->getActionByTag(7), nullptr);
    h_.step(60);
    EXPECT_EQ(calls, 4);
}

TEST_F(TimeTest, ActionsWaitUntilTheNodeJoinsTheRunningScene) {
    // The node has no parent yet, so this reference is what keeps it alive through the 60 steps
    // before it is added.
    RefPtr<Node> n(Node::create());
    n->runAction(MoveTo::create(0.5f, {50, 50}));
    // Twice the length of the move: if time counted while the node is outside the scene, the move
    // would already be over.
    h_.step(60);
    EXPECT_EQ(n->getPosition(), Vec2(0, 0));
    h_.scene()->addChild(n.get());
    h_.step(30);
    EXPECT_EQ(n->getPosition(), Vec2(50, 50));
}

// -- timers ----------------------------------------------------------------------------

TEST_F(TimeTest, IntervalTimersAndOnce) {
    Node* n = addNode();
    int every = 0, interval = 0, once = 0;
    n->schedule([&](float) { ++every; }, 0.0f, "every");
    n->schedule(
        [&](float dt) {
            ++interval;
            // The callback is given the interval, not the time that really passed: the first call
            // comes on step 14, at about 0.2333 s.
            EXPECT_NEAR(dt, 0.23f, 1e-6);
        },
        0.23f, "interval");
    n->scheduleOnce([&](float) { ++once; }, 0.5f, "once");
    h_.step(29);
    EXPECT_EQ(once, 0);
    h_.step(1);
    EXPECT_EQ(once, 1);
    EXPECT_FALSE(n->isScheduled("once"));
    h_.step(30);
    EXPECT_EQ(every, 60);
    // Due at 0.23, 0.46, 0.69 and 0.92 s. Counting each interval from the step that fired would
    // drift later, so the timer has to carry the remainder over.
    EXPECT_EQ(interval, 4);  // 0.23 s steps within one second
    EXPECT_EQ(once, 1);

    // Scheduling a key again replaces it.
    int replaced = 0;
    // The old callback's count stays at 60 below, so the two never run side by side under one key.
    n->schedule([&](float) { ++replaced; }, 0.0f, "every");
    h_.step(10);
    EXPECT_EQ(every, 60);
    EXPECT_EQ(replaced, 10);
}

TEST_F(TimeTest, TimersCancelledFromInsideCallbacks) {
    Node* a = addNode();
    Node* b = addNode();
    int aCalls = 0, bCalls = 0;
    // a's timer runs first, cancels itself and b's timer later in the same pass.
    a->schedule(
        [&](float) {
            ++aCalls;
            a->unschedule("t");
            b->unschedule("t");
        },
        0.0f, "t");
    b->schedule([&](float) { ++bCalls; }, 0.0f, "t");
    h_.step(5);
    EXPECT_EQ(aCalls, 1);
    EXPECT_EQ(bCalls, 0);

    // A timer that replaces itself from inside keeps working.
    int generation = 0;
    // The function captures itself by reference in order to schedule itself again, so this
    // variable must stay alive for as long as the timer can fire.
    std::function<void(float)> again = [&](float) {
        ++generation;
        a->schedule(again, 0.0f, "self");
    };
    a->schedule(again, 0.0f, "self");
    h_.step(3);
    // One call per step: the replacement made during a pass waits for the next one. If it joined
    // the running pass, the callback would keep feeding itself.
    EXPECT_EQ(generation, 3);
}

// -- pause -----------------------------------------------------------------------------

TEST_F(TimeTest, PauseFreezesOwnActionsTimersAndUpdateButNotChildren) {
    struct Counting : Node {
        int updates = 0;
        void update(float) override { ++updates; }
    };
    auto* n = new Counting();
    // Gives up the test's own reference, so from here on the node's parent keeps it alive.
    n->autorelease();
    h_.scene()->addChild(n);
    n->scheduleUpdate();
    Node* child = addNode(n);
    int ticks = 0;
    n->schedule([&](float) { ++ticks; }, 0.1f, "tick");
    n->runAction(MoveTo::create(1.0f, {60, 0}));
    child->runAction(MoveTo::create(1.0f, {0, 60}));

    h_.step(30);
    const Vec2 at = n->getPosition();
    const int ticksAt = ticks, updatesAt = n->updates;
    n->pause();
    // Two seconds, longer than the whole move. The child has half a second left to go and finishes
    // in this time.
    h_.step(120);
    EXPECT_EQ(n->getPosition(), at);
    EXPECT_EQ(ticks, ticksAt);
    EXPECT_EQ(n->updates, updatesAt);
    EXPECT_EQ(child->getPosition(), Vec2(0, 60)) << "the child is not paused";

    n->resume();
    h_.step(30);
    // 30 steps before the pause and 30 after make up the full second. Time counted during the
    // pause would have shown as extra ticks or updates.
    EXPECT_EQ(n->getPosition(), Vec2(60, 0));
    EXPECT_EQ(ticks, 10);  // as many as in an unpaused second
    EXPECT_EQ(n->updates, 60);
}

// -- removal inside callbacks ----------------------------------------------------------

// Counts destructions so tests can see when a node really goes.
struct Tracked : Node {
    // The counter must outlive the node. Tests pass the fixture's member and not a local, because
    // a node still in the scene is destroyed only with the harness, after the test body has
    // returned.
    explicit Tracked(int* deaths) : deaths_(deaths) {}
    ~Tracked() override { ++*deaths_; }
    int* deaths_;
};

TEST_F(TimeTest, NodeRemovedInsideItsOwnCallbacksLivesUntilTheFrameEnds) {
    auto* n = new Tracked(&deaths);
    n->autorelease();
    h_.scene()->addChild(n);
    h_.step();
    // Filled in by the callback and checked after the step, because by then the node has been
    // freed and its pointer must not be used.
    bool stillValid = false;
    n->schedule(
        [&, n](float) {
            n->removeFromParent();
            // Still a valid object after its removal, inside its own callback.
            stillValid = n->getParent() == nullptr && !n->isRunning() && !n->isScheduled("t");
        },
        0.0f, "t");
    h_.step();
    EXPECT_TRUE(stillValid);
    EXPECT_EQ(deaths, 1) << "freed at the end of the frame";
}

TEST_F(TimeTest, RemovingSiblingsDuringTheirPassSkipsTheirCallbacks) {
    Node* parent = addNode();
    int calls = 0;
    std::vector<Node*> kids;
    for (int i = 0; i < 5; ++i) {
        auto* k = new Tracked(&deaths);
        k->autorelease();
        parent->addChild(k);
        kids.push_back(k);
    }
    // The first child's timer clears every child (itself included) with clean-up.
    kids[0]->schedule(
        [&](float) {
            ++calls;
            // This destroys the owner of the running callback too, and it happens while the
            // scheduler still has the other children's timers ahead of it in the same pass.
            parent->removeAllChildren();
        },
        0.0f, "clear");
    for (size_t i = 1; i < kids.size(); ++i) {
        kids[i]->schedule([&](float) { ++calls; }, 0.0f, "t");
        // Actions come after timers in a step, so these would run on removed nodes if the clean-up
        // did not take them away as well.
        kids[i]->runAction(MoveTo::create(1.0f, {1, 1}));
    }
    h_.step();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    EXPECT_EQ(deaths, 5);
    h_.step(5);
    EXPECT_EQ(calls, 1);
}

TEST_F(TimeTest, RemoveSelfInsideASequenceAndStopAllFromACallFunc) {
    int after = 0;
    auto* a = new Tracked(&deaths);
    a->autorelease();
    h_.scene()->addChild(a);
    // Once the delay is over, the removal and the call are both instant and would run in the same
    // step, so the removal has to break off the sequence that is executing it.
    a->runAction(Sequence::create(
        {DelayTime::create(0.1f), RemoveSelf::create(), CallFunc::create([&] { ++after; })}));
    auto* b = new Tracked(&deaths);
    b->autorelease();
    h_.scene()->addChild(b);
    // The first part stops the very sequence it belongs to; the second part must not follow.
    b->runAction(Sequence::create(
        {CallFunc::create([b] { b->stopAllActions(); }), CallFunc::create([&] { ++after; })}));
    h_.step(30);
    // Only the first node goes. The second merely loses its actions and stays in the scene, which
    // is why it can still be asked below.
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(after, 0) << "nothing after a removal with clean-up or a stop";
    EXPECT_EQ(b->getNumberOfRunningActions(), 0u);
}

}  // namespace

namespace {

TEST_F(TimeTest, BackgroundFreezesTheFrameAndForegroundResumesIt) {
    Node* n = addNode();
    n->runAction(MoveTo::create(1.0f, {60, 0}));
    h_.step(30);
    const Vec2 at = n->getPosition();
    h_.sendToBackground();
    EXPECT_FALSE(h_.app().isAnimating());
    h_.step(300);
    EXPECT_EQ(n->getPosition(), at);
    h_.bringToForeground();
    h_.step(1);
    // The move covers one point per step, so 31 is 30 steps plus one. The 300 steps spent in the
    // background are neither made up for nor added to the first step's time.
    EXPECT_NEAR(n->getPositionX(), 31.0f, 1e-4);  // the very next step
    h_.step(29);
    EXPECT_EQ(n->getPosition(), Vec2(60, 0));
}

// The harness boots the real game again and again in one process.
TEST(HarnessTest, BootsTheGameRepeatedlyWithAFreshStore) {
    // The harness is destroyed at the end of each round, so the next boot meets whatever the last
    // one left behind in the process.
    for (int round = 0; round < 3; ++round) {
        test::Harness h;
        h.step(120);
        ASSERT_NE(h.scene(), nullptr) << "round " << round;
        EXPECT_FALSE(h.app().isEnding());
        EXPECT_TRUE(std::filesystem::exists(h.saveDir()));
    }
}

}  // namespace
