// The node tree: drawing order, space conversions, and bodies joining and leaving the
// scene's physics world; RefPtr adopting a fresh object.
#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "engine/input/Script.h"
#include "engine/physics/Physics.h"
#include "support/EngineHarness.h"

namespace {

using namespace engine;

class NodeTreeTest : public ::testing::Test {
protected:
    test::EngineHarness h_;
};

Node* named(const char* name, int z = 0) {
    Node* n = Node::create();
    n->setName(name);
    n->setLocalZOrder(z);
    return n;
}

std::string order(const Node* parent) {
    std::string s;
    for (const Node* c : parent->getChildren()) s += c->getName();
    return s;
}

TEST_F(NodeTreeTest, ChildrenSortByZThenOrderOfAdding) {
    Node* p = Node::create();
    p->addChild(named("a", 1));
    p->addChild(named("b", 0));
    p->addChild(named("c", 1));
    p->addChild(named("d", -2));
    p->addChild(named("e", 0));
    EXPECT_EQ(order(p), "dbeac");
    p->getChildByName("a")->setLocalZOrder(-5);
    EXPECT_EQ(order(p), "adbec");
    EXPECT_EQ(p->getChildByName("c")->getName(), "c");
    EXPECT_EQ(p->getChildByName("zz"), nullptr);
}

TEST_F(NodeTreeTest, SpaceConversionsWithAnchorScaleAndRotation) {
    Node* parent = Node::create();
    parent->setPosition(100, 200);
    parent->setScale(2.0f);
    h_.scene()->addChild(parent);
    Node* n = Node::create();
    n->setContentSize({40, 20});
    n->setAnchorPoint({0.5f, 0.5f});
    n->setPosition(10, 10);
    n->setRotation(90);  // clockwise
    parent->addChild(n);

    // The anchor sits at the position: parent (10, 10) -> world (120, 220).
    const Vec2 w = n->getWorldPosition();
    EXPECT_NEAR(w.x, 120, 1e-3);
    EXPECT_NEAR(w.y, 220, 1e-3);
    // The local +x axis turns clockwise onto world -y.
    const Vec2 right = n->convertToWorldSpace({40, 10});
    EXPECT_NEAR(right.x, 120, 1e-3);
    EXPECT_NEAR(right.y, 180, 1e-3);
    const Vec2 back = n->convertToNodeSpace(right);
    EXPECT_NEAR(back.x, 40, 1e-3);
    EXPECT_NEAR(back.y, 10, 1e-3);
    // Turned a quarter and doubled: 40 x 80 in the world, centred on the anchor.
    const Rect box = n->getWorldBoundingBox();
    EXPECT_NEAR(box.origin.x, 100, 1e-3);
    EXPECT_NEAR(box.origin.y, 180, 1e-3);
    EXPECT_NEAR(box.size.width, 40, 1e-3);
    EXPECT_NEAR(box.size.height, 80, 1e-3);
}

TEST_F(NodeTreeTest, PathsPickTheTopmostMatchAndPassOverUnnamedNodes) {
    Node* s = h_.scene();
    Node* screen = named("screen", 0);
    Node* popup = named("popup", 7);
    s->addChild(screen);
    s->addChild(popup);
    Node* wrapper = Node::create();  // unnamed, passed over
    popup->addChild(wrapper);
    Node* popupButton = named("btn");
    wrapper->addChild(popupButton);
    screen->addChild(named("btn"));

    EXPECT_EQ(findNodeByPath(s, "btn"), popupButton);
    EXPECT_EQ(findNodeByPath(s, "popup/btn"), popupButton);
    EXPECT_EQ(findNodeByPath(s, "screen/btn"), screen->getChildByName("btn"));
    EXPECT_EQ(findNodeByPath(s, "screen/popup"), nullptr);
    EXPECT_EQ(findNodeByPath(s, ""), s);
}

class PhysicsSceneTest : public NodeTreeTest {};

TEST_F(PhysicsSceneTest, BodiesJoinAndLeaveTheWorldWithTheirNodes) {
    Scene* scene = Scene::createWithPhysics();
    h_.app().runWithScene(scene);
    PhysicsWorld* world = scene->getPhysicsWorld();
    ASSERT_NE(world, nullptr);

    // A body set before the node joins, on a child of a detached parent.
    Node* holder = Node::create();
    Node* ball = Node::create();
    ball->setContentSize({28, 28});
    ball->setPhysicsBody(PhysicsBody::createCircle(14));
    holder->addChild(ball);
    EXPECT_EQ(world->bodyCount(), 0u);
    scene->addChild(holder);
    EXPECT_EQ(world->bodyCount(), 1u);

    // Replacing the body swaps it in the world.
    ball->setPhysicsBody(PhysicsBody::createBox({28, 28}));
    EXPECT_EQ(world->bodyCount(), 1u);
    EXPECT_STREQ(ball->getPhysicsBody()->shapeName(), "box");
    const nlohmann::ordered_json entry = dumpNode(ball, false);
    EXPECT_EQ(entry["body"]["shape"], "box");

    // Removal without clean-up takes the body out too; adding back returns it.
    holder->removeFromParentAndCleanup(false);
    EXPECT_EQ(world->bodyCount(), 0u);
    scene->addChild(holder);
    EXPECT_EQ(world->bodyCount(), 1u);
    h_.step(3);
    ball->removeFromParent();
    h_.step(1);
    EXPECT_EQ(world->bodyCount(), 0u);
}

// A Ref that says when it is freed.
struct Counted : Ref {
    explicit Counted(int& freed) : freed_(freed) {}
    ~Counted() override { ++freed_; }
    int& freed_;
};

// Adopting keeps the object's first reference (no leak, no extra retain); a plain RefPtr
// of the same object adds one, as copies do.
TEST(RefPtrTest, AdoptedObjectGoesWithItsLastPointer) {
    int freed = 0;
    {
        auto a = RefPtr<Counted>::adopt(new Counted(freed));
        EXPECT_EQ(a->getReferenceCount(), 1u);
        RefPtr<Counted> b = a;
        EXPECT_EQ(a->getReferenceCount(), 2u);
        a = RefPtr<Counted>();
        EXPECT_EQ(freed, 0);
        EXPECT_EQ(b->getReferenceCount(), 1u);
    }
    EXPECT_EQ(freed, 1);
    {
        RefPtr<Counted> retained(new Counted(freed));
        EXPECT_EQ(retained->getReferenceCount(), 2u);
        retained->release();  // the reference `new` gave
    }
    EXPECT_EQ(freed, 2);
}

}  // namespace
