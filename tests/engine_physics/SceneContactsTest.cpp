// Physics and particles inside a running scene, driven by the App's fixed steps: bodies
// join and leave the world with their nodes, nodes removed inside the contact callback,
// and particle systems advanced (and frozen) by their node's own update.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PhysicsFixture.h"
#include "engine/core/Scene.h"
#include "engine/render/Particles.h"
#include "support/EngineHarness.h"

namespace physics_test {
namespace {

Node* piece(const PieceKind& k, Vec2 at) {
    PhysicsBody* b =
        k.circle ? PhysicsBody::createCircle(k.size.width / 2) : PhysicsBody::createBox(k.size);
    b->setDynamic(k.dynamic);
    b->setGravityEnable(false);
    b->setCategoryBitmask(k.category);
    b->setCollisionBitmask(k.collision);
    b->setContactTestBitmask(k.contactTest);
    Node* n = Node::create();
    n->setContentSize(k.size);
    n->setAnchorPoint({0.5f, 0.5f});
    n->setPosition(at);
    n->setPhysicsBody(b);  // before the node is in the scene: joins the world with it
    return n;
}

class SceneContacts : public ::testing::Test {
protected:
    SceneContacts() {
        scene_ = engine::Scene::createWithPhysics();
        harness_.app().runWithScene(scene_);
    }
    PhysicsWorld& world() { return *scene_->getPhysicsWorld(); }

