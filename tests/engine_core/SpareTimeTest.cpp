// Work left for a frame's spare time: it runs after presented frames only, oldest first, a
// task that is not done is called again before the ones behind it, and a fade holds it all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "support/EngineHarness.h"

namespace {

using engine::App;

TEST(SpareTime, TasksRunAfterPresentedFramesOnlyInTheirOrder) {
    test::EngineHarness h;
    App& app = h.app();
    std::vector<std::string> calls;
    std::vector<double> budgets;
    int firstCalls = 0;
    // The first needs three frames' worth; the second is done at once.
    app.addSpareTimeTask([&](double budgetMs) {
        calls.push_back("first");
        budgets.push_back(budgetMs);
        return ++firstCalls == 3;
    });
    app.addSpareTimeTask([&](double budgetMs) {
        calls.push_back("second");
        budgets.push_back(budgetMs);
        return true;
    });

    // Headless frames present nothing: no spare time.
    h.step(10);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(app.spareTimeTasks(), 2u);

    app.presentFrames(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));  // not done: it holds the queue
    app.presentFrames(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "first", "first", "second"}));
    EXPECT_EQ(app.spareTimeTasks(), 0u);
    for (double b : budgets) {
        EXPECT_GT(b, 0.0);
        EXPECT_LT(b, app.getAnimationInterval() * 1000.0);
    }
    app.presentFrames(3);
    EXPECT_EQ(calls.size(), 4u);
}

TEST(SpareTime, AFadeHoldsTheTasksAndClearingDropsThem) {
    test::EngineHarness h;
    App& app = h.app();
    int calls = 0;
    app.replaceScene(engine::Scene::create(), 0.5f, engine::Color3B::WHITE);
    app.addSpareTimeTask([&](double) {
        ++calls;
        return true;
    });
    // The fade's frames get its next screen ready instead.
    app.presentFrames(10);
    EXPECT_EQ(calls, 0);
    while (app.isInTransition()) app.presentFrames(1);
    app.presentFrames(1);
    EXPECT_EQ(calls, 1);

    app.addSpareTimeTask([&](double) {
        ++calls;
        return true;
    });
    app.clearSpareTimeTasks();
    app.presentFrames(3);
    EXPECT_EQ(calls, 1);
}

}  // namespace
