// The world's promises: elastic bounces that keep a ball's speed, no tunnelling through
// thin walls, bodies that follow their nodes (and nodes that follow dynamic bodies), mass
// and impulses, and removal of bodies from inside the contact listener.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "PhysicsFixture.h"

namespace physics_test {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// --- long runs in a closed box ----------------------------------------------------------

struct BoxRun {
    float speed;      // points per second
    float angle;      // degrees
    float thickness;  // of the walls, points
};

void PrintTo(const BoxRun& r, std::ostream* os) {
    *os << r.speed << " points/s at " << r.angle << " degrees, walls " << r.thickness;
}

class ClosedBox : public PhysicsFixture, public ::testing::WithParamInterface<BoxRun> {};

TEST_P(ClosedBox, BallKeepsItsSpeedAndStaysInsideForTenMinutes) {
    const BoxRun r = GetParam();
    const Size box{768, 1024};
    closedBox(box, r.thickness);
    Node* ball = place(kBall, {384, 512});
    PhysicsBody* body = ball->getPhysicsBody();
    const float a = r.angle * kPi / 180;
    body->setVelocity({r.speed * std::cos(a), r.speed * std::sin(a)});

    float worstSpeed = 0;
    int outside = 0;
    for (int i = 0; i < kTenMinutes; ++i) {
        world.step(kStep);
        const Vec2 p = ball->getPosition();
        if (p.x < 0 || p.x > box.width || p.y < 0 || p.y > box.height) ++outside;
        worstSpeed = std::max(worstSpeed, std::abs(body->getVelocity().length() - r.speed));
    }
    EXPECT_EQ(outside, 0);
    EXPECT_LE(worstSpeed, r.speed * 0.001f);
}

INSTANTIATE_TEST_SUITE_P(Speeds, ClosedBox,
                         ::testing::Values(BoxRun{500, 37, 30}, BoxRun{2000, 53, 8},
                                           BoxRun{2000, 1, 8}, BoxRun{2000, 89.5f, 8}));

// --- bodies and nodes -------------------------------------------------------------------

TEST_F(PhysicsFixture, NonDynamicBodyFollowsItsNodeAndKeepsTheBallsSpeed) {
    Node* paddle = place(kPaddle, {100, 200});
    Node* ball = place(kBall, {500, 400});
    ball->getPhysicsBody()->setVelocity({0, -300});
    // The paddle is put under the ball by position only, a little each step.
    for (int i = 0; i < 60; ++i) {
        paddle->setPositionX(std::min(500.0f, paddle->getPositionX() + 20));
        world.step(kStep);
    }
    EXPECT_EQ(paddle->getPhysicsBody()->getPosition(), Vec2(500, 200));
    EXPECT_NEAR(ball->getPhysicsBody()->getVelocity().y, 300, 0.05f);
    EXPECT_NEAR(ball->getPhysicsBody()->getVelocity().x, 0, 0.05f);
}

// A ball caught in a pocket of three round bricks (the gaps between them narrower than the
// ball) touches two of them in one step again and again. The solver, taking the contacts
// one after the other, used to stop it there: in a soak of level 30 a ball went from 533
// points per second to 53, then to 3, between bricks that had grown in their hit pulse.
class Pocket : public PhysicsFixture, public ::testing::WithParamInterface<float> {};

TEST_P(Pocket, BallCaughtBetweenThreeRoundBricksKeepsItsSpeed) {
    const float side = 68;  // centre to centre: gaps of 24, room of 17 around a 14 ball
    const Vec2 centre{500, 500};
    for (int i = 0; i < 3; ++i) {
        const float a = kPi / 2 + float(i) * 2 * kPi / 3;
        place(kBrickCircle, centre + Vec2(std::cos(a), std::sin(a)) * (side / std::sqrt(3.0f)));
    }
    Node* ball = place(kBall, centre);
    const float a = GetParam() * kPi / 180;
    ball->getPhysicsBody()->setVelocity(Vec2(std::cos(a), std::sin(a)) * 533);
    float slowest = 533;
    for (int i = 0; i < 600; ++i) {
        world.step(kStep);
        slowest = std::min(slowest, ball->getPhysicsBody()->getVelocity().length());
    }
    EXPECT_GE(slowest, 533 * 0.99f);
    EXPECT_LT((ball->getPosition() - centre).length(), side);  // still in the pocket
}

INSTANTIATE_TEST_SUITE_P(Angles, Pocket, ::testing::Values(0.0f, 7.0f, 30.0f, 55.0f, 90.0f));

struct Frame {
    const char* what;
    Vec2 parentAt;
    float parentScale;
    Vec2 anchor;
};

void PrintTo(const Frame& f, std::ostream* os) { *os << f.what; }

class DynamicWriteBack : public PhysicsFixture, public ::testing::WithParamInterface<Frame> {};

// The ball's centre moves 64 world points to the right in one second, whatever space its
// node's position is written in.
TEST_P(DynamicWriteBack, NodePositionFollowsTheBodyInItsParentsSpace) {
    const Frame f = GetParam();
    Node* parent = Node::create();
    nodes.emplace_back(parent);
    parent->setPosition(f.parentAt);
    parent->setScale(f.parentScale);
    Node* ball = place(PhysicsBody::createCircle(14), {100, 100}, {28, 28}, parent, f.anchor);
    ball->getPhysicsBody()->setGravityEnable(false);
    const Vec2 start = ball->getPhysicsBody()->getPosition();
    const Vec2 startNode = ball->getPosition();

    ball->getPhysicsBody()->setVelocity({64, 0});
    steps(60);
    const Vec2 end = ball->getPhysicsBody()->getPosition();
    EXPECT_NEAR(end.x - start.x, 64, 0.01f);
    EXPECT_NEAR(ball->getPositionX() - startNode.x, 64 / f.parentScale, 0.01f);
    EXPECT_NEAR(ball->getPositionY(), startNode.y, 0.001f);
    // The node's content centre and the body agree.
    const Vec2 centre = ball->convertToWorldSpace({14, 14});
    EXPECT_NEAR(centre.x, end.x, 0.01f);
    EXPECT_NEAR(centre.y, end.y, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Frames, DynamicWriteBack,
                         ::testing::Values(Frame{"plain", {0, 0}, 1, {0.5f, 0.5f}},
                                           Frame{"moved parent", {100, 50}, 1, {0.5f, 0.5f}},
                                           Frame{"scaled parent", {100, 50}, 2, {0.5f, 0.5f}},
                                           Frame{"corner anchor", {0, 0}, 1, {0, 0}}));

TEST_F(PhysicsFixture, DynamicBodyMovedByCodeJumpsAndKeepsItsVelocity) {
    Node* ball = place(kBall, {100, 100});
    ball->getPhysicsBody()->setVelocity({60, 0});
    steps(30);
    EXPECT_NEAR(ball->getPositionX(), 130, 0.01f);
    ball->setPosition(400, 300);
    steps(1);
    EXPECT_NEAR(ball->getPositionX(), 401, 0.01f);
    EXPECT_NEAR(ball->getPositionY(), 300, 0.01f);
    EXPECT_NEAR(ball->getPhysicsBody()->getVelocity().x, 60, 0.001f);
}

TEST_F(PhysicsFixture, RotationOfAStaticNodeTurnsItsBody) {
    Node* wall = place(kWall, {384, 500});  // 200 wide, 30 high
    wall->setRotation(90);                  // now 30 wide, 200 high
    Node* ball = place(kBall, {300, 560});
    ball->getPhysicsBody()->setVelocity({400, 0});
    steps(30);
    EXPECT_NEAR(wall->getPhysicsBody()->getRotation(), 90, 0.01f);
    EXPECT_LT(ball->getPhysicsBody()->getVelocity().x, 0);  // hit the upright wall
}

struct Rescale {
    const char* what;
    bool onParent;
    float sx, sy;
};

void PrintTo(const Rescale& r, std::ostream* os) { *os << r.what; }

class ScaleChange : public PhysicsFixture, public ::testing::WithParamInterface<Rescale> {};

TEST_P(ScaleChange, RebuildsTheShapeAtTheNewSize) {
    const Rescale r = GetParam();
    Node* parent = Node::create();  // scales about the paddle's centre
    nodes.emplace_back(parent);
    parent->setPosition(384, 300);
    PhysicsBody* box = PhysicsBody::createBox({100, 20});
    box->setDynamic(false);
    Node* paddle = place(box, {0, 0}, {100, 20}, parent);
    // A ball that misses the unscaled box by 16 points.
    Node* ball = place(kBall, {384 + 80, 200});
    ball->getPhysicsBody()->setCollisionBitmask(kAll);
    steps(1);
    EXPECT_EQ(paddle->getPhysicsBody()->getShapeSize(), Size(100, 20));

    (r.onParent ? parent : paddle)->setScale(r.sx, r.sy);
    ball->getPhysicsBody()->setVelocity({0, 300});
    steps(60);
    const Size s = paddle->getPhysicsBody()->getShapeSize();
    EXPECT_FLOAT_EQ(s.width, 100 * r.sx);
    EXPECT_FLOAT_EQ(s.height, 20 * r.sy);
    EXPECT_LT(ball->getPhysicsBody()->getVelocity().y, 0);  // the wider box was in the way
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaleChange,
                         ::testing::Values(Rescale{"node x only", false, 2, 1},
                                           Rescale{"node uniform", false, 2, 2},
                                           Rescale{"parent", true, 1.5f, 1.5f}));

// Dynamic pairs that bounce get continuous collision against each other too.
TEST_F(PhysicsFixture, FastBallDoesNotTunnelThroughAThinDynamicBox) {
    PhysicsBody* plate = PhysicsBody::createBox({8, 200});  // default masks: bounces off all
    plate->setGravityEnable(false);
    Node* plateNode = place(plate, {400, 500}, {8, 200});
    Node* ball = place(kBall, {300, 500});
    ball->getPhysicsBody()->setCollisionBitmask(kAll);
    ball->getPhysicsBody()->setVelocity({2000, 0});
    steps(6);
    // Equal masses: the ball hands its velocity to the plate and stays on its side.
    EXPECT_LT(ball->getPositionX(), plateNode->getPositionX());
    EXPECT_GT(plate->getVelocity().x, 1000);
}

// --- mass, impulse, gravity --------------------------------------------------------------

TEST_F(PhysicsFixture, ImpulseAddsImpulseOverMassWhateverTheArea) {
    struct Case {
        Size size;
        float mass;
        bool beforeWorld;
        Vec2 expected;
    };
    const Case cases[] = {
        {{28, 28}, 1, false, {30, 40}},
        {{400, 400}, 1, false, {30, 40}},
        {{28, 28}, 2, false, {15, 20}},
        {{28, 28}, 1, true, {30, 40}},
    };
    for (const Case& c : cases) {
        PhysicsBody* b = PhysicsBody::createBox(c.size);
        b->setGravityEnable(false);
        b->setMass(c.mass);
        if (c.beforeWorld) b->applyImpulse({30, 40});
        place(b, {1000, 1000}, c.size);
        if (!c.beforeWorld) b->applyImpulse({30, 40});
        const Vec2 v = b->getVelocity();
        EXPECT_NEAR(v.x, c.expected.x, 1e-4f) << c.size.width << " mass " << c.mass;
        EXPECT_NEAR(v.y, c.expected.y, 1e-4f) << c.size.width << " mass " << c.mass;
    }
}

TEST_F(PhysicsFixture, GravityFlagDecidesWhetherABodyFalls) {
    world.setGravity({0, -320});
    Node* falling = place(PhysicsBody::createCircle(14), {100, 900}, {28, 28});
    Node* floating = place(PhysicsBody::createCircle(14), {300, 900}, {28, 28});
    floating->getPhysicsBody()->setGravityEnable(false);
    steps(60);
    EXPECT_NEAR(falling->getPhysicsBody()->getVelocity().y, -320, 0.5f);
    EXPECT_EQ(floating->getPhysicsBody()->getVelocity(), Vec2(0, 0));
    EXPECT_EQ(floating->getPosition(), Vec2(300, 900));
}

// --- balls passing through each other -----------------------------------------------------

// Twelve balls burst out of one point and come back through it: every pair is heard of
// once each time it starts to overlap (not on the steps it stays overlapping), with the
// ball made first as A, however many pairs overlap at once.
TEST_F(PhysicsFixture, CrowdOfPassingBallsReportsEachPairOncePerMeeting) {
    constexpr int kBalls = 12;
    std::vector<Node*> balls;
    for (int i = 0; i < kBalls; ++i) {
        balls.push_back(place(kBall, {384, 512}));
        const float a = 2 * kPi * static_cast<float>(i) / kBalls;
        balls.back()->getPhysicsBody()->setVelocity({500 * std::cos(a), 500 * std::sin(a)});
    }
    auto indexOf = [&](const Node* n) {
        return std::find(balls.begin(), balls.end(), n) - balls.begin();
    };
    std::vector<std::vector<int>> heard(kBalls, std::vector<int>(kBalls, 0));
    world.addContactBeginListener(balls.front(), [&](engine::PhysicsContact& c) {
        const auto a = indexOf(c.getNodeA()), b = indexOf(c.getNodeB());
        EXPECT_LT(a, b);
        if (a < b && b < kBalls) ++heard[a][b];
        return true;
    });
    auto everyPairHeard = [&](int times) {
        for (int a = 0; a < kBalls; ++a)
            for (int b = a + 1; b < kBalls; ++b) EXPECT_EQ(heard[a][b], times) << a << " and " << b;
    };
    steps(60);  // all apart after a second
    everyPairHeard(1);
    for (Node* ball : balls)
        ball->getPhysicsBody()->setVelocity(ball->getPhysicsBody()->getVelocity() * -1.0f);
    steps(120);  // back through the point and apart on the other side
    everyPairHeard(2);
}

// --- removal inside the listener ---------------------------------------------------------

TEST_F(PhysicsFixture, TwoBallsOnOneBrickInOneStepBreakItOnce) {
    Node* brick = place(kBrickBox, {384, 600});  // 88 wide
    Node* left = place(kBall, {384 - 44 - 14 - 20, 600});
    Node* right = place(kBall, {384 + 44 + 14 + 20, 600});
    left->getPhysicsBody()->setVelocity({600, 0});
    right->getPhysicsBody()->setVelocity({-600, 0});

    int removals = 0;
    world.addContactBeginListener(brick, [&](engine::PhysicsContact&) {
        ++removals;
        world.removeBody(brick->getPhysicsBody());
        EXPECT_EQ(world.bodyCount(), 2u);  // out at once
        return true;
    });
    steps(10);
    EXPECT_EQ(removals, 1);
    EXPECT_EQ(world.bodyCount(), 2u);
    // Both balls reached the brick in the same step; neither is stuck in it afterwards.
    EXPECT_LT(left->getPhysicsBody()->getVelocity().x, 0);
    EXPECT_GT(right->getPhysicsBody()->getVelocity().x, 0);
}

// The listener drops the last reference to both nodes of a contact, so their bodies are
// freed inside the callback; later contacts of the same step with them are skipped, and a
// body added inside the callback is created after the step.
TEST_F(PhysicsFixture, NodesFreedAndAddedInsideTheListenerAreSafe) {
    Node* brick = place(kBrickBox, {384, 600});
    for (int i = 0; i < 3; ++i) {
        Node* ball = place(kBall, {344.0f + 40 * i, 560});
        ball->getPhysicsBody()->setVelocity({0, 300});
    }
    engine::drainAutoreleasePool();  // only our list holds the nodes now

    int calls = 0;
    Node* added = nullptr;
    world.addContactBeginListener(brick, [&](engine::PhysicsContact& c) {
        ++calls;
        Node* a = c.getNodeA();
        Node* b = c.getNodeB();
        std::erase_if(nodes, [&](const RefPtr<Node>& n) { return n.get() == a || n.get() == b; });
        if (!added) {
            added = place(kBall, {100, 100});
            EXPECT_EQ(added->getPhysicsBody()->getPosition(), Vec2(100, 100));
        }
        return true;
    });
    steps(5);
    EXPECT_EQ(calls, 1);               // the brick went with the first contact
    EXPECT_EQ(world.bodyCount(), 3u);  // two balls left, and the one added
    added->getPhysicsBody()->setVelocity({10, 0});
    steps(6);
    EXPECT_NEAR(added->getPositionX(), 101, 0.01f);
}

TEST_F(PhysicsFixture, BodiesOutliveTheirWorld) {
    Node* ball;
    {
        auto other = std::make_unique<PhysicsWorld>();
        ball = Node::create();
        nodes.emplace_back(ball);
        PhysicsBody* b = PhysicsBody::createCircle(14);
        ball->setPhysicsBody(b);
        other->addBody(b);
        b->setVelocity({5, 6});
    }
    EXPECT_EQ(ball->getPhysicsBody()->getVelocity(), Vec2(5, 6));
    world.addBody(ball->getPhysicsBody());
    EXPECT_EQ(world.bodyCount(), 1u);
    EXPECT_EQ(ball->getPhysicsBody()->getVelocity(), Vec2(5, 6));
}

}  // namespace
}  // namespace physics_test