    test::EngineHarness harness_;
    engine::Scene* scene_ = nullptr;
};

// The game's brick handler: remove the brick and the ball that hit it, inside the callback.
TEST_F(SceneContacts, TwoBallsOnOneBrickRemoveItOnceThroughTheSceneGraph) {
    Node* brick = piece(kBrickBox, {384, 600});
    scene_->addChild(brick);
    Node* left = piece(kBall, {384 - 44 - 14 - 20, 600});
    Node* right = piece(kBall, {384 + 44 + 14 + 20, 600});
    scene_->addChild(left);
    scene_->addChild(right);
    left->getPhysicsBody()->setVelocity({600, 0});
    right->getPhysicsBody()->setVelocity({-600, 0});
    EXPECT_EQ(world().bodyCount(), 3u);

    int brickRemovals = 0;
    world().addContactBeginListener(scene_, [&](engine::PhysicsContact& c) {
        Node* a = c.getNodeA();
        Node* b = c.getNodeB();
        EXPECT_NE(a->getParent(), nullptr);  // never told about a node already removed
        EXPECT_NE(b->getParent(), nullptr);
        Node* ball = a == brick ? b : a;
        brick->removeFromParent();
        ball->removeFromParent();
        ++brickRemovals;
        return true;
    });
    harness_.step(10);
    EXPECT_EQ(brickRemovals, 1);
    EXPECT_EQ(world().bodyCount(), 1u);
    EXPECT_EQ(scene_->getChildrenCount(), 1u);
    harness_.step(60);  // the removed nodes are freed; the last ball flies on alone
    EXPECT_EQ(world().bodyCount(), 1u);
}

TEST_F(SceneContacts, BodiesFollowTheirNodesInAndOutOfTheScene) {
    Node* holder = Node::create();
    Node* ball = piece(kBall, {100, 100});
    holder->addChild(ball);
    EXPECT_EQ(world().bodyCount(), 0u);
    scene_->addChild(holder);  // a body deep in an added subtree joins too
    EXPECT_EQ(world().bodyCount(), 1u);
    ball->getPhysicsBody()->setVelocity({60, 0});
    harness_.step(60);
    EXPECT_NEAR(ball->getPositionX(), 160, 0.05f);

    engine::RefPtr<Node> keep(ball);
    ball->removeFromParentAndCleanup(false);
    EXPECT_EQ(world().bodyCount(), 0u);
    harness_.step(30);  // out of the world: it does not move
    EXPECT_NEAR(ball->getPositionX(), 160, 0.05f);
    scene_->addChild(ball);  // back in, with the velocity it had
    harness_.step(60);
    EXPECT_NEAR(ball->getPositionX(), 220, 0.05f);
}

TEST_F(SceneContacts, ListenerOfACleanedUpNodeHearsNothingMore) {
    Node* owner = Node::create();
    scene_->addChild(owner);
    scene_->addChild(piece(kWall, {384, 600}));
    Node* ball = piece(kBall, {384, 500});
    scene_->addChild(ball);
    ball->getPhysicsBody()->setVelocity({0, 500});
    int heard = 0;
    world().addContactBeginListener(owner, [&](engine::PhysicsContact&) {
        ++heard;
        return true;
    });
    owner->removeFromParent();  // clean-up drops the listener
    harness_.step(60);
    EXPECT_EQ(heard, 0);
    EXPECT_LT(ball->getPhysicsBody()->getVelocity().y, 0);  // the world still ran
}

// A listener's owner that ends without being cleaned up takes its listener along: a
// contact afterwards must not call into the freed node (the address sanitizer reports the
// read of a freed owner).
struct OwnerEnd {
    const char* name;
    bool inScene;
};

class ListenerOwnerEnd : public SceneContacts, public ::testing::WithParamInterface<OwnerEnd> {};

TEST_P(ListenerOwnerEnd, ListenerGoesWithItsFreedOwner) {
    scene_->addChild(piece(kWall, {384, 600}));
    Node* ball = piece(kBall, {384, 500});
    scene_->addChild(ball);
    ball->getPhysicsBody()->setVelocity({0, 500});
    auto* owner = new Node();  // ours alone: freed by the release below
    if (GetParam().inScene) scene_->addChild(owner);
    std::vector<int> tagsHeard;
    world().addContactBeginListener(owner, [owner, &tagsHeard](engine::PhysicsContact&) {
        tagsHeard.push_back(owner->getTag());
        return true;
    });
    if (GetParam().inScene) owner->removeFromParentAndCleanup(false);
    owner->release();
    engine::drainAutoreleasePool();  // the scene's reference, when it had one
    harness_.step(60);
    EXPECT_TRUE(tagsHeard.empty());
    EXPECT_LT(ball->getPhysicsBody()->getVelocity().y, 0);  // the contact did happen
}

INSTANTIATE_TEST_SUITE_P(Ends, ListenerOwnerEnd,
                         ::testing::Values(OwnerEnd{"NeverInTheScene", false},
                                           OwnerEnd{"RemovedWithoutCleanUp", true}),
                         [](const ::testing::TestParamInfo<OwnerEnd>& p) {
                             return std::string(p.param.name);
                         });

// A listener that cleans up its own owner keeps running to its end.
TEST_F(SceneContacts, ListenerThatCleansUpItsOwnerFinishesItsCall) {
    scene_->addChild(piece(kWall, {384, 600}));
    Node* ball = piece(kBall, {384, 500});
    scene_->addChild(ball);
    ball->getPhysicsBody()->setVelocity({0, 500});
    Node* owner = Node::create();
    scene_->addChild(owner);
    std::string said;
    const std::string word = "heard";  // the callback's own copy must stay readable
    world().addContactBeginListener(owner, [owner, word, &said](engine::PhysicsContact&) {
        owner->removeFromParentAndCleanup(true);
        said += word;
        return true;
    });
    harness_.step(60);
    EXPECT_EQ(said, "heard");
}

// The shipped brick-break effect is a short burst.
TEST_F(SceneContacts, ParticleSystemEndsByItselfAndFreezesWithItsNode) {
    auto* ps = engine::ParticleSystem::create("ipad/partical/particle_brickbreak.plist");
    ASSERT_NE(ps, nullptr);
    ASSERT_GE(ps->getDuration(), 0);
    scene_->addChild(ps);
    harness_.step(3);
    const size_t alive = ps->getParticleCount();
    EXPECT_GT(alive, 0u);

    ps->pause();
    harness_.step(300);  // five seconds: far past every particle's life
    EXPECT_EQ(ps->getParticleCount(), alive);
    ps->resume();
    harness_.step(300);
    EXPECT_FALSE(ps->isActive());
    EXPECT_EQ(ps->getParticleCount(), 0u);
    EXPECT_EQ(ps->getParent(), scene_);  // a finished system stays until removed
}

}  // namespace
}  // namespace physics_test
