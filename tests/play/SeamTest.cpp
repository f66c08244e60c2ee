// Balls against a row of touching static boxes, as the bricks of a level stand on a tall
// screen (scaled by 0.75): the seam between two boxes is as flat as their faces, while the
// outer corner of the row still turns a ball.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Scene.h"
#include "engine/physics/Physics.h"
#include "engine/platform/App.h"
#include "support/Harness.h"

namespace {

using engine::Vec2;

constexpr float kScale = 0.75f;
constexpr float kTop = 300.0f + 22.0f * kScale;  // the row's top
constexpr float kRadius = 14.0f * kScale;

class Seams : public ::testing::Test {
protected:
    void SetUp() override {
        test::HarnessOptions options;
        options.bootGame = false;
        options.frameSize = engine::Size(394, 700);
        harness = std::make_unique<test::Harness>(options);
        scene = engine::Scene::createWithPhysics();
        scene->getPhysicsWorld()->setGravity(Vec2(0, 0));
        harness->app().runWithScene(scene);
        harness->step(1);
        // Four 44-point bricks at scale 0.75, 33 points apart: they touch.
        for (int c = 0; c < 4; ++c) {
            engine::Node* n = engine::Node::create();
            n->setContentSize(engine::Size(44, 44));
            n->setAnchorPoint(Vec2(0.5f, 0.5f));
            n->setScale(kScale);
            n->setPosition(columnCentre(c), 300);
            auto* body = engine::PhysicsBody::createBox(engine::Size(44, 44));
            body->setDynamic(false);
            n->setPhysicsBody(body);
            scene->addChild(n);
        }
    }
    void TearDown() override { harness.reset(); }

    static float columnCentre(int c) { return 150.0f + 33.0f * static_cast<float>(c); }

    // A ball sent down with `v` so that it meets the row's top at x; its velocity after
    // the first bounce.
    Vec2 bounceAt(float x, Vec2 v) {
        engine::Node* ball = engine::Node::create();
        ball->setContentSize(engine::Size(28, 28));
        ball->setAnchorPoint(Vec2(0.5f, 0.5f));
        ball->setScale(kScale);
        const float t = 100.0f / -v.y;
        ball->setPosition(x - v.x * t, kTop + kRadius + 100.0f);
        auto* body = engine::PhysicsBody::createCircle(14);
        body->setMass(1.0f);
        ball->setPhysicsBody(body);
        scene->addChild(ball);
        harness->step(1);
        body->setVelocity(v);
        for (int i = 0; i < 120 && body->getVelocity().y < 0.0f; ++i) harness->step(1);
        const Vec2 out = body->getVelocity();
        ball->removeFromParent();
        harness->step(1);
        return out;
    }

    std::unique_ptr<test::Harness> harness;
    engine::Scene* scene = nullptr;
};

TEST_F(Seams, SeamBetweenTouchingBoxesIsFlat) {
    const float seam = columnCentre(1) + 16.5f;
    for (float dx = -1.0f; dx <= 1.0f; dx += 0.25f) {
        for (float vx : {-40.0f, -10.0f, 10.0f, 40.0f}) {
            const Vec2 out = bounceAt(seam + dx, Vec2(vx, -550));
            EXPECT_NEAR(out.x, vx, 0.5f) << "offset " << dx << " vx " << vx;
            EXPECT_NEAR(out.length(), std::hypot(vx, 550.0f), 0.5f);
        }
    }
}

TEST_F(Seams, OuterCornerOfTheRowStillTurnsABall) {
    const float corner = columnCentre(3) + 16.5f;
    const Vec2 out = bounceAt(corner + 6.0f, Vec2(-40, -550));
    EXPECT_GT(out.x, 0.0f);
}

}  // namespace
